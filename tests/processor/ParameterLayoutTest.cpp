// The processor's parameter set dumped and compared with the table of IDs, names, kinds, ranges,
// skews, defaults, labels and choice lists the rest of the system relies on.
#include "processor/ParameterHolder.h"
#include "processor/ParamIDs.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using orvo::test::ParameterHolder;

// Choice lists are written as one string joined with "|", the form the test gives the real list
// before comparing. Order matters as much as wording, because a choice parameter's value is an
// index into its list.
const char* const runLengths = "Quarter|8th|16th";
// "Off" takes index 0, so the five entries give the range 0 to 4 in the table.
const char* const snapTo = "Off|Quarter|8th|16th|32nd";
const char* const roots = "C|C#|D|D#|E|F|F#|G|G#|A|A#|B";
// Adjacent literals form one string, so each line but the last has to end with "|" or two names
// would run together. The 32 entries match the range end of 31.
const char* const modes = "Major|Minor|Dorian|Phrygian|Lydian|Mixolydian|Locrian|Harmonic Minor|Melodic Minor|Dorian b2|"
                          "Lydian Dominant|Altered Scale|Phrygian Dominant|Double Harmonic|Lydian Augmented|Mixolydian b6|"
                          "Half-Diminished|Locrian Natural 6|Ionian Augmented|Ukrainian Dorian|Lydian Sharp 2|Ultra Locrian|"
                          "Harmonic Major|Hungarian Minor|Whole Tone|Whole-Half Diminished|Half-Whole Diminished|"
                          "Major Pentatonic|Minor Pentatonic|Blues Scale|Hirajoshi|In Sen";
// Seven entries give the range 0 to 6. The default "4/4" is index 2.
const char* const meters = "2/4|3/4|4/4|5/8|6/8|7/8|9/8";
const char* const clockDivs = "/4|/2 (Cut Time)|x1|x2|x4";
// Fifteen entries, hence a range end of 14. An added type needs both its name here and a new range
// end in the table.
const char* const chordTypes = "Triad|Root+5th|7th|Root+Octave Up|Root+Octave Down|Sus2|Sus4|6th|Add9|9th|Power|"
                               "Stacked 4ths|Stacked 5ths|11th|13th";
// Index 0 is Part 1 here, so an index is the part number minus one.
const char* const watchParts = "Part 1|Part 2|Part 3|Part 4|Part 5|Part 6|Part 7|Part 8|Part 9|Part 10|Part 11|Part 12|"
                               "Part 13|Part 14|Part 15";
// "None" comes first and shifts the parts by one, so here the index equals the part number. Index
// 3 is Part 3 in this list but Part 4 in the watch list, and the two must not be mixed up.
const char* const pauseParts = "None|Part 1|Part 2|Part 3|Part 4|Part 5|Part 6|Part 7|Part 8|Part 9|Part 10|Part 11|"
                               "Part 12|Part 13|Part 14|Part 15";
const char* const measures = "1 Measure|2 Measures|4 Measures|8 Measures";
// Sorted by length, not by name. With T for triplet and a dot for dotted, 1/8T is a twelfth of a
// whole note and so comes before 1/16., which is three thirty-seconds. The default "1/4" is index
// 8. Chorus and delay share this list.
const char* const divisions = "1/32|1/16T|1/16|1/8T|1/16.|1/8|1/4T|1/8.|1/4|1/2T|1/4.|1/2|1/1";

// One expected parameter. A row's position in the table is part of the expectation, since rows are
// matched by index and not looked up by ID.
struct Row
{
    // The tree saves and restores values under this ID, so changing one would cut saved states off
    // from their parameter.
    const char* id;
    const char* name;
    // Must be one of the words that kindOf returns, spelled the same way.
    const char* kind;
    // The skew bends the knob's travel: the plain value is start + (end - start) * position^(1 /
    // skew). For the attack time, 0.001 to 5 with skew 0.3, half travel gives about 0.5 s, which
    // leaves more room for short times.
    double start, end, skew;
    const char* defaultValue; // in the parameter's units; the default text for a choice
    const char* label;
    const char* choices;
};

