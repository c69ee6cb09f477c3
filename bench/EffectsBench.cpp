#include "sampler/EffectsChain.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace effects_bench
{

// The heaviest chain a part can ask for: Flanger, Tape delay and a frozen Cathedral reverb (four
// comb banks running) on a stereo block of 512 samples at 48 kHz. The "share of real time" counter
// is the processing time over the block's duration: 0.01 means the chain uses 1 % of one core.
static void effectsChainHeaviestStereoBlock (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    EffectsChain chain;
    chain.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    chain.setChorusParameters (true, ModulationEffect::Flanger, 0.5f, 0.7f, 0.5f);
    chain.setDelayParameters (true, EffectsChain::Tape, 375.0f, 0.45f, 0.3f);
    chain.setReverbParameters (true, ReverbEngine::Cathedral, 0.8f, 0.4f, 0.35f, false, false);
    chain.allocateLines (true, true);

    juce::AudioBuffer<float> source (2, blockSize), block (2, blockSize);
    juce::Random random (1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (c, i, random.nextFloat() - 0.5f);

    // Fill the reverb before freezing, so the frozen banks hold a real tail.
    for (int b = 0; b < 100; ++b)
    {
        block.makeCopyOf (source, true);
        chain.process (block);
    }

    chain.setReverbParameters (true, ReverbEngine::Cathedral, 0.8f, 0.4f, 0.35f, false, true);

    // Timed by hand as well, so the share is a plain ratio rather than a rate.
    double busySeconds = 0.0;

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        const auto started = std::chrono::steady_clock::now();
        chain.process (block);
        busySeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double blockSeconds = blockSize / sampleRate;
    state.counters["share of real time"] = busySeconds / ((double) state.iterations() * blockSeconds);
}

BENCHMARK (effectsChainHeaviestStereoBlock);
} // namespace effects_bench
