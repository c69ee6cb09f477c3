#include "model/EffectSettings.h"

#include "model/JsonFields.h"
#include "model/ModelNames.h"
#include "sampler/ModulationEffect.h"

namespace
{
enum class EffectValue
{
    flag,
    level,
    reverbType,
    delayType,
    modulationType,
    syncDivision
};

// The fields in their declaration order, which is also the order of the keys in the file.
template <typename Part, typename Visit>
void visitPartEffects (Part& p, Visit&& visit)
{
    visit ("reverbEnabled", EffectValue::flag, p.reverbEnabled);
    visit ("reverbType", EffectValue::reverbType, p.reverbType);
    visit ("reverbRoomSize", EffectValue::level, p.reverbRoomSize);
    visit ("reverbDamping", EffectValue::level, p.reverbDamping);
    visit ("reverbMix", EffectValue::level, p.reverbMix);
    visit ("reverbDiffuseSharp", EffectValue::flag, p.reverbDiffuseSharp);
    visit ("reverbBeforeDelay", EffectValue::flag, p.reverbBeforeDelay);
    visit ("delayEnabled", EffectValue::flag, p.delayEnabled);
    visit ("delayType", EffectValue::delayType, p.delayType);
    visit ("delayTimeMs", EffectValue::level, p.delayTimeMs);
    visit ("delayFeedback", EffectValue::level, p.delayFeedback);
    visit ("delayMix", EffectValue::level, p.delayMix);
    visit ("delaySyncEnabled", EffectValue::flag, p.delaySyncEnabled);
    visit ("delaySyncDivision", EffectValue::syncDivision, p.delaySyncDivision);
    visit ("chorusEnabled", EffectValue::flag, p.chorusEnabled);
    visit ("chorusType", EffectValue::modulationType, p.chorusType);
    visit ("chorusRate", EffectValue::level, p.chorusRate);
    visit ("chorusDepth", EffectValue::level, p.chorusDepth);
    visit ("chorusMix", EffectValue::level, p.chorusMix);
    visit ("chorusSyncEnabled", EffectValue::flag, p.chorusSyncEnabled);
    visit ("chorusSyncDivision", EffectValue::syncDivision, p.chorusSyncDivision);
}

// The master fields, paired with the part-style key each one falls back to.
template <typename Template, typename Visit>
void visitMasterEffects (Template& t, Visit&& visit)
{
    visit ("masterReverbEnabled", "reverbEnabled", EffectValue::flag, t.masterReverbEnabled);
    visit ("masterReverbType", "reverbType", EffectValue::reverbType, t.masterReverbType);
    visit ("masterReverbRoomSize", "reverbRoomSize", EffectValue::level, t.masterReverbRoomSize);
    visit ("masterReverbDamping", "reverbDamping", EffectValue::level, t.masterReverbDamping);
    visit ("masterReverbMix", "reverbMix", EffectValue::level, t.masterReverbMix);
    visit ("masterReverbDiffuseSharp", "reverbDiffuseSharp", EffectValue::flag, t.masterReverbDiffuseSharp);
    visit ("masterReverbBeforeDelay", "reverbBeforeDelay", EffectValue::flag, t.masterReverbBeforeDelay);
    visit ("masterDelayEnabled", "delayEnabled", EffectValue::flag, t.masterDelayEnabled);
    visit ("masterDelayType", "delayType", EffectValue::delayType, t.masterDelayType);
    visit ("masterDelayTimeMs", "delayTimeMs", EffectValue::level, t.masterDelayTimeMs);
    visit ("masterDelayFeedback", "delayFeedback", EffectValue::level, t.masterDelayFeedback);
    visit ("masterDelayMix", "delayMix", EffectValue::level, t.masterDelayMix);
    visit ("masterDelaySyncEnabled", "delaySyncEnabled", EffectValue::flag, t.masterDelaySyncEnabled);
    visit ("masterDelaySyncDivision", "delaySyncDivision", EffectValue::syncDivision, t.masterDelaySyncDivision);
    visit ("masterChorusEnabled", "chorusEnabled", EffectValue::flag, t.masterChorusEnabled);
    visit ("masterChorusType", "chorusType", EffectValue::modulationType, t.masterChorusType);
    visit ("masterChorusRate", "chorusRate", EffectValue::level, t.masterChorusRate);
    visit ("masterChorusDepth", "chorusDepth", EffectValue::level, t.masterChorusDepth);
    visit ("masterChorusMix", "chorusMix", EffectValue::level, t.masterChorusMix);
    visit ("masterChorusSyncEnabled", "chorusSyncEnabled", EffectValue::flag, t.masterChorusSyncEnabled);
    visit ("masterChorusSyncDivision", "chorusSyncDivision", EffectValue::syncDivision, t.masterChorusSyncDivision);
}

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
        case EffectValue::modulationType: parsed = ModulationEffect::indexForName (text); break;
        case EffectValue::syncDivision:   parsed = parseSyncDivisionName (text); break;
        case EffectValue::flag:
        case EffectValue::level:          break;
    }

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

void readMasterEffectSettings (const juce::DynamicObject& root, GenerativeTemplate& templ)
{
    visitMasterEffects (templ, [&root] (const char* masterKey, const char* partKey, EffectValue kind, auto& field)
    {
        auto* value = jsonfields::find (root, masterKey);

        if (value == nullptr)
            value = jsonfields::find (root, partKey);

        if (value != nullptr && ! value->isVoid())
            convertInto (*value, kind, field);
    });
}

void writeMasterEffectSettings (const GenerativeTemplate& templ, juce::DynamicObject& root)
{
    visitMasterEffects (templ, [&root] (const char* masterKey, const char*, EffectValue kind, const auto& field)
    {
        root.setProperty (masterKey, toJson (field, kind));
    });
}

void readPartEffectSettings (const juce::DynamicObject& object, GenerativePart& part)
{
    visitPartEffects (part, [&object] (const char* key, EffectValue kind, auto& field)
    {
        if (auto* value = jsonfields::find (object, key))
            convertInto (*value, kind, field);
    });
}

void writePartEffectSettings (const GenerativePart& part, juce::DynamicObject& object)
{
    visitPartEffects (part, [&object] (const char* key, EffectValue kind, const auto& field)
    {
        object.setProperty (key, toJson (field, kind));
    });
}

void resetPartEffectSettings (GenerativePart& part)
{
    const GenerativePart defaults;

    std::vector<juce::var> values;
    visitPartEffects (defaults, [&values] (const char*, EffectValue kind, const auto& field)
    {
        values.push_back (toJson (field, kind));
    });

    size_t index = 0;
    visitPartEffects (part, [&values, &index] (const char*, EffectValue kind, auto& field)
    {
        convertInto (values[index++], kind, field);
    });
}
