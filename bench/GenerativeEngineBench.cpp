// Cost of one 512-sample block of the generative engine at 48 kHz. Each case reports
// "realtime_share": the time per block as a share of the block's own duration (10.667 ms).
#include "engine/GenerativeEngine.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace generative_engine_bench
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;
constexpr double blockSeconds = blockSize / sampleRate;

GenerativePart basePart (int channel)
{
    GenerativePart part;
    part.name = "Part " + juce::String (channel);
    part.midiChannel = juce::jmin (channel, 16);
    part.scaleRule = GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Major);
    part.nextNoteRule = { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 };
    part.harmonyRule = { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 };
    part.rhythmRule = { 0, 0, 0, 0, 30, 20, 60, 15, 60 };
    return part;
}

GenerativeTemplate busyGenerativeTemplate()
{
    GenerativeTemplate t;
    t.key = 0;
    t.tempoBpm = 140.0;

    for (int i = 0; i < 15; ++i)
    {
        auto part = basePart (i + 1);
        part.runProbability = 0.4f;
        part.microDelayMs = 4.0f;
        part.chordMode = i % 3 == 0;
        part.chordRate = 0.25f;
        part.chordType = GenerativePart::Ninth;
        part.chordArpeggiate = true;
        part.chordArpeggiateProbability = 0.7f;
        part.arpStyle = i % 2 == 0 ? GenerativePart::Spread : GenerativePart::Strum;
        part.lookAheadEnabled = i % 3 != 0;
        part.lookAheadWatchPart = i - 1;
        part.lookAheadSyncEnabled = i % 3 == 1;
        part.lookAheadMode = i % 2 == 0 ? GenerativePart::Unison : GenerativePart::Harmonize;
        part.lookAheadProbability = 0.9f;
        part.pauseTargetPart = i == 4 ? 5 : -1;
        t.parts.push_back (part);
    }

    return t;
}

GenerativeTemplate drumTemplate()
{
    GenerativeTemplate t;
    t.tempoBpm = 300.0;
    auto part = basePart (10);
    part.kind = GenerativePart::Drum;
    part.drumResolution = GenerativePart::Drum1_32;
    part.drumSteps = 32;

    for (int lane = 0; lane < 64; ++lane)
    {
        DrumLane d;
        d.key = 24 + lane;
        d.velocities.fill (100);
        d.ratchets.fill (4);
        part.drumLanes.push_back (d);
    }

    t.parts.push_back (part);
    return t;
}

GenerativeTemplate midiTemplate()
{
    GenerativeTemplate t;
    t.tempoBpm = 120.0;

    for (int i = 0; i < 8; ++i)
    {
        auto part = basePart (i + 1);
        part.kind = GenerativePart::MidiImport;
        part.midiSnapToScale = true;
        part.microDelayMs = 2.0f;
        t.parts.push_back (part);
    }

    return t;
}

ParsedMidiImport denseTheme()
{
    // Four voices of sixteenth notes over 32 beats.
    ParsedMidiImport theme;

    for (int step = 0; step < 128; ++step)
        for (int voice = 0; voice < 4; ++voice)
            theme.notes.push_back ({ step * 0.25, 0.25, 48 + voice * 7 + step % 12, (std::uint8_t) (60 + step % 60) });

    theme.lengthBeats = 32.0;
    return theme;
}

void renderBlocks (benchmark::State& state, GenerativeEngine& engine)
{
    juce::MidiBuffer buffer;
    buffer.ensureSize (256 * 1024);

    for (int i = 0; i < 2000; ++i)
    {
        buffer.clear();
        engine.renderNextBlock (buffer, blockSize);
    }

    for (auto _ : state)
    {
        buffer.clear();
        engine.renderNextBlock (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getNumEvents());
    }

    state.counters["realtime_share"] = benchmark::Counter (blockSeconds,
                                                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void prepare (GenerativeEngine& engine, GenerativeTemplate t)
{
    engine.setSampleRate (sampleRate);
    engine.installTemplate (std::move (t));
    engine.setRandomSeed (42);
}

void BM_GenerativeEngine_FifteenBusyParts (benchmark::State& state)
{
    GenerativeEngine engine;
    prepare (engine, busyGenerativeTemplate());
    renderBlocks (state, engine);
}

void BM_GenerativeEngine_DrumPart64LanesRatchet4 (benchmark::State& state)
{
    GenerativeEngine engine;
    prepare (engine, drumTemplate());
    renderBlocks (state, engine);
}

// CPU time of the calling thread, so that a block is not charged for the time other programs
// took the core from it.
double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// The heaviest drum load a part can carry: every lane at ratchet 4 on a 1/32 grid at 300 BPM keeps
// about 20,000 two-second notes queued. Blocks are timed one by one from the very first, so the
// counters show the median block and the slowest one (a block that grows a queue, say) as shares
// of a 512-sample block at 48 kHz.
void BM_GenerativeEngine_DrumWorstCaseBlocks (benchmark::State& state)
{
    constexpr int blocksPerRun = 4000; // about 43 seconds of music, so the queues fill completely

    std::vector<double> seconds;
    seconds.reserve ((size_t) blocksPerRun);
    juce::MidiBuffer buffer;
    buffer.ensureSize (256 * 1024);

    for (auto _ : state)
    {
        state.PauseTiming();
        GenerativeEngine engine;
        prepare (engine, drumTemplate());
        seconds.clear();
        state.ResumeTiming();

        for (int block = 0; block < blocksPerRun; ++block)
        {
            buffer.clear();
            const auto start = threadSeconds();
            engine.renderNextBlock (buffer, blockSize);
            seconds.push_back (threadSeconds() - start);
            benchmark::DoNotOptimize (buffer.getNumEvents());
        }
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters["median_share"] = seconds[seconds.size() / 2] / blockSeconds;
    state.counters["slowest_share"] = seconds.back() / blockSeconds;
}

void BM_GenerativeEngine_EightMidiImportParts (benchmark::State& state)
{
    GenerativeEngine engine;
    prepare (engine, midiTemplate());

    for (auto& theme : engine.getMidiImports())
        theme = denseTheme();

    renderBlocks (state, engine);
}

BENCHMARK (BM_GenerativeEngine_FifteenBusyParts);
BENCHMARK (BM_GenerativeEngine_DrumPart64LanesRatchet4);
BENCHMARK (BM_GenerativeEngine_EightMidiImportParts);
BENCHMARK (BM_GenerativeEngine_DrumWorstCaseBlocks)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace generative_engine_bench
