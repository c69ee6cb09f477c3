#include "ResidentMemory.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerVoice.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>

// The sampler engine at the size of a full template: 15 parts, each with an instrument of
// several velocity layers, 48 voices sounding and every part's modulation, delay and reverb on,
// rendered at 48 kHz in blocks of 512 samples. It reports the cost as a share of real time, the
// memory of the engine itself and the memory the loaded instruments take per minute of stereo audio.
namespace sampler_engine_bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numParts = 15;
constexpr int roots[] { 48, 60, 72, 84 };
constexpr int numLayers = 3;
constexpr double sampleSeconds = 2.0;

/** Writes a stereo 16-bit 48 kHz WAV of a slightly detuned pair of sines. */
void writeSample (const juce::File& file, double frequency, float level)
{
    const int frames = (int) (sampleSeconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        buffer.setSample (0, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * t));
        buffer.setSample (1, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * 1.003 * t));
    }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer != nullptr)
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
}

/** Writes one instrument per part: four key splits of three velocity layers, looped so that a
    held note keeps sounding. The parts use their own sample files, as separate instruments do. */
juce::File writeInstrument (const juce::File& folder, int part)
{
    juce::Array<juce::var> zones;

    for (int r = 0; r < (int) std::size (roots); ++r)
    {
        for (int layer = 0; layer < numLayers; ++layer)
        {
            const auto name = "p" + juce::String (part) + "_" + juce::String (roots[r]) + "_v" + juce::String (layer) + ".wav";
            const double frequency = 440.0 * std::pow (2.0, (roots[r] - 69) / 12.0);
            writeSample (folder.getChildFile (name), frequency, 0.2f + 0.1f * (float) layer);

            auto zone = std::make_unique<juce::DynamicObject>();
            zone->setProperty ("file", name);
            zone->setProperty ("rootNote", roots[r]);
            zone->setProperty ("loNote", r == 0 ? 0 : roots[r] - 6);
            zone->setProperty ("hiNote", r == (int) std::size (roots) - 1 ? 127 : roots[r] + 5);
            zone->setProperty ("loVelocity", layer == 0 ? 0 : layer * 127 / numLayers + 1);
            zone->setProperty ("hiVelocity", (layer + 1) * 127 / numLayers);

            auto loop = std::make_unique<juce::DynamicObject>();
            loop->setProperty ("enabled", true);
            loop->setProperty ("start", (int) (0.5 * sampleRate));
            loop->setProperty ("end", (int) (1.9 * sampleRate));
            zone->setProperty ("loop", juce::var (loop.release()));
            zones.add (juce::var (zone.release()));
        }
    }

    auto top = std::make_unique<juce::DynamicObject>();
    top->setProperty ("name", "Part " + juce::String (part));
    top->setProperty ("zones", zones);

    auto file = folder.getChildFile ("part" + juce::String (part) + ".json");
    file.replaceWithText (juce::JSON::toString (juce::var (top.release())));
    return file;
}

void setUpChains (SamplerEngine& engine)
{
    engine.synth.setCurrentPlaybackSampleRate (sampleRate);
    engine.resetEffectsChainsState ({ sampleRate, (juce::uint32) blockSize, 2 });
    engine.synth.prepareChannelBuffers (2, blockSize);

    for (int channel = 1; channel <= 16; ++channel)
    {
        auto& chain = engine.getChannelEffects (channel);
        chain.setChorusParameters (true, ModulationEffect::Chorus, 0.8f, 0.4f, 0.3f);
        chain.setDelayParameters (true, EffectsChain::Analog, 375.0f, 0.4f, 0.25f);
        chain.setReverbParameters (true, ReverbEngine::Hall, 0.7f, 0.4f, 0.3f, false, false);
    }
}

int soundingVoices (SamplerEngine& engine)
{
    int count = 0;

    for (int i = 0; i < engine.synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SamplerVoice*> (engine.synth.getVoice (i)); voice != nullptr && voice->sound != nullptr)
            ++count;

    return count;
}

