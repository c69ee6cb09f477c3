#pragma once

#include <juce_core/juce_core.h>

/**
    The settings of one effects chain: reverb, delay and the modulation effect the file calls
    "chorus". Every part holds one for its own chain and the template holds one for the master chain.

    In a file the part keys are the field names; the master keys carry the prefix "master"
    ("masterReverbEnabled"). The master reader falls back to the part-style key at the top level,
    for files that describe a single part there; a JSON null under a master key hides that fallback
    and keeps the default.
*/
struct EffectSettings
{
    bool reverbEnabled = false;
    int reverbType = 0;
    float reverbRoomSize = 0.5f;
    float reverbDamping = 0.5f;
    float reverbMix = 0.3f;
    bool reverbDiffuseSharp = false;
    bool reverbBeforeDelay = false;
    bool delayEnabled = false;
    int delayType = 0;
    float delayTimeMs = 300.0f;
    float delayFeedback = 0.35f;
    float delayMix = 0.3f;
    bool delaySyncEnabled = false;
    int delaySyncDivision = 8;
    bool chorusEnabled = false;
    int chorusType = 0;
    float chorusRate = 1.0f;
    float chorusDepth = 0.25f;
    float chorusMix = 0.3f;
    bool chorusSyncEnabled = false;
    int chorusSyncDivision = 8;

    /** How a field's value is written in a file: the int fields are written as names. */
    enum class Kind
    {
        flag,
        level,
        reverbType,
        delayType,
        modulationType,
        syncDivision
    };

    /** Calls visit (key, kind, member) for every field, in declaration order, which is also the
        order of the keys in a file. */
    template <typename Visit>
    static void visitFields (Visit&& visit)
    {
        using E = EffectSettings;
        visit ("reverbEnabled", Kind::flag, &E::reverbEnabled);
        visit ("reverbType", Kind::reverbType, &E::reverbType);
        visit ("reverbRoomSize", Kind::level, &E::reverbRoomSize);
        visit ("reverbDamping", Kind::level, &E::reverbDamping);
        visit ("reverbMix", Kind::level, &E::reverbMix);
        visit ("reverbDiffuseSharp", Kind::flag, &E::reverbDiffuseSharp);
        visit ("reverbBeforeDelay", Kind::flag, &E::reverbBeforeDelay);
        visit ("delayEnabled", Kind::flag, &E::delayEnabled);
        visit ("delayType", Kind::delayType, &E::delayType);
        visit ("delayTimeMs", Kind::level, &E::delayTimeMs);
        visit ("delayFeedback", Kind::level, &E::delayFeedback);
        visit ("delayMix", Kind::level, &E::delayMix);
        visit ("delaySyncEnabled", Kind::flag, &E::delaySyncEnabled);
        visit ("delaySyncDivision", Kind::syncDivision, &E::delaySyncDivision);
        visit ("chorusEnabled", Kind::flag, &E::chorusEnabled);
        visit ("chorusType", Kind::modulationType, &E::chorusType);
        visit ("chorusRate", Kind::level, &E::chorusRate);
        visit ("chorusDepth", Kind::level, &E::chorusDepth);
        visit ("chorusMix", Kind::level, &E::chorusMix);
        visit ("chorusSyncEnabled", Kind::flag, &E::chorusSyncEnabled);
        visit ("chorusSyncDivision", Kind::syncDivision, &E::chorusSyncDivision);
    }
};

/** Reads the master settings from the template's root object. */
void readMasterEffectSettings (const juce::DynamicObject& root, EffectSettings& settings);

/** Adds the master keys to the root object, in their fixed order. */
void writeMasterEffectSettings (const EffectSettings& settings, juce::DynamicObject& root);

/** Reads a part object's effect keys; a null turns a switch off and a level to 0. */
void readPartEffectSettings (const juce::DynamicObject& object, EffectSettings& settings);

/** Adds the part keys to a part object, in their fixed order. */
void writePartEffectSettings (const EffectSettings& settings, juce::DynamicObject& object);
