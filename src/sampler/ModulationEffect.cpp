#include "sampler/ModulationEffect.h"

int ModulationEffect::indexForName (const juce::String& name)
{
    for (int i = 0; i < numTypes; ++i)
        if (name.equalsIgnoreCase (typeNames[i]))
            return i;

    for (const auto& legacy : legacyTypeNames)
        if (name.equalsIgnoreCase (legacy.name))
            return legacy.value;

    return -1;
}
