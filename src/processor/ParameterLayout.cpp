#include "processor/ParameterLayout.h"

#include "model/ModelNames.h"
#include "processor/ParamIDs.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

juce::ParameterID idFor (const juce::String& id)
{
    return { id, 1 };
}

void addFloat (Parameters& list, const juce::String& id, const juce::String& name,
               juce::NormalisableRange<float> range, float defaultValue, const juce::String& label = {})
{
    list.push_back (std::make_unique<juce::AudioParameterFloat> (idFor (id), name, range, defaultValue,
                                                                 juce::AudioParameterFloatAttributes().withLabel (label)));
}

void addLinear (Parameters& list, const juce::String& id, const juce::String& name,
                float start, float end, float defaultValue, const juce::String& label = {})
{
    addFloat (list, id, name, { start, end }, defaultValue, label);
}

void addSkewed (Parameters& list, const juce::String& id, const juce::String& name,
                float start, float end, float skew, float defaultValue, const juce::String& label = {})
{
    addFloat (list, id, name, { start, end, 0.0f, skew }, defaultValue, label);
}

void addInt (Parameters& list, const juce::String& id, const juce::String& name, int minimum, int maximum, int defaultValue)
{
    list.push_back (std::make_unique<juce::AudioParameterInt> (idFor (id), name, minimum, maximum, defaultValue));
}

void addBool (Parameters& list, const juce::String& id, const juce::String& name)
{
    list.push_back (std::make_unique<juce::AudioParameterBool> (idFor (id), name, false));
}

void addChoice (Parameters& list, const juce::String& id, const juce::String& name,
                const juce::StringArray& choices, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (idFor (id), name, choices, defaultIndex));
}

template <size_t N>
juce::StringArray namesOf (const char* const (&names)[N])
{
    return juce::StringArray (names, (int) N);
}

