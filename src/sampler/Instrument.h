#pragma once

#include "sampler/Zone.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    A sampled instrument as the readers produce it and the sampler and the container writer
    consume it: a name, descriptive fields, an optional declared playable range and the zones
    in file order.

    Plain copyable data; copies share nothing.
*/
struct Instrument
{
    juce::String name { "Untitled" };
    juce::String about;
    int version = 0;
    int rangeLow = -1;
    int rangeHigh = -1;
    std::vector<Zone> zones;
};
