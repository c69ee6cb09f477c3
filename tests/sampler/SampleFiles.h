// Sample files written by the sampler tests: exact integer WAVs, and the other formats through JUCE.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace orvo::test
{
/** Interleaved-free sample frames: one vector of integer sample values per channel. */
using IntChannels = std::vector<std::vector<int>>;

/** The bytes of a PCM WAV file holding exactly these integer samples (8, 16 or 24 bits). */
juce::MemoryBlock pcmWavBytes (const IntChannels& channels, int bitsPerSample, double sampleRate = 44100.0);

/** The bytes of a 32-bit float WAV file. */
juce::MemoryBlock floatWavBytes (const std::vector<std::vector<float>>& channels, double sampleRate = 44100.0);

/** Writes a PCM WAV file and returns it. */
juce::File writePcmWav (const juce::File& file, const IntChannels& channels, int bitsPerSample, double sampleRate = 44100.0);

/** Writes a file through one of JUCE's formats ("aiff", "flac", "ogg", "wav") from float samples. */
juce::File writeWithFormat (const juce::File& file, const juce::String& format,
                            const std::vector<std::vector<float>>& channels, double sampleRate, int bitsPerSample);

/** A sine of the given frequency and amplitude, as 16-bit integer samples. */
std::vector<int> sine16 (double frequency, double sampleRate, int frames, double amplitude = 0.5);
} // namespace orvo::test
