/*
 * Reads a part from a JSON object and writes it back. Both directions take the file key and the
 * enumeration names of a setting from its row in PartSettingsTable. Reading visits the rows and
 * picks a conversion by field type, while writing lists the members one by one, which sets the
 * order of the keys; a new setting therefore needs its own put call to be saved. Paths, rules,
 * drums, automation and effects are handled outside the rows. A missing key leaves its field
 * alone, so the part passed in supplies the defaults.
 */
#include "model/PartJson.h"

#include "model/AutomationJson.h"
#include "model/DrumJson.h"
#include "model/EffectSettings.h"
#include "model/JsonFields.h"
#include "model/ModelNames.h"
#include "model/PartSettingsTable.h"

#include <type_traits>

namespace
{
using jsonfields::find;

// The overload follows the type of the field, not that of the JSON value: the text "12" read into
// an int field gives 12.
void readValue (const juce::var& value, juce::String& field) { field = value.toString(); }
void readValue (const juce::var& value, int& field)          { field = jsonfields::toInt (value); }
void readValue (const juce::var& value, double& field)       { field = jsonfields::toDouble (value); }
void readValue (const juce::var& value, float& field)        { field = jsonfields::toFloat (value); }
void readValue (const juce::var& value, bool& field)         { field = jsonfields::toBool (value); }

// A key that holds null still counts as present, so it overwrites the field with the converted
// empty value.
template <typename Field>
void readPlain (const juce::DynamicObject& object, const char* key, Field& field)
{
    if (auto* value = find (object, key))
        readValue (*value, field);
}

// The matching index is cast straight to the enumeration, so the table order has to equal the
// enumeration values. A name that is not in the table leaves the field as it was.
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

        // Empty text is skipped because getChildFile would turn it into the folder itself. An
        // absolute path replaces the folder, and a relative one is resolved against it.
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

    // The rule is filled to its full size whatever the array's length: [5, 7] read into four
    // entries gives 5, 7, 0, 0, and surplus elements are ignored. An empty array therefore clears
    // the rule and still counts as read.
    for (size_t i = 0; i < size; ++i)
        rule[i] = (int) i < array->size() ? jsonfields::toInt (array->getReference ((int) i)) : 0;

    return true;
}

template <typename Field>
void readSetting (const juce::DynamicObject& object, const PartSettingRow<Field>& setting, GenerativePart& part)
{
    auto& field = part.*(setting.member);

    // The branch is chosen at compile time because readValue has no overload for enumerations.
    if constexpr (std::is_enum_v<Field>)
    {
        readEnum (object, setting.fileKey, field, setting.names, setting.numNames);
    }
    else if (auto* value = find (object, setting.fileKey))
    {
        readValue (*value, field);

        // A row without a clamp function stores the converted number as it is.
        if (setting.clamp != nullptr)
            field = setting.clamp (field);
    }
}

void readRuleFields (const juce::DynamicObject& object, GenerativePart& part)
{
    // A scale rule in the file first marks the part as customised, then an explicit flag has the
    // last word. The rule alone gives false, the rule with a true flag gives true, and with
    // neither key the flag keeps its value.
    if (readRule (object, "scaleRule", part.scaleRule))
        part.scaleRuleIsDefault = false;

    readPlain (object, "scaleRuleIsDefault", part.scaleRuleIsDefault);
    readRule (object, "nextNoteRule", part.nextNoteRule);
    readRule (object, "harmonyRule", part.harmonyRule);
    readRule (object, "rhythmRule", part.rhythmRule);
}
/** Adds a setting under its file key: enumerations by name, decimals as doubles. */
template <typename Field>
void put (juce::DynamicObject& object, const GenerativePart& part, Field GenerativePart::* member)
{
    // The row is looked up from the member pointer, so the key written here is the same one that
    // reading uses.
    PartSettingsTable::visitRowOf (member, [&] (const PartSettingRow<Field>& setting)
    {
        const auto value = part.*member;

        if constexpr (std::is_enum_v<Field>)
            object.setProperty (setting.fileKey, clampedName ((int) value, setting.names, setting.numNames));
        else if constexpr (std::is_floating_point_v<Field>)
            object.setProperty (setting.fileKey, (double) value);
        else
            object.setProperty (setting.fileKey, value);
    });
}
} // namespace

float clampedTempoMultiplier (double multiplier) noexcept
{
    // NaN is caught first because it fails every comparison and would pass through jlimit
    // unchanged. Other values go to the nearest bound: 10 becomes 4, and 0 becomes 0.25.
    return std::isnan (multiplier) ? 1.0f : (float) juce::jlimit (0.25, 4.0, multiplier);
}

int clampedRunRoundRobinCount (int count) noexcept
{
    // A count of 0 becomes 1 and 9 becomes 6.
    return juce::jlimit (1, 6, count);
}

int clampedMidiOctaveShift (int octaves) noexcept
{
    return juce::jlimit (-4, 4, octaves);
}