// Ranges of bools are 0..1 and of choices 0..count-1; skew 1 everywhere but where given.
const Row expectedTable[] {
    { "attack", "Attack", "Float", 0.001, 5, 0.3, "0.01", "s", "" },
    { "decay", "Decay", "Float", 0.001, 5, 0.3, "0.1", "s", "" },
    { "sustain", "Sustain", "Float", 0, 1, 1, "1", "", "" },
    { "release", "Release", "Float", 0.001, 5, 0.3, "0.3", "s", "" },
    { "masterGain", "Master Gain", "Float", -100, 12, 1, "0", "dB", "" },
    { "generativePitchRangeLow", "Gen. Pitch Low", "Int", 0, 127, 1, "48", "", "" },
    { "generativePitchRangeHigh", "Gen. Pitch High", "Int", 0, 127, 1, "84", "", "" },
    { "generativeRest", "Gen. Rest", "Float", 0, 1, 1, "0.5", "", "" },
    { "generativePhraseLength", "Gen. Phrase Length", "Int", 1, 16, 1, "3", "", "" },
    { "generativePhraseLengthRange", "Gen. Phrase Length Range", "Int", 0, 16, 1, "4", "", "" },
    { "generativeRunProbability", "Gen. Run Chance", "Float", 0, 1, 1, "0", "", "" },
    { "generativeRunRoundRobinCount", "Gen. Run Round Robin", "Int", 1, 6, 1, "2", "", "" },
    { "generativeArrangeEnter", "Gen. Arrange Enter", "Int", 1, 256, 1, "1", "", "" },
    { "generativeArrangeLength", "Gen. Arrange Length", "Int", 0, 256, 1, "0", "", "" },
    { "generativeArrangeRest", "Gen. Arrange Rest", "Int", 0, 256, 1, "0", "", "" },
    { "generativeArticulation", "Gen. Articulation", "Float", 0, 1, 1, "0.7", "", "" },
    { "generativeMicroDelay", "Gen. Micro Delay", "Float", 0, 100, 1, "0", "ms", "" },
    { "generativePartGain", "Gen. Part Gain", "Float", -100, 12, 1, "0", "dB", "" },
    { "generativePartPan", "Gen. Part Pan", "Float", -1, 1, 1, "0", "", "" },
    { "generativeVelocityMin", "Gen. Velocity Min", "Int", 1, 127, 1, "60", "", "" },
    { "generativeVelocityMax", "Gen. Velocity Max", "Int", 1, 127, 1, "99", "", "" },
    { "generativeFilterCutoff", "Gen. Filter Cutoff", "Float", 20, 20000, 0.3, "3600", "Hz", "" },
    { "generativeFilterResonance", "Gen. Filter Resonance", "Float", 0.1, 10, 0.4, "0.7071", "", "" },
    { "generativeFilterCutoffAutomationChance", "Gen. Filter Cutoff Automation %", "Float", 0, 1, 1, "0", "", "" },
    { "generativeFilterResonanceAutomationChance", "Gen. Filter Resonance Automation %", "Float", 0, 1, 1, "0", "", "" },
    { "generativeVolumeAutomationChance", "Gen. Volume Automation %", "Float", 0, 1, 1, "0", "", "" },
    { "generativePanAutomationChance", "Gen. Pan Automation %", "Float", 0, 1, 1, "0", "", "" },
    { "generativeRunNoteLength", "Gen. Run Note Length", "Choice", 0, 2, 1, "8th", "", runLengths },
    { "generativeRandomizeRunNoteLength", "Gen. Randomize Run Note Length", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeMidiPlayPercent", "Gen. Midi Play %", "Float", 0, 1, 1, "1", "", "" },
    { "generativeMidiArticulation", "Gen. Midi Articulation", "Float", 0.1, 4, 0.4727066, "1", "", "" },
    { "generativeMidiNoteLengthQuantize", "Gen. Midi Snap To", "Choice", 0, 4, 1, "Off", "", snapTo },
    { "generativeMidiSnapTriplets", "Gen. Midi Snap Triplets", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeMidiSnapToScale", "Gen. Midi Snap To Scale", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeMidiMelodyOnly", "Gen. Midi Melody Only", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeMidiOctaveShift", "Gen. Midi Octave Shift", "Int", -4, 4, 1, "0", "", "" },
    { "generativeMidiVelocityMin", "Gen. Midi Velocity Min", "Int", 1, 127, 1, "1", "", "" },
    { "generativeMidiVelocityMax", "Gen. Midi Velocity Max", "Int", 1, 127, 1, "127", "", "" },
    { "generativeSelectedPart", "Gen. Selected Part", "Int", 1, 15, 1, "1", "", "" },
    { "generativeKeyRoot", "Gen. Key Root", "Choice", 0, 11, 1, "C", "", roots },
    { "generativeKeyMode", "Gen. Key Mode", "Choice", 0, 31, 1, "Major", "", modes },
    { "generativeTempo", "Gen. Tempo", "Float", 20, 300, 1, "120", "BPM", "" },
    { "generativeMeter", "Gen. Meter", "Choice", 0, 6, 1, "4/4", "", meters },
    { "generativeClockDiv", "Gen. Clock Div", "Choice", 0, 4, 1, "x1", "", clockDivs },
    { "generativeChordMode", "Gen. Chord Mode", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeChordArpProbability", "Gen. Chord Arp %", "Float", 0, 1, 1, "1", "", "" },
    { "generativeChordType", "Gen. Chord Type", "Choice", 0, 14, 1, "Triad", "", chordTypes },
    { "generativeArpStyle", "Gen. Arp Style", "Choice", 0, 1, 1, "Strum", "", "Strum|Spread" },
    { "generativeVoicing", "Gen. Voicing", "Choice", 0, 3, 1, "Close", "", "Close|Drop 2|Drop 3|Open" },
    { "generativeChordRate", "Gen. Chord Rate", "Choice", 0, 4, 1, "1 Measure", "",
      "1/4 Measure|1/2 Measure|1 Measure|2 Measures|4 Measures" },
    { "generativeLookAheadWatchPart", "Gen. Look Ahead Watch", "Choice", 0, 14, 1, "Part 1", "", watchParts },
    { "generativePauseTargetPart", "Gen. Pause Target Part", "Choice", 0, 15, 1, "None", "", pauseParts },
    { "generativeLookAheadSync", "Gen. Look Ahead Sync", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeLookAheadMode", "Gen. Look Ahead Mode", "Choice", 0, 1, 1, "Harmonize", "", "Harmonize|Unison" },
    { "generativeLookAheadMeasures", "Gen. Look Ahead Measures", "Choice", 0, 3, 1, "1 Measure", "", measures },
    { "generativeLookAheadProbability", "Gen. Look Ahead %", "Float", 0, 1, 1, "0", "", "" },
    { "glideTimeMs", "Glide", "Float", 0, 100, 1, "0", "", "" },
    { "metronomeEnabled", "Metronome", "Bool", 0, 1, 1, "0", "", "" },
    { "syncToHostTransport", "Start/Stop With DAW", "Bool", 0, 1, 1, "0", "", "" },
    { "metronomeGain", "Metronome Volume", "Float", -100, 12, 1, "0", "dB", "" },
    { "generativeChorusEnabled", "Chorus On", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeChorusType", "Chorus Type", "Choice", 0, 3, 1, "Chorus", "", "Chorus|Flanger|Vibrato|Tremolo (Bowing)" },
    { "generativeChorusRate", "Chorus Rate", "Float", 0.05, 20, 0.3, "1", "Hz", "" },
    { "generativeChorusDepth", "Chorus Depth", "Float", 0, 1, 1, "0.25", "", "" },
    { "generativeChorusMix", "Chorus Mix", "Float", 0, 1, 1, "0.5", "", "" },
    { "generativeChorusSyncEnabled", "Chorus Sync", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeChorusSyncDivision", "Chorus Sync Division", "Choice", 0, 12, 1, "1/4", "", divisions },
    { "generativeDelayEnabled", "Delay On", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeDelayType", "Delay Type", "Choice", 0, 2, 1, "Digital", "", "Analog|Digital|Tape" },
    { "generativeDelayTime", "Delay Time", "Float", 12, 2000, 0.3, "300", "ms", "" },
    { "generativeDelayFeedback", "Delay Feedback", "Float", 0, 1, 1, "0.35", "", "" },
    { "generativeDelayMix", "Delay Mix", "Float", 0, 1, 1, "0.3", "", "" },
    { "generativeDelaySyncEnabled", "Delay Sync", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeDelaySyncDivision", "Delay Sync Division", "Choice", 0, 12, 1, "1/4", "", divisions },
    { "generativeReverbEnabled", "Reverb On", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeReverbType", "Reverb Type", "Choice", 0, 2, 1, "Room", "", "Room|Hall|Cathedral" },
    { "generativeReverbRoomSize", "Reverb Room Size", "Float", 0.01, 1, 1, "0.5", "", "" },
    { "generativeReverbDamping", "Reverb Damping", "Float", 0, 1, 1, "0.5", "", "" },
    { "generativeReverbMix", "Reverb Mix", "Float", 0, 1, 1, "0.33", "", "" },
    { "generativeReverbDiffuseSharp", "Reverb Diffuse Sharp", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeReverbBeforeDelay", "Reverb Before Delay", "Bool", 0, 1, 1, "0", "", "" },
    { "generativeReverbFreeze", "Reverb Freeze", "Bool", 0, 1, 1, "0", "", "" },
};

// Tells the concrete JUCE class by trying the casts in turn. The four classes don't derive from
// one another, so the order of the tests is free. A null pointer or another class gives "Unknown",
// which matches no row and so fails the comparison.
juce::String kindOf (juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr) return "Float";
    if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr) return "Int";
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr) return "Bool";
    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr) return "Choice";
    return "Unknown";
}
} // namespace

// Walks the processor's list and the table side by side. A parameter inserted in the middle makes
// the rows after it fail too, so a new one needs its row at the same position.
TEST (ParameterLayout, EveryParameterMatchesTheTableInOrder)
{
    ParameterHolder holder;
    const auto& parameters = holder.getParameters();
    // Has to stop the test on a mismatch, because the loop below uses the parameter index to read
    // the table.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedTable));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = expectedTable[index];
        // Adds the ID to each failure message of this pass; without it a failure in the loop would
        // not say which parameter is meant.
        SCOPED_TRACE (row.id);
        // The ID, the range and the conversion to plain units belong to RangedAudioParameter, not
        // to the base pointer that the list holds.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), row.id);
        // The table has no column for the hint, so a parameter added with another value needs one.
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The argument is the maximum length. It is longer than the names in the table, so none is
        // cut short before the comparison.
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (kindOf (parameter), row.kind);
        EXPECT_EQ (parameter->getLabel(), row.label);
        // Compares pointers: looking the ID up in the tree must lead to this very object, which
        // would fail for one of two parameters sharing an ID.
        EXPECT_EQ (holder.tree.getParameter (row.id), parameter);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, (float) row.start);
        EXPECT_FLOAT_EQ (range.end, (float) row.end);
        // Needs a tolerance since the table gives a rounded figure. The skew 0.4727066 of the MIDI
        // articulation is ln(0.5) / ln(0.9 / 3.9), which puts the value 1 at half travel.
        EXPECT_NEAR (range.skew, row.skew, 1.0e-6);
        EXPECT_FALSE (range.symmetricSkew);
        // An interval of 0 means a continuous range. The other kinds move in steps, so the check
        // is limited to floats.
        if (kindOf (parameter) == "Float")
        {
            EXPECT_EQ (range.interval, 0.0f);
        }

        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);

        // JUCE keeps the default normalised between 0 and 1, so it is converted back to the units
        // used in the table.
        const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
        // A newly built processor must start at its defaults. Both sides are compared in plain
        // units.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), defaultValue);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            EXPECT_EQ (choice->choices.joinIntoString ("|"), row.choices);
            // The index is rounded because the trip through the normalised value may end just
            // below a whole number, which truncation would turn into the previous entry. For the
            // run note length, "8th" is index 1 of 0 to 2, stored as 0.5 and converted back to 1.
            EXPECT_EQ (choice->choices[juce::roundToInt (defaultValue)], row.defaultValue);
        }
        else
        {
            // Bools take this path too, with "0" and "1" as their default text.
            const auto expected = juce::String (row.defaultValue).getDoubleValue();
            // The tolerance grows with the value because floats get coarser: for the 3600 Hz
            // cutoff it is 0.0001 + 0.0036 = 0.0037. For a resonance of 0.7071 it stays near
            // 0.0001, enough to accept a default given with more digits.
            EXPECT_NEAR (defaultValue, expected, 1.0e-4 + std::abs (expected) * 1.0e-6);
        }
    }
}

// Checks what the skews do instead of their figures: the plain value a user gets with the knob at
// half travel.
TEST (ParameterLayout, SkewedRangesPutTheirMidpointWhereTheKnobNeedsIt)
{
    ParameterHolder holder;
    // The ID must exist in the tree, because the lookup result is used without a null check.
    const auto plainAtHalfTravel = [&] (const juce::String& id) {
        auto* parameter = holder.tree.getParameter (id);
        return parameter->convertFrom0to1 (0.5f);
    };

    // The range runs from 0.1 to 4, whose plain middle would be 2.05. The skew moves the neutral
    // value 1 to the centre of the knob.
    EXPECT_NEAR (plainAtHalfTravel (ParamIDs::generativeMidiArticulation), 1.0f, 1.0e-4);
    // Works the skew formula out by hand: 0.5^(1 / 0.3) is about 0.0992, times 19980 is about
    // 1982, plus 20 gives roughly 2002 Hz.
    EXPECT_NEAR (plainAtHalfTravel (ParamIDs::generativeFilterCutoff), 20.0f + 19980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.1f);
    // States the result as a plain number, so the expectation also holds without relying on the
    // formula in the line above.
    EXPECT_NEAR (plainAtHalfTravel (ParamIDs::generativeFilterCutoff), 2002.0f, 1.0f);
}
