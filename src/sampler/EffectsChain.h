#pragma once

#include <juce_core/juce_core.h>

/**
    One channel's modulation, delay and reverb.

    For now this holds the delay kinds and the tempo-sync divisions the template stores by name;
    the chain itself grows here.
*/
class EffectsChain
{
public:
    enum DelayType
    {
        Analog = 0,
        Digital,
        Tape
    };

    static constexpr int numDelayTypes = 3;
    static constexpr int numSyncDivisions = 13;

    /** Written names of the delay kinds, indexed by DelayType. */
    static constexpr const char* delayTypeNames[numDelayTypes] { "Analog", "Digital", "Tape" };

    /** Written names of the tempo-sync divisions; "T" is a triplet, "." a dotted value. */
    static constexpr const char* syncDivisionNames[numSyncDivisions] {
        "1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8", "1/4T", "1/8.", "1/4", "1/2T", "1/4.", "1/2", "1/1"
    };

    /** Length in beats of each tempo-sync division, parallel to syncDivisionNames. */
    static constexpr float syncDivisionBeats[numSyncDivisions] {
        0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 4.0f
    };
};