// Fills the part in place and does not reset it first, so reading into a part already in use mixes
// its old values with those of the file.
void readPartFields (const juce::DynamicObject& object, GenerativePart& part,
                     const juce::File& templateFolder, juce::String& /*error*/)
{
    readPlain (object, "name", part.name);
    // The rows have to be read before the chord checks at the end, which look at the resulting
    // fields and not at the JSON.
    PartSettingsTable::visitRows ([&] (const auto& setting) { readSetting (object, setting, part); });
    readPath (object, "instrument", templateFolder, part.instrument);
    readPath (object, "importedMidi", templateFolder, part.importedMidi);
    readRuleFields (object, part);
    readDrumFields (object, part);
    readAutomationFields (object, part);
    readPartEffectSettings (object, part.effects);

    // Arpeggio settings mean nothing without chords; clearing them keeps a saved file tidy.
    if (! part.chordMode)
        part.chordArpeggiate = false;

    // Comes after the check above so that clearing cascades: with chords off, arpeggiate on and a
    // probability of 0.4, the first check clears the switch and this one then sets the probability
    // to 0.
    if (! part.chordArpeggiate)
        part.chordArpeggiateProbability = 0.0f;
}

juce::var partToJsonVar (const GenerativePart& p)
{
    // Owned here while the helpers fill it through the reference, so it is freed if one of them
    // throws.
    auto object = std::make_unique<juce::DynamicObject>();
    auto& o = *object;

    o.setProperty ("name", p.name);
    put (o, p, &GenerativePart::midiChannel);

    // An unset file writes no key. A set one is written as a full path, which the reader takes as
    // it stands, whatever the template folder is.
    if (p.instrument != juce::File())
        o.setProperty ("instrument", p.instrument.getFullPathName());

    put (o, p, &GenerativePart::kind);

    if (p.importedMidi != juce::File())
        o.setProperty ("importedMidi", p.importedMidi.getFullPathName());

    put (o, p, &GenerativePart::midiPlayPercent);
    put (o, p, &GenerativePart::midiArticulation);
    put (o, p, &GenerativePart::midiNoteLengthQuantize);
    put (o, p, &GenerativePart::midiMelodyOnly);
    put (o, p, &GenerativePart::midiSnapTriplets);
    put (o, p, &GenerativePart::midiSnapToScale);
    put (o, p, &GenerativePart::midiOctaveShift);
    put (o, p, &GenerativePart::midiVelocityMin);
    put (o, p, &GenerativePart::midiVelocityMax);
    put (o, p, &GenerativePart::pitchRangeLow);
    put (o, p, &GenerativePart::pitchRangeHigh);

    // Written only when they differ from the default, so that most files leave them out.
    if (! p.rangeFollowsInstrument)
        put (o, p, &GenerativePart::rangeFollowsInstrument);

    if (p.muted)
        put (o, p, &GenerativePart::muted);

    put (o, p, &GenerativePart::restProbability);
    put (o, p, &GenerativePart::phraseLength);
    put (o, p, &GenerativePart::phraseLengthRange);
    put (o, p, &GenerativePart::runProbability);
    put (o, p, &GenerativePart::runNoteLength);
    put (o, p, &GenerativePart::randomizeRunNoteLength);
    put (o, p, &GenerativePart::runRoundRobinCount);
    put (o, p, &GenerativePart::arrangeEnterMeasure);
    put (o, p, &GenerativePart::arrangeLengthMeasures);
    put (o, p, &GenerativePart::arrangeRestMeasures);

    writeDrumFields (p, o);

    put (o, p, &GenerativePart::lookAheadEnabled);
    put (o, p, &GenerativePart::lookAheadWatchPart);
    put (o, p, &GenerativePart::lookAheadSyncEnabled);
    put (o, p, &GenerativePart::lookAheadMode);
    put (o, p, &GenerativePart::lookAheadMeasures);
    put (o, p, &GenerativePart::lookAheadProbability);
    put (o, p, &GenerativePart::pauseTargetPart);
    put (o, p, &GenerativePart::articulation);
    put (o, p, &GenerativePart::microDelayMs);
    put (o, p, &GenerativePart::filterCutoff);
    put (o, p, &GenerativePart::filterResonance);

    writeAutomationFields (p, o);

    put (o, p, &GenerativePart::glideAmount);
    put (o, p, &GenerativePart::attack);
    put (o, p, &GenerativePart::decay);
    put (o, p, &GenerativePart::sustain);
    put (o, p, &GenerativePart::release);
    put (o, p, &GenerativePart::gainDb);
    put (o, p, &GenerativePart::pan);
    put (o, p, &GenerativePart::velocityMin);
    put (o, p, &GenerativePart::velocityMax);
    put (o, p, &GenerativePart::tempoMultiplier);
    put (o, p, &GenerativePart::chordMode);
    put (o, p, &GenerativePart::chordArpeggiate);
    put (o, p, &GenerativePart::chordArpeggiateProbability);
    put (o, p, &GenerativePart::chordType);
    put (o, p, &GenerativePart::arpStyle);
    put (o, p, &GenerativePart::voicing);
    put (o, p, &GenerativePart::chordRate);

    writePartEffectSettings (p.effects, o);

    // The rules are arrays and have no single-value setting row, so they are written directly
    // under the keys that readRuleFields looks for.
    o.setProperty ("scaleRule", jsonfields::intArray (p.scaleRule));
    // Has to be written even when true: the scale rule is always in the file, and without this
    // flag the reader would take a default rule for a customised one.
    o.setProperty ("scaleRuleIsDefault", p.scaleRuleIsDefault);
    o.setProperty ("nextNoteRule", jsonfields::intArray (p.nextNoteRule));
    o.setProperty ("harmonyRule", jsonfields::intArray (p.harmonyRule));
    o.setProperty ("rhythmRule", jsonfields::intArray (p.rhythmRule));

    // Ownership passes to the returned var, and the reference `o` must not be used after that.
    return object.release();
}