juce::StringArray partNumbers (bool withNone)
{
    juce::StringArray names;

    if (withNone)
        names.add ("None");

    for (int part = 1; part <= 15; ++part)
        names.add ("Part " + juce::String (part));

    return names;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    using namespace ParamIDs;
    Parameters p;
    p.reserve (82);

    // The envelope times share one range so the three knobs feel alike.
    const juce::NormalisableRange<float> envelopeTime { 0.001f, 5.0f, 0.0f, 0.3f };
    // Puts 1.0, the unchanged length, at the middle of the knob's travel.
    const auto midiArticulationSkew = (float) (std::log (0.5) / std::log ((1.0 - 0.1) / (4.0 - 0.1)));
    const auto syncDivisions = namesOf (syncDivisionNames);

    addFloat (p, attack, "Attack", envelopeTime, 0.01f, "s");
    addFloat (p, decay, "Decay", envelopeTime, 0.1f, "s");
    addLinear (p, sustain, "Sustain", 0.0f, 1.0f, 1.0f);
    addFloat (p, release, "Release", envelopeTime, 0.3f, "s");
    addLinear (p, masterGain, "Master Gain", -100.0f, 12.0f, 0.0f, "dB");
    addInt (p, generativePitchRangeLow, "Gen. Pitch Low", 0, 127, 48);
    addInt (p, generativePitchRangeHigh, "Gen. Pitch High", 0, 127, 84);
    addLinear (p, generativeRest, "Gen. Rest", 0.0f, 1.0f, 0.5f);
    addInt (p, generativePhraseLength, "Gen. Phrase Length", 1, 16, 3);
    addInt (p, generativePhraseLengthRange, "Gen. Phrase Length Range", 0, 16, 4);
    addLinear (p, generativeRunProbability, "Gen. Run Chance", 0.0f, 1.0f, 0.0f);
    addInt (p, generativeRunRoundRobinCount, "Gen. Run Round Robin", 1, 6, 2);
    addInt (p, generativeArrangeEnter, "Gen. Arrange Enter", 1, 256, 1);
    addInt (p, generativeArrangeLength, "Gen. Arrange Length", 0, 256, 0);
    addInt (p, generativeArrangeRest, "Gen. Arrange Rest", 0, 256, 0);
    addLinear (p, generativeArticulation, "Gen. Articulation", 0.0f, 1.0f, 0.7f);
    addLinear (p, generativeMicroDelay, "Gen. Micro Delay", 0.0f, 100.0f, 0.0f, "ms");
    addLinear (p, generativePartGain, "Gen. Part Gain", -100.0f, 12.0f, 0.0f, "dB");
    addLinear (p, generativePartPan, "Gen. Part Pan", -1.0f, 1.0f, 0.0f);
    addInt (p, generativeVelocityMin, "Gen. Velocity Min", 1, 127, 60);
    addInt (p, generativeVelocityMax, "Gen. Velocity Max", 1, 127, 99);
    addSkewed (p, generativeFilterCutoff, "Gen. Filter Cutoff", 20.0f, 20000.0f, 0.3f, 3600.0f, "Hz");
    addSkewed (p, generativeFilterResonance, "Gen. Filter Resonance", 0.1f, 10.0f, 0.4f, 0.7071f);
    addLinear (p, generativeFilterCutoffAutomationChance, "Gen. Filter Cutoff Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (p, generativeFilterResonanceAutomationChance, "Gen. Filter Resonance Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (p, generativeVolumeAutomationChance, "Gen. Volume Automation %", 0.0f, 1.0f, 0.0f);
    addLinear (p, generativePanAutomationChance, "Gen. Pan Automation %", 0.0f, 1.0f, 0.0f);
    addChoice (p, generativeRunNoteLength, "Gen. Run Note Length", namesOf (runNoteLengthNames), 1);
    addBool (p, generativeRandomizeRunNoteLength, "Gen. Randomize Run Note Length");
    addLinear (p, generativeMidiPlayPercent, "Gen. Midi Play %", 0.0f, 1.0f, 1.0f);
    addSkewed (p, generativeMidiArticulation, "Gen. Midi Articulation", 0.1f, 4.0f, midiArticulationSkew, 1.0f);
    addChoice (p, generativeMidiNoteLengthQuantize, "Gen. Midi Snap To", namesOf (midiQuantizeNames), 0);
    addBool (p, generativeMidiSnapTriplets, "Gen. Midi Snap Triplets");
    addBool (p, generativeMidiSnapToScale, "Gen. Midi Snap To Scale");
    addBool (p, generativeMidiMelodyOnly, "Gen. Midi Melody Only");
    addInt (p, generativeMidiOctaveShift, "Gen. Midi Octave Shift", -4, 4, 0);
    addInt (p, generativeMidiVelocityMin, "Gen. Midi Velocity Min", 1, 127, 1);
    addInt (p, generativeMidiVelocityMax, "Gen. Midi Velocity Max", 1, 127, 127);
    addInt (p, generativeSelectedPart, "Gen. Selected Part", 1, 15, 1);
    addChoice (p, generativeKeyRoot, "Gen. Key Root", namesOf (pitchClassNames), 0);
    addChoice (p, generativeKeyMode, "Gen. Key Mode", namesOf (modeNames), 0);
    addLinear (p, generativeTempo, "Gen. Tempo", 20.0f, 300.0f, 120.0f, "BPM");
    addChoice (p, generativeMeter, "Gen. Meter", { "2/4", "3/4", "4/4", "5/8", "6/8", "7/8", "9/8" }, 2);
    addChoice (p, generativeClockDiv, "Gen. Clock Div", { "/4", "/2 (Cut Time)", "x1", "x2", "x4" }, 2);
    addBool (p, generativeChordMode, "Gen. Chord Mode");
    addLinear (p, generativeChordArpProbability, "Gen. Chord Arp %", 0.0f, 1.0f, 1.0f);
    addChoice (p, generativeChordType, "Gen. Chord Type", namesOf (chordTypeNames), 0);
    addChoice (p, generativeArpStyle, "Gen. Arp Style", namesOf (arpStyleNames), 0);
    addChoice (p, generativeVoicing, "Gen. Voicing", namesOf (voicingNames), 0);
    addChoice (p, generativeChordRate, "Gen. Chord Rate",
               { "1/4 Measure", "1/2 Measure", "1 Measure", "2 Measures", "4 Measures" }, 2);
    addChoice (p, generativeLookAheadWatchPart, "Gen. Look Ahead Watch", partNumbers (false), 0);
    addChoice (p, generativePauseTargetPart, "Gen. Pause Target Part", partNumbers (true), 0);
    addBool (p, generativeLookAheadSync, "Gen. Look Ahead Sync");
    addChoice (p, generativeLookAheadMode, "Gen. Look Ahead Mode", namesOf (lookAheadModeNames), 0);
    addChoice (p, generativeLookAheadMeasures, "Gen. Look Ahead Measures",
               { "1 Measure", "2 Measures", "4 Measures", "8 Measures" }, 0);
    addLinear (p, generativeLookAheadProbability, "Gen. Look Ahead %", 0.0f, 1.0f, 0.0f);
    addLinear (p, glideTimeMs, "Glide", 0.0f, 100.0f, 0.0f);
    addBool (p, metronomeEnabled, "Metronome");
    addBool (p, syncToHostTransport, "Start/Stop With DAW");
    addLinear (p, metronomeGain, "Metronome Volume", -100.0f, 12.0f, 0.0f, "dB");
    addBool (p, generativeChorusEnabled, "Chorus On");
    addChoice (p, generativeChorusType, "Chorus Type", namesOf (modulationTypeNames), 0);
    addSkewed (p, generativeChorusRate, "Chorus Rate", 0.05f, 20.0f, 0.3f, 1.0f, "Hz");
    addLinear (p, generativeChorusDepth, "Chorus Depth", 0.0f, 1.0f, 0.25f);
    addLinear (p, generativeChorusMix, "Chorus Mix", 0.0f, 1.0f, 0.5f);
    addBool (p, generativeChorusSyncEnabled, "Chorus Sync");
    addChoice (p, generativeChorusSyncDivision, "Chorus Sync Division", syncDivisions, 8);
    addBool (p, generativeDelayEnabled, "Delay On");
    addChoice (p, generativeDelayType, "Delay Type", namesOf (delayTypeNames), 1);
    addSkewed (p, generativeDelayTime, "Delay Time", 12.0f, 2000.0f, 0.3f, 300.0f, "ms");
    addLinear (p, generativeDelayFeedback, "Delay Feedback", 0.0f, 1.0f, 0.35f);
    addLinear (p, generativeDelayMix, "Delay Mix", 0.0f, 1.0f, 0.3f);
    addBool (p, generativeDelaySyncEnabled, "Delay Sync");
    addChoice (p, generativeDelaySyncDivision, "Delay Sync Division", syncDivisions, 8);
    addBool (p, generativeReverbEnabled, "Reverb On");
    addChoice (p, generativeReverbType, "Reverb Type", namesOf (reverbTypeNames), 0);
    addLinear (p, generativeReverbRoomSize, "Reverb Room Size", 0.01f, 1.0f, 0.5f);
    addLinear (p, generativeReverbDamping, "Reverb Damping", 0.0f, 1.0f, 0.5f);
    addLinear (p, generativeReverbMix, "Reverb Mix", 0.0f, 1.0f, 0.33f);
    addBool (p, generativeReverbDiffuseSharp, "Reverb Diffuse Sharp");
    addBool (p, generativeReverbBeforeDelay, "Reverb Before Delay");
    addBool (p, generativeReverbFreeze, "Reverb Freeze");

    return { p.begin(), p.end() };
}
