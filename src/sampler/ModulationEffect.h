#pragma once

#include <juce_core/juce_core.h>

/**
    The modulation effect of an effects chain (chorus, flanger, vibrato, tremolo).

    For now this holds the modulation kinds the template stores by name, with the older names that
    files may still carry; the effect itself grows here.
*/
class ModulationEffect
{
public:
    enum Type
    {
        Chorus = 0,
        Flanger,
        Vibrato,
        Tremolo
    };

    static constexpr int numTypes = 4;

    /** Written names of the modulation kinds, indexed by Type. */
    static constexpr const char* typeNames[numTypes] { "Chorus", "Flanger", "Vibrato", "Tremolo (Bowing)" };

    struct LegacyName
    {
        const char* name;
        int value;
    };

    /** Older modulation names still accepted when reading; never written. */
    static constexpr LegacyName legacyTypeNames[4] {
        { "Chorus (CE-1)", Chorus },
        { "Flanger (Electric Mistress)", Flanger },
        { "Chorus (Silver Cone Split)", Chorus },
        { "Flanger (Power Paramour)", Flanger }
    };

    /** The modulation kind a text names, ignoring case but not surrounding spaces; the current
        names are tried before the legacy ones. Returns -1 when nothing matches. */
    static int indexForName (const juce::String& name);
};