static void BM_SamplerEngineFifteenParts (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvo-sampler-engine-bench", {}, false);
    folder.createDirectory();

    std::vector<juce::File> instruments;

    for (int part = 1; part <= numParts; ++part)
        instruments.push_back (writeInstrument (folder, part));

    // Each reading is taken with freed memory handed back first: the fixtures' buffers, freed by
    // now but still resident, would otherwise take the instruments in and hide them. The
    // instruments are counted from the engine set up; the engine's own memory (its voices and
    // effects chains) is counted apart.
    using orvo::bench::ResidentMemory;
    ResidentMemory::settle();
    const auto before = ResidentMemory::read();
    auto engine = std::make_unique<SamplerEngine>();
    setUpChains (*engine);
    ResidentMemory::settle();
    const auto ready = ResidentMemory::read();

    for (int part = 1; part <= numParts; ++part)
    {
        juce::String error;

        if (! engine->loadInstrumentForChannel (part, instruments[(size_t) part - 1], error))
        {
            state.SkipWithError (error.toRawUTF8());
            folder.deleteRecursively();
            return;
        }
    }

    const auto afterLoading = ResidentMemory::read();

    // Loaded audio in minutes of stereo, counted from the sounds themselves.
    double loadedMinutes = 0.0;
    int64_t packedBytes = 0;

    for (int i = 0; i < engine->synth.getNumSounds(); ++i)
    {
        if (auto* sound = dynamic_cast<SamplerSound*> (engine->synth.getSound (i).get()))
        {
            loadedMinutes += sound->numFrames / sound->sourceSampleRate / 60.0 * sound->numChannels / 2.0;
            packedBytes += (int64_t) sound->numFrames * sound->numChannels * (sound->is24Bit ? 3 : 2);
        }
    }

    // 48 notes: three per part across the key splits, one more on the first three parts, all in
    // the loudest layer.
    juce::MidiBuffer notes;

    for (int part = 1; part <= numParts; ++part)
        for (int note : { 48, 60, 72 })
            notes.addEvent (juce::MidiMessage::noteOn (part, note + part % 5, 1.0f), 0);

    for (int part = 1; part <= 3; ++part)
        notes.addEvent (juce::MidiMessage::noteOn (part, 84, 1.0f), 0);

    juce::AudioBuffer<float> output (2, blockSize);
    output.clear();
    engine->renderNextBlock (output, notes, 0, blockSize, nullptr);
    const int voices = soundingVoices (*engine);

    const juce::MidiBuffer none;
    double renderSeconds = 0.0;
    int64_t blocks = 0;

    for (auto _ : state)
    {
        output.clear();
        const auto start = std::chrono::steady_clock::now();
        engine->renderNextBlock (output, none, 0, blockSize, nullptr);
        renderSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        ++blocks;
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    const double realTimeSeconds = (double) blocks * blockSize / sampleRate;
    const auto peakAtEnd = ResidentMemory::read().peak;
    ResidentMemory::settle();
    const auto atEnd = ResidentMemory::read();
    constexpr double megabyte = orvo::bench::mebibyte;

    state.counters["voices"] = voices;
    state.counters["realtime_percent"] = realTimeSeconds > 0.0 ? 100.0 * renderSeconds / realTimeSeconds : 0.0;
    state.counters["loaded_stereo_minutes"] = loadedMinutes;
    state.counters["packed_MB_per_minute"] = packedBytes / megabyte / loadedMinutes;
    state.counters["engine_MB"] = (double) (ready.resident - before.resident) / megabyte;
    state.counters["rss_MB_per_minute"] = (double) (atEnd.resident - ready.resident) / megabyte / loadedMinutes;
    state.counters["peak_MB_per_minute"] = (double) (juce::jmax (afterLoading.peak, peakAtEnd) - ready.resident) / megabyte / loadedMinutes;

    engine.reset();
    folder.deleteRecursively();
}

BENCHMARK (BM_SamplerEngineFifteenParts)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
} // namespace sampler_engine_bench
