#include "ThreadCpuTime.h"
#include "processor/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// How long the refresh ticks of the keyboard and of the range strip keep the audio callback's lock,
// with 15 parts and the selected one a MIDI part of 20,000 notes: the audio block waits at most
// that long for the lock. Each tick reads a few settings of the live template under the lock, as
// the two components do, and scans the imported notes for their lowest and highest pitch after
// it. For comparison, the same scan held inside the lock: what a tick would keep the block waiting
// for if it scanned there.
//
// Each of 3000 ticks is timed on its own, by wall time and by the thread's CPU time; the counters
// give the median and the slowest in microseconds (reading the thread's CPU clock costs about a
// microsecond of its own, which the CPU figures include). Run pinned to one core (taskset -c N).
namespace part_readout_lock_bench
{
constexpr int numParts = 15;
constexpr int numNotes = 20000;
constexpr int ticks = 3000;

using orvo::bench::threadCpuSeconds;

void installMidiPart (OrvoSamplerAudioProcessor& processor)
{
    GenerativeTemplate t;

    for (int i = 0; i < numParts; ++i)
    {
        auto part = orvo::test::partOnChannel ("Part " + juce::String (i + 1), i + 1);
        part.kind = i == 0 ? GenerativePart::MidiImport : GenerativePart::Generative;
        t.parts.push_back (part);
    }

    orvo::test::installTemplate (processor, t);

    auto& import = processor.generativeEngine.getMidiImports()[0];

    for (int n = 0; n < numNotes; ++n)
        import.notes.push_back ({ n * 0.25, 0.2, 36 + (n * 7) % 60, 100 });

    import.lengthBeats = numNotes * 0.25;
    processor.parameterMirror.selectGenerativePartAndLoad (0);
}

/** Times `held` (the section under the lock) and then `after` (the rest of the tick) for every
    tick, and reports the held section's median and slowest. */
template <typename Held, typename After>
void measureTicks (benchmark::State& state, Held&& held, After&& after)
{
    orvo::test::ProcessorHarness harness (false);
    installMidiPart (*harness);

    std::vector<double> wall, cpu, rest;
    wall.reserve (ticks);
    cpu.reserve (ticks);
    rest.reserve (ticks);

    for (auto _ : state)
    {
        for (int i = 0; i < ticks; ++i)
        {
            const auto cpuStart = threadCpuSeconds();
            const auto wallStart = std::chrono::steady_clock::now();
            held (*harness);
            const auto wallEnd = std::chrono::steady_clock::now();
            const auto cpuEnd = threadCpuSeconds();
            after (*harness);
            rest.push_back (threadCpuSeconds() - cpuEnd);

            wall.push_back (std::chrono::duration<double> (wallEnd - wallStart).count());
            cpu.push_back (cpuEnd - cpuStart);
        }
    }

    for (auto* times : { &wall, &cpu, &rest })
        std::sort (times->begin(), times->end());

    state.counters["held_wall_median_us"] = 1.0e6 * wall[wall.size() / 2];
    state.counters["held_wall_slowest_us"] = 1.0e6 * wall.back();
    state.counters["held_cpu_median_us"] = 1.0e6 * cpu[cpu.size() / 2];
    state.counters["held_cpu_slowest_us"] = 1.0e6 * cpu.back();
    state.counters["unlocked_cpu_median_us"] = 1.0e6 * rest[rest.size() / 2];
}

/** The lowest and highest pitch of the selected part's notes, read without the lock. */
void scanSelectedImport (OrvoSamplerAudioProcessor& processor)
{
    benchmark::DoNotOptimize (pitchSpanOf (processor.templateEdits.getMidiImports()[0]));
}

/** A tick that reads under the lock what readPart takes of every part, the key and the selected
    part's kind and octave shift, and scans the selected part's notes after it. */
template <typename Reading, typename ReadPart>
void tickReadingParts (benchmark::State& state, ReadPart&& readPart)
{
    std::vector<Reading> readings;
    readings.reserve (numParts);

    measureTicks (state, [&] (OrvoSamplerAudioProcessor& processor)
    {
        readings.clear();
        processor.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
        {
            for (const auto& part : live.parts)
                readings.push_back (readPart (part));

            benchmark::DoNotOptimize (live.key + live.parts[0].midiOctaveShift + (int) live.parts[0].kind);
        });
    }, scanSelectedImport);
}

// The keyboard reads every part's channel.
void keyboardTick (benchmark::State& state)
{
    tickReadingParts<int> (state, [] (const GenerativePart& part) { return part.midiChannel; });
}

// The range strip reads every part's kind, range, octave shift, channel and level.
void rangeStripTick (benchmark::State& state)
{
    struct Reading
    {
        GenerativePart::PartKind kind;
        int low, high, octaveShift, channel;
        float gainDb;
    };

    tickReadingParts<Reading> (state, [] (const GenerativePart& part)
    {
        return Reading { part.kind, part.pitchRangeLow, part.pitchRangeHigh, part.midiOctaveShift, part.midiChannel, part.gainDb };
    });
}

// The scan of the 20,000 notes held inside the lock.
void scanInsideLock (benchmark::State& state)
{
    measureTicks (state, [] (OrvoSamplerAudioProcessor& processor)
    {
        processor.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
        {
            benchmark::DoNotOptimize (live.key);
            scanSelectedImport (processor);
        });
    }, [] (OrvoSamplerAudioProcessor&) {});
}

BENCHMARK (keyboardTick)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (rangeStripTick)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (scanInsideLock)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace part_readout_lock_bench
