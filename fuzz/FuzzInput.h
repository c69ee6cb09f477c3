// Shared by the fuzz targets: the readers take files, so each input is written to a file first.
#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace orvo::fuzz
{
/** The folder of this process's input files below the temporary folder, removed when the run
    ends (a crash leaves it: libFuzzer keeps the crashing input itself). */
struct InputFolder
{
    InputFolder()  { folder.createDirectory(); }
    ~InputFolder() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("orvo-fuzz-" + juce::String ((int) ::getpid()));
};

/** Writes the input to a file in the folder of this process. */
inline juce::File writeInput (const uint8_t* data, size_t size, const char* extension)
{
    static const InputFolder inputs;

    const auto file = inputs.folder.getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}
} // namespace orvo::fuzz
