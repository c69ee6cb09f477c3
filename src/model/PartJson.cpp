#include "model/PartJson.h"

#include "model/AutomationJson.h"
#include "model/DrumJson.h"
#include "model/EffectSettings.h"
#include "model/JsonFields.h"
#include "model/ModelNames.h"

namespace
{
using jsonfields::find;

void readValue (const juce::var& value, juce::String& field) { field = value.toString(); }
void readValue (const juce::var& value, int& field)          { field = jsonfields::toInt (value); }
void readValue (const juce::var& value, double& field)       { field = jsonfields::toDouble (value); }
void readValue (const juce::var& value, float& field)        { field = jsonfields::toFloat (value); }
void readValue (const juce::var& value, bool& field)         { field = jsonfields::toBool (value); }

template <typename Field>
void readPlain (const juce::DynamicObject& object, const char* key, Field& field)
{
    if (auto* value = find (object, key))
        readValue (*value, field);
}

template <typename Enum>
void readEnum (const juce::DynamicObject& object, const char* key, Enum& field, const char* const* names, int numNames)
{
    if (auto* value = find (object, key))
    {
        const auto matched = matchName (value->toString(), names, numNames);

        if (matched >= 0)
            field = (Enum) matched;
    }
}

void readPath (const juce::DynamicObject& object, const char* key, const juce::File& folder, juce::File& field)
{
    if (auto* value = find (object, key))
    {
        const auto text = value->toString();

        if (text.isNotEmpty())
            field = folder.getChildFile (text);
    }
}

template <size_t size>
bool readRule (const juce::DynamicObject& object, const char* key, std::array<int, size>& rule)
{
    auto* array = jsonfields::get (object, key).getArray();

    if (array == nullptr)
        return false;

    for (size_t i = 0; i < size; ++i)
        rule[i] = (int) i < array->size() ? jsonfields::toInt (array->getReference ((int) i)) : 0;

    return true;
}

void readPlainFields (const juce::DynamicObject& object, GenerativePart& part)
{
    readPlain (object, "name", part.name);
    readPlain (object, "pitchRangeLow", part.pitchRangeLow);
    readPlain (object, "pitchRangeHigh", part.pitchRangeHigh);
    readPlain (object, "rangeFollowsInstrument", part.rangeFollowsInstrument);
    readPlain (object, "muted", part.muted);
    readPlain (object, "restProbability", part.restProbability);
    readPlain (object, "phraseLength", part.phraseLength);
    readPlain (object, "phraseLengthRange", part.phraseLengthRange);
    readPlain (object, "runProbability", part.runProbability);
    readPlain (object, "articulation", part.articulation);
    readPlain (object, "microDelayMs", part.microDelayMs);
    readPlain (object, "filterCutoff", part.filterCutoff);
    readPlain (object, "filterResonance", part.filterResonance);
    readPlain (object, "glideAmount", part.glideAmount);
    readPlain (object, "attack", part.attack);
    readPlain (object, "decay", part.decay);
    readPlain (object, "sustain", part.sustain);
    readPlain (object, "release", part.release);
    readPlain (object, "gainDb", part.gainDb);
    readPlain (object, "pan", part.pan);
    readPlain (object, "velocityMin", part.velocityMin);
    readPlain (object, "velocityMax", part.velocityMax);
    readPlain (object, "chordMode", part.chordMode);
    readPlain (object, "chordArpeggiate", part.chordArpeggiate);
    readPlain (object, "chordArpeggiateProbability", part.chordArpeggiateProbability);
    readPlain (object, "chordRate", part.chordRate);
    readPlain (object, "randomizeRunNoteLength", part.randomizeRunNoteLength);
    readPlain (object, "lookAheadEnabled", part.lookAheadEnabled);
    readPlain (object, "lookAheadWatchPart", part.lookAheadWatchPart);
    readPlain (object, "lookAheadSyncEnabled", part.lookAheadSyncEnabled);
    readPlain (object, "lookAheadMeasures", part.lookAheadMeasures);
    readPlain (object, "lookAheadProbability", part.lookAheadProbability);
    readPlain (object, "pauseTargetPart", part.pauseTargetPart);
    readPlain (object, "midiPlayPercent", part.midiPlayPercent);
    readPlain (object, "midiMelodyOnly", part.midiMelodyOnly);
    readPlain (object, "midiSnapTriplets", part.midiSnapTriplets);
    readPlain (object, "midiSnapToScale", part.midiSnapToScale);
    readPlain (object, "midiVelocityMin", part.midiVelocityMin);
    readPlain (object, "midiVelocityMax", part.midiVelocityMax);
}

void readClampedFields (const juce::DynamicObject& object, GenerativePart& part)
{
    using namespace jsonfields;

    // Parts play on channels 1 to 15: a file can never put one on the sixteenth.
    if (auto* value = find (object, "midiChannel"))
        part.midiChannel = juce::jlimit (1, 15, toInt (*value));

    if (auto* value = find (object, "arrangeEnterMeasure"))
        part.arrangeEnterMeasure = juce::jmax (1, toInt (*value));

    if (auto* value = find (object, "arrangeLengthMeasures"))
        part.arrangeLengthMeasures = juce::jmax (0, toInt (*value));

    if (auto* value = find (object, "arrangeRestMeasures"))
        part.arrangeRestMeasures = juce::jmax (0, toInt (*value));

    if (auto* value = find (object, "midiArticulation"))
        part.midiArticulation = juce::jlimit (0.1f, 4.0f, toFloat (*value));

    if (auto* value = find (object, "tempoMultiplier"))
        part.tempoMultiplier = clampedTempoMultiplier (toDouble (*value));

    if (auto* value = find (object, "runRoundRobinCount"))
        part.runRoundRobinCount = clampedRunRoundRobinCount (toInt (*value));

    if (auto* value = find (object, "midiOctaveShift"))
        part.midiOctaveShift = clampedMidiOctaveShift (toInt (*value));
}

void readEnumFields (const juce::DynamicObject& object, GenerativePart& part)
{
    readEnum (object, "kind", part.kind, partKindNames, numPartKinds);
    readEnum (object, "runNoteLength", part.runNoteLength, runNoteLengthNames, numRunNoteLengths);
    readEnum (object, "midiNoteLengthQuantize", part.midiNoteLengthQuantize, midiQuantizeNames, numMidiQuantizes);
    readEnum (object, "lookAheadMode", part.lookAheadMode, lookAheadModeNames, numLookAheadModes);
    readEnum (object, "chordType", part.chordType, chordTypeNames, numChordTypes);
    readEnum (object, "arpStyle", part.arpStyle, arpStyleNames, numArpStyles);
    readEnum (object, "voicing", part.voicing, voicingNames, numVoicings);
}

void readRuleFields (const juce::DynamicObject& object, GenerativePart& part)
{
    if (readRule (object, "scaleRule", part.scaleRule))
        part.scaleRuleIsDefault = false;

    readPlain (object, "scaleRuleIsDefault", part.scaleRuleIsDefault);
    readRule (object, "nextNoteRule", part.nextNoteRule);
    readRule (object, "harmonyRule", part.harmonyRule);
    readRule (object, "rhythmRule", part.rhythmRule);
}
} // namespace

