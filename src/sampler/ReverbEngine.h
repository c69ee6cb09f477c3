#pragma once

#include <juce_core/juce_core.h>

/**
    The reverb of an effects chain.

    For now this holds the reverb kinds the template stores by name; the engine itself grows here.
*/
class ReverbEngine
{
public:
    enum Type
    {
        Room = 0,
        Hall,
        Cathedral
    };

    static constexpr int numTypes = 3;

    /** Written names of the reverb kinds, indexed by Type. */
    static constexpr const char* typeNames[numTypes] { "Room", "Hall", "Cathedral" };
};
