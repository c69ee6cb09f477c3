#include "StarterLibrary.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

// A fingerprint of what each starter template plays: the template loaded into an offline
// processor, the engine seeded, the transport started, and five minutes of output at 48 kHz in
// 512-sample blocks hashed sample by sample (FNV-1a over the bits of every float). The label is
// the hash. One seed reproduces a performance exactly, so a change that is meant to leave the
// sound alone (a restructuring, a faster kernel doing the same arithmetic) leaves every label as
// it was; run it before and after such a change and compare:
//
//   ./orvo bench PerformanceDigest
namespace performance_digest_bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double seconds = 300.0;

struct Fnv1a
{
    uint64_t hash = 14695981039346656037ull;

    void add (const float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));

            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
};

static void PerformanceDigest (benchmark::State& state)
{
    const orvo::bench::StarterLibrary starter;
    const auto number = (int) state.range (0);
    const auto seed = (int64_t) state.range (1);

    if (! juce::isPositiveAndBelow (number, starter.templates.size()))
    {
        state.SkipWithError (starter.templates.isEmpty() ? "the starter content is not built (target orvo_resources)"
                                                     : "no starter template of that number");
        return;
    }

    const auto file = starter.templates[number];

    for (auto _ : state)
    {
        auto processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        juce::String error;
        auto& live = processor->liveTemplate;

        if (! live.loadGenerativeTemplate (file, error, false) || ! live.getMissingInstrumentFiles().isEmpty())
        {
            state.SkipWithError ((error + live.getMissingInstrumentFiles().joinIntoString (", ")).toRawUTF8());
            return;
        }

        processor->generativeEngine.setRandomSeed (seed);
        processor->transport.requestStart();

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        Fnv1a digest;

        for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
        {
            midi.clear();
            processor->processBlock (block, midi);

            for (int channel = 0; channel < block.getNumChannels(); ++channel)
                digest.add (block.getReadPointer (channel), blockSize);
        }

        state.SetLabel (file.getFileNameWithoutExtension().toStdString() + " seed " + std::to_string (seed) + " "
                        + juce::String::toHexString ((juce::int64) digest.hash).paddedLeft ('0', 16).toStdString());
    }
}

BENCHMARK (PerformanceDigest)->ArgsProduct ({ benchmark::CreateDenseRange (0, 4, 1), { 1, 2, 3 } })
    ->Unit (benchmark::kSecond)
    ->Iterations (1);
} // namespace performance_digest_bench
