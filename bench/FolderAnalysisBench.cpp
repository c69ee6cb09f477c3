// Folder import costs: analysing a folder of samples (name reading and pitch detection), and the
// decoding throughput of the sample formats on one and on four threads, as a sound preparation
// spreads it.
#include "sampler/AutoMapper.h"
#include "sampler/SamplerSound.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace folder_analysis_bench
{
// The folders sit under the system's temporary directory and nothing here deletes them, so later
// runs find the files of earlier ones.
juce::File benchFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("orvo-folder-bench").getChildFile (name);
    folder.createDirectory();
    return folder;
}

// Returns true when the file exists afterwards as far as this code checks: an existing file is
// accepted by its presence alone. After changing a tone's pitch, length or format settings, delete
// the bench folder or the old audio is measured.
bool writeSine (juce::AudioFormat& format, const juce::File& file, double frequency, double sampleRate,
                double seconds, int channels, int bits, int quality = 0)
{
    if (file.existsAsFile())
        return true;

    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (channels, frames);

    // Channel c runs 7 * c samples ahead, so the two sides of a stereo file are not identical. The
    // peak is 0.5, well below clipping.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (i + c * 7) / sampleRate));

    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels,
                                                                             bits, {}, quality));
    if (writer == nullptr)
        return false;

    // A writer that was created owns the stream and deletes it, so the unique_ptr must let go.
    // This has to follow the null check: on failure the stream is still ours to free.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

// 100 one-second mono samples, named by note, as a typical multi-sampled instrument folder.
juce::File hundredSampleFolder()
{
    // The static initialiser runs the lambda once per process; later calls return the same folder.
    static const juce::File folder = []
    {
        auto f = benchFolder ("hundred");
        juce::WavAudioFormat wav;

        for (int i = 0; i < 100; ++i)
        {
            // Notes run from 28 to 99 for i = 0 to 71, then start again at 28 with the next "_v"
            // number. So i = 0 gives Piano_E1_v1.wav and i = 72 gives Piano_E1_v2.wav, which keeps
            // all 100 names distinct.
            const int note = 28 + i % 72;
            const auto name = "Piano_" + juce::MidiMessage::getMidiNoteName (note, true, true, 4) + "_v" + juce::String (i / 72 + 1) + ".wav";
            writeSine (wav, f.getChildFile (name), 440.0 * std::pow (2.0, (note - 69) / 12.0), 44100.0, 1.0, 1, 16);
        }

        return f;
    }();
    return folder;
}

void BM_AnalyseFolderOfHundredSamples (benchmark::State& state)
{
    // Fetched before the timed loop, so writing the files is not measured.
    const auto folder = hundredSampleFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        juce::String error;
        auto results = AutoMapper::analyseFolder (folder, formats, AutoMapper::CheckAgainstAudio, error);
        benchmark::DoNotOptimize (results.data());

        if (results.size() != 100)
            state.SkipWithError ("the folder did not analyse to 100 results");
    }

    state.SetItemsProcessed (state.iterations() * 100);
}
BENCHMARK (BM_AnalyseFolderOfHundredSamples)->Unit (benchmark::kMillisecond);

// The values index the name, extension and label arrays and are passed as benchmark arguments, so
// keep the order the same in all of them.
enum Format { Wav16, Wav24, Flac, Ogg };

// Eight stereo files of four seconds at 48 kHz per format.
std::vector<Zone> zonesFor (Format format)
{
    // Filled on a format's first use, so its one-thread and four-thread runs decode the same
    // files. There is no lock: call zonesFor before starting workers.
    static std::map<int, std::vector<Zone>> cache;
    auto& zones = cache[format];

    if (! zones.empty())
        return zones;

    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const char* names[] { "wav16", "wav24", "flac", "ogg" };
    const char* extensions[] { ".wav", ".wav", ".flac", ".ogg" };
    auto folder = benchFolder (names[format]);

    for (int i = 0; i < 8; ++i)
    {
        const auto file = folder.getChildFile ("tone" + juce::String (i) + extensions[format]);
        const double frequency = 110.0 * (i + 1);
        bool written = false;

        switch (format)
        {
            case Wav16: written = writeSine (wav, file, frequency, 48000.0, 4.0, 2, 16); break;
            case Wav24: written = writeSine (wav, file, frequency, 48000.0, 4.0, 2, 24); break;
            case Flac:  written = writeSine (flac, file, frequency, 48000.0, 4.0, 2, 16); break;
            case Ogg:   written = writeSine (ogg, file, frequency, 48000.0, 4.0, 2, 16, 5); break;
        }

        // A file that could not be written is left out, so the list can be short or even empty.
        if (written)
        {
            Zone zone;
            zone.sampleFile = file;
            zones.push_back (zone);
        }
    }

    return zones;
}

// Bytes are counted as the decoded float audio (frames x channels x 4), so the formats compare
// by how much sound they deliver per second, not by their file sizes.
void BM_DecodeSamples (benchmark::State& state)
{
    const auto format = (Format) state.range (0);
    const int threads = (int) state.range (1);
    const auto zones = zonesFor (format);

    if (zones.empty())
    {
        state.SkipWithError ("no files of this format could be written");
        return;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    int64_t decodedBytes = 0;

    for (auto _ : state)
    {
        // Workers draw indices from this shared counter, so each zone is decoded once per
        // iteration. With 8 zones and 4 threads it ends at 12, because every worker draws one
        // index past the end before stopping.
        std::atomic<size_t> next { 0 };
        std::atomic<int64_t> bytes { 0 };

        const auto work = [&]
        {
            for (size_t i = next++; i < zones.size(); i = next++)
            {
                SamplerSound sound (zones[i], formats, 1);
                bytes += (int64_t) sound.numFrames * sound.numChannels * (int64_t) sizeof (float);
            }
        };

        std::vector<std::thread> extra;

        // Starts at 1 because the calling thread is a worker too; with one thread no extra is
        // created.
        for (int t = 1; t < threads; ++t)
            extra.emplace_back (work);

        work();

        // The workers hold references to this iteration's locals, and the byte total is complete
        // only after the joins.
        for (auto& thread : extra)
            thread.join();

        decodedBytes += bytes.load();
    }

    state.SetBytesProcessed (decodedBytes);
    state.SetLabel (juce::StringArray { "WAV 16", "WAV 24", "FLAC", "Ogg" }[format].toStdString());
}
// Real time is used because the default CPU time covers only the main thread and would miss the
// decoding done by the extra ones.
BENCHMARK (BM_DecodeSamples)
    ->ArgNames ({ "format", "threads" })
    ->ArgsProduct ({ { Wav16, Wav24, Flac, Ogg }, { 1, 4 } })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
} // namespace folder_analysis_bench
