// Fuzz target of the JSON instrument description loader.

#include "FuzzInput.h"
#include "sampler/InstrumentLoader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = orvo::fuzz::writeInput (data, size, ".json");

    juce::String error;
    juce::ignoreUnused (InstrumentLoader::loadFromJson (file, error));
    return 0;
}
