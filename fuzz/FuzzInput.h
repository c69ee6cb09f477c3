// Shared by the fuzz targets: the readers take files, so each input is written to a file first.
#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace orvo::fuzz
{
/** Writes the input to a file in a folder of this process below the temporary folder. */
inline juce::File writeInput (const uint8_t* data, size_t size, const char* extension)
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvo-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}
} // namespace orvo::fuzz
