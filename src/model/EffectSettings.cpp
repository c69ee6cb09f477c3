/*
 * Moves effect settings between JSON objects and the struct. Both readers and both writers walk
 * the same field table through visitFields, and the type of each member picks the convertInto or
 * toJson overload that does the conversion. An absent key leaves the field as the caller passed it
 * in, so the settings can be filled with defaults or inherited values beforehand.
 */
#include "model/EffectSettings.h"

#include "model/JsonFields.h"
#include "model/ModelNames.h"

namespace
{
using EffectValue = EffectSettings::Kind;

/** The master key of a field: "reverbMix" is stored as "masterReverbMix". */
juce::String masterKeyFor (const char* partKey)
{
    const juce::String key (partKey);
    return "master" + key.substring (0, 1).toUpperCase() + key.substring (1);
}

// The kind goes unused for bool and float, whose type already settles the conversion; it is a
// parameter so that the generic visitors can call every overload alike.
void convertInto (const juce::var& value, EffectValue, bool& field)  { field = jsonfields::toBool (value); }
void convertInto (const juce::var& value, EffectValue, float& field) { field = jsonfields::toFloat (value); }

void convertInto (const juce::var& value, EffectValue kind, int& field)
{
    const auto text = value.toString();
    int parsed = -1;

    switch (kind)
    {
        case EffectValue::reverbType:     parsed = parseReverbTypeName (text); break;
        case EffectValue::delayType:      parsed = parseDelayTypeName (text); break;
        case EffectValue::modulationType: parsed = parseModulationTypeName (text); break;
        case EffectValue::syncDivision:   parsed = parseSyncDivisionName (text); break;
        case EffectValue::flag:
        case EffectValue::level:          break;
    }

    // A negative result, or a kind without a name parser, leaves the field untouched.
    if (parsed >= 0)
        field = parsed;
}

juce::var toJson (bool field, EffectValue)  { return field; }
juce::var toJson (float field, EffectValue) { return (double) field; }

juce::var toJson (int field, EffectValue kind)
{
    switch (kind)
    {
        case EffectValue::reverbType:     return reverbTypeName (field);
        case EffectValue::delayType:      return delayTypeName (field);
        case EffectValue::modulationType: return modulationTypeName (field);
        case EffectValue::syncDivision:   return syncDivisionName (field);
        case EffectValue::flag:
        case EffectValue::level:          break;
    }

    return field;
}
} // namespace

void readMasterEffectSettings (const juce::DynamicObject& root, EffectSettings& settings)
{
    EffectSettings::visitFields ([&root, &settings] (const char* partKey, EffectValue kind, auto member)
    {
        // The temporary key string lives until the end of this statement, so its raw pointer stays
        // valid during the lookup.
        auto* value = jsonfields::find (root, masterKeyFor (partKey).toRawUTF8());

        if (value == nullptr)
            value = jsonfields::find (root, partKey);

        // The null test comes after the fallback: with "masterReverbMix" null and "reverbMix" 0.8,
        // the null was found first, so 0.8 is never looked at and the mix stays unchanged.
        if (value != nullptr && ! value->isVoid())
            convertInto (*value, kind, settings.*member);
    });
}

void writeMasterEffectSettings (const EffectSettings& settings, juce::DynamicObject& root)
{
    EffectSettings::visitFields ([&root, &settings] (const char* partKey, EffectValue kind, auto member)
    {
        root.setProperty (masterKeyFor (partKey), toJson (settings.*member, kind));
    });
}

void readPartEffectSettings (const juce::DynamicObject& object, EffectSettings& settings)
{
    EffectSettings::visitFields ([&object, &settings] (const char* key, EffectValue kind, auto member)
    {
        // Unlike in the master reader, a null isn't filtered out here but goes on to the
        // conversion.
        if (auto* value = jsonfields::find (object, key))
            convertInto (*value, kind, settings.*member);
    });
}

void writePartEffectSettings (const EffectSettings& settings, juce::DynamicObject& object)
{
    EffectSettings::visitFields ([&object, &settings] (const char* key, EffectValue kind, auto member)
    {
        object.setProperty (key, toJson (settings.*member, kind));
    });
}
