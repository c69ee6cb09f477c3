// Sample files written by the auto-mapper and loading tests: sines and silence as WAV through
// JUCE's own writer, and the same through the sox command where it is installed.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace orvo::test
{
/** Writes a sine (or silence for frequency 0) of the given length as an integer PCM WAV file. */
inline void writeSineWav (const juce::File& file, double frequency, double sampleRate = 44100.0,
                          double seconds = 0.5, int channels = 1, int bitsPerSample = 16, float amplitude = 0.5f)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const int frames = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, juce::jmax (1, frames));
    buffer.clear();

    for (int i = 0; i < frames; ++i)
    {
        const auto value = frequency > 0.0 ? amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)
                                           : 0.0f;
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, value);
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                          bitsPerSample, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
}

/** True when the sox command can be started. */
inline bool soxIsInstalled()
{
    juce::ChildProcess probe;
    return probe.start (juce::StringArray { "sox", "--version" }) && probe.waitForProcessToFinish (10000)
           && probe.getExitCode() == 0;
}

/** Lets sox write a sine in the format its extension names; true when it did. */
inline bool soxSine (const juce::File& file, double frequency, int sampleRate, double seconds = 0.5, int bits = 16)
{
    file.getParentDirectory().createDirectory();
    juce::ChildProcess sox;
    const juce::StringArray args { "sox", "-n", "-r", juce::String (sampleRate), "-b", juce::String (bits),
                                   file.getFullPathName(), "synth", juce::String (seconds), "sine",
                                   juce::String (frequency), "vol", "0.5" };
    return sox.start (args) && sox.waitForProcessToFinish (30000) && sox.getExitCode() == 0 && file.existsAsFile();
}

/** An audio format manager with the basic formats, as the sampler engine has. */
inline std::unique_ptr<juce::AudioFormatManager> basicFormats()
{
    auto formats = std::make_unique<juce::AudioFormatManager>();
    formats->registerBasicFormats();
    return formats;
}
} // namespace orvo::test
