// Fuzz target of the SFZ importer.

#include "FuzzInput.h"
#include "sampler/SfzLoader.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = orvo::fuzz::writeInput (data, size, ".sfz");

    juce::String error;
    juce::ignoreUnused (SfzLoader::loadFromSfz (file, error));
    return 0;
}