float clampedTempoMultiplier (double multiplier) noexcept
{
    return std::isnan (multiplier) ? 1.0f : (float) juce::jlimit (0.25, 4.0, multiplier);
}

int clampedRunRoundRobinCount (int count) noexcept
{
    return juce::jlimit (1, 6, count);
}

int clampedMidiOctaveShift (int octaves) noexcept
{
    return juce::jlimit (-4, 4, octaves);
}

void readPartFields (const juce::DynamicObject& object, GenerativePart& part,
                     const juce::File& templateFolder, juce::String& /*error*/)
{
    readPlainFields (object, part);
    readClampedFields (object, part);
    readEnumFields (object, part);
    readPath (object, "instrument", templateFolder, part.instrument);
    readPath (object, "importedMidi", templateFolder, part.importedMidi);
    readRuleFields (object, part);
    readDrumFields (object, part);
    readAutomationFields (object, part);
    readPartEffectSettings (object, part.effects);

    // Arpeggio settings mean nothing without chords; clearing them keeps a saved file tidy.
    if (! part.chordMode)
        part.chordArpeggiate = false;

    if (! part.chordArpeggiate)
        part.chordArpeggiateProbability = 0.0f;
}

juce::var partToJsonVar (const GenerativePart& p)
{
    auto object = std::make_unique<juce::DynamicObject>();
    auto& o = *object;

    o.setProperty ("name", p.name);
    o.setProperty ("midiChannel", p.midiChannel);

    if (p.instrument != juce::File())
        o.setProperty ("instrument", p.instrument.getFullPathName());

    o.setProperty ("kind", clampedName (p.kind, partKindNames, numPartKinds));

    if (p.importedMidi != juce::File())
        o.setProperty ("importedMidi", p.importedMidi.getFullPathName());

    o.setProperty ("midiPlayPercent", (double) p.midiPlayPercent);
    o.setProperty ("midiArticulation", (double) p.midiArticulation);
    o.setProperty ("midiNoteLengthQuantize", clampedName (p.midiNoteLengthQuantize, midiQuantizeNames, numMidiQuantizes));
    o.setProperty ("midiMelodyOnly", p.midiMelodyOnly);
    o.setProperty ("midiSnapTriplets", p.midiSnapTriplets);
    o.setProperty ("midiSnapToScale", p.midiSnapToScale);
    o.setProperty ("midiOctaveShift", p.midiOctaveShift);
    o.setProperty ("midiVelocityMin", p.midiVelocityMin);
    o.setProperty ("midiVelocityMax", p.midiVelocityMax);
    o.setProperty ("pitchRangeLow", p.pitchRangeLow);
    o.setProperty ("pitchRangeHigh", p.pitchRangeHigh);

    if (! p.rangeFollowsInstrument)
        o.setProperty ("rangeFollowsInstrument", false);

    if (p.muted)
        o.setProperty ("muted", true);

    o.setProperty ("restProbability", p.restProbability);
    o.setProperty ("phraseLength", p.phraseLength);
    o.setProperty ("phraseLengthRange", p.phraseLengthRange);
    o.setProperty ("runProbability", (double) p.runProbability);
    o.setProperty ("runNoteLength", clampedName (p.runNoteLength, runNoteLengthNames, numRunNoteLengths));
    o.setProperty ("randomizeRunNoteLength", p.randomizeRunNoteLength);
    o.setProperty ("runRoundRobinCount", p.runRoundRobinCount);
    o.setProperty ("arrangeEnterMeasure", p.arrangeEnterMeasure);
    o.setProperty ("arrangeLengthMeasures", p.arrangeLengthMeasures);
    o.setProperty ("arrangeRestMeasures", p.arrangeRestMeasures);

    writeDrumFields (p, o);

    o.setProperty ("lookAheadEnabled", p.lookAheadEnabled);
    o.setProperty ("lookAheadWatchPart", p.lookAheadWatchPart);
    o.setProperty ("lookAheadSyncEnabled", p.lookAheadSyncEnabled);
    o.setProperty ("lookAheadMode", clampedName (p.lookAheadMode, lookAheadModeNames, numLookAheadModes));
    o.setProperty ("lookAheadMeasures", (double) p.lookAheadMeasures);
    o.setProperty ("lookAheadProbability", (double) p.lookAheadProbability);
    o.setProperty ("pauseTargetPart", p.pauseTargetPart);
    o.setProperty ("articulation", (double) p.articulation);
    o.setProperty ("microDelayMs", (double) p.microDelayMs);
    o.setProperty ("filterCutoff", (double) p.filterCutoff);
    o.setProperty ("filterResonance", (double) p.filterResonance);

    writeAutomationFields (p, o);

    o.setProperty ("glideAmount", (double) p.glideAmount);
    o.setProperty ("attack", (double) p.attack);
    o.setProperty ("decay", (double) p.decay);
    o.setProperty ("sustain", (double) p.sustain);
    o.setProperty ("release", (double) p.release);
    o.setProperty ("gainDb", (double) p.gainDb);
    o.setProperty ("pan", (double) p.pan);
    o.setProperty ("velocityMin", p.velocityMin);
    o.setProperty ("velocityMax", p.velocityMax);
    o.setProperty ("tempoMultiplier", (double) p.tempoMultiplier);
    o.setProperty ("chordMode", p.chordMode);
    o.setProperty ("chordArpeggiate", p.chordArpeggiate);
    o.setProperty ("chordArpeggiateProbability", (double) p.chordArpeggiateProbability);
    o.setProperty ("chordType", clampedName (p.chordType, chordTypeNames, numChordTypes));
    o.setProperty ("arpStyle", clampedName (p.arpStyle, arpStyleNames, numArpStyles));
    o.setProperty ("voicing", clampedName (p.voicing, voicingNames, numVoicings));
    o.setProperty ("chordRate", (double) p.chordRate);

    writePartEffectSettings (p.effects, o);

    o.setProperty ("scaleRule", jsonfields::intArray (p.scaleRule));
    o.setProperty ("scaleRuleIsDefault", p.scaleRuleIsDefault);
    o.setProperty ("nextNoteRule", jsonfields::intArray (p.nextNoteRule));
    o.setProperty ("harmonyRule", jsonfields::intArray (p.harmonyRule));
    o.setProperty ("rhythmRule", jsonfields::intArray (p.rhythmRule));

    return object.release();
}
