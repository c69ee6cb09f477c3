// Sample files written by the auto-mapper and loading tests: sines and silence as WAV through
// JUCE's own writer, the same through the sox command where it is installed, and files that no
// reader decodes.
#pragma once

#include "sampler/Instrument.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

/** The key range of each zone of a mapped instrument, in zone order. */
inline std::vector<std::pair<int, int>> keyRangesOf (const Instrument& instrument)
{
    std::vector<std::pair<int, int>> ranges;

    for (const auto& zone : instrument.zones)
        ranges.emplace_back (zone.loNote, zone.hiNote);

    return ranges;
}

/** Sample files as people have them that no reader of the sampler decodes. The format manager
    chooses a file's reader by its extension, so FLAC audio named ".wav" is not read either. */
enum class Undecodable
{
    Text,               // a text file named ".wav"
    HeaderOnly,         // a whole WAV header and not one frame
    TruncatedHeader,    // a WAV cut off inside its header
    FlacNamedWav,       // a FLAC file named ".wav"
    Empty               // no bytes at all
};

/** Every shape above with a name for the test's messages. */
inline const std::vector<std::pair<Undecodable, const char*>>& undecodableShapes()
{
    static const std::vector<std::pair<Undecodable, const char*>> shapes {
        { Undecodable::Text, "text" },
        { Undecodable::HeaderOnly, "header only" },
        { Undecodable::TruncatedHeader, "truncated header" },
        { Undecodable::FlacNamedWav, "FLAC named .wav" },
        { Undecodable::Empty, "empty" },
    };
    return shapes;
}

/** Writes a sample file of the given shape at file, replacing what was there. */
inline void writeUndecodableSample (const juce::File& file, Undecodable shape)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const auto writeWith = [&] (juce::AudioFormat& format, int frames)
    {
        juce::AudioBuffer<float> sine (1, juce::jmax (1, frames));

        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (0, i, 0.5f * (float) std::sin (0.05 * i));

        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));

        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (sine, 0, frames);
        }
    };

    switch (shape)
    {
        case Undecodable::Text:
            file.replaceWithText ("These are the notes for the C4 sample, not the sample.\n");
            break;

        case Undecodable::HeaderOnly:
        {
            juce::WavAudioFormat wav;
            writeWith (wav, 0);
            break;
        }

        case Undecodable::TruncatedHeader:
        {
            juce::WavAudioFormat wav;
            writeWith (wav, 4410);
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            file.replaceWithData (bytes.getData(), 30);
            break;
        }

        case Undecodable::FlacNamedWav:
        {
            juce::FlacAudioFormat flac;
            writeWith (flac, 4410);
            break;
        }

        case Undecodable::Empty:
            file.create();
            break;
    }
}
} // namespace orvo::test
