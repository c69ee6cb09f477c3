// Counts heap allocations made while the engine renders. The global operators new and delete of
// this test executable are replaced by counting versions; they count only on a thread that has
// switched counting on, so other tests and threads are unaffected.
#include "engine/GenerativeEngine.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingAllocations = false;
std::atomic<long> allocationCount { 0 };

void* allocate (std::size_t size)
{
    if (countingAllocations)
        allocationCount.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

struct CountingScope
{
    CountingScope() { allocationCount = 0; countingAllocations = true; }
    ~CountingScope() { countingAllocations = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }

// The standard library asks for some buffers without exceptions (std::stable_sort does); they are
// freed by the delete above, so they must come from malloc too.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace orvo::test;

TEST (GenerativeEngineAllocation, WarmedUpRenderingAllocatesNothing)
{
    std::vector<GenerativePart> parts;

    for (int i = 0; i < 12; ++i)
    {
        auto part = makePart (i + 1);
        part.runProbability = 0.3f;
        part.microDelayMs = 5.0f;
        part.chordMode = i % 3 == 1;
        part.chordArpeggiate = i % 2 == 0;
        part.chordType = GenerativePart::Ninth;
        part.arpStyle = i % 4 == 1 ? GenerativePart::Spread : GenerativePart::Strum;
        part.lookAheadEnabled = i % 3 == 2;
        part.lookAheadWatchPart = i - 1;
        part.lookAheadSyncEnabled = i % 2 == 0;
        part.lookAheadProbability = 0.8f;
        part.pauseTargetPart = i == 5 ? 6 : -1;
        part.automation[AutomationPan].mode = AutomationLane::Loop;
        part.automation[AutomationPan].chance = 0.5f;
        part.automation[AutomationPan].points = { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
        parts.push_back (part);
    }

    auto drums = makePart (13);
    drums.kind = GenerativePart::Drum;

    for (int lane = 0; lane < 16; ++lane)
    {
        DrumLane d;
        d.key = 36 + lane;
        d.velocities.fill (90);
        d.ratchets.fill (2);
        d.probabilities.fill (70);
        drums.drumLanes.push_back (d);
    }

    parts.push_back (drums);

    auto theme = makePart (14);
    theme.kind = GenerativePart::MidiImport;
    parts.push_back (theme);

    auto t = makeTemplate (parts);
    t.keyScalePlan.keyScaleChanges = { { 1, 1.0, 0, GenerativeTemplate::Major }, { 3, 1.0, 9, GenerativeTemplate::Minor } };
    t.keyScalePlan.keyScaleScheduleEnabled = true;
    t.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleLoop;

    GenerativeEngine engine;
    install (engine, t);

    ParsedMidiImport notes;

    for (int i = 0; i < 64; ++i)
        notes.notes.push_back ({ i * 0.25, 0.2, 48 + i % 24, 90 });

    notes.lengthBeats = 16.0;
    engine.getMidiImports()[13] = notes;

    juce::MidiBuffer buffer;
    buffer.ensureSize (64 * 1024);

    // Warm up: the queues and spans reach their working size.
    for (int block = 0; block < 2000; ++block)
    {
        buffer.clear();
        engine.renderNextBlock (buffer, 512);
    }

    long allocations = 0;
    int events = 0;

    for (int block = 0; block < 20000; ++block)
    {
        buffer.clear();
        {
            CountingScope counting;
            engine.renderNextBlock (buffer, 512);
            allocations += allocationCount.load();
        }
        events += buffer.getNumEvents();
    }

    EXPECT_GT (events, 10000);
    EXPECT_EQ (allocations, 0);
}

TEST (GenerativeEngineAllocation, HeaviestDrumPartAllocatesNothingFromItsFirstBlock)
{
    // Every lane at ratchet 4 on a 1/32 grid at 300 BPM: about 20,000 two-second notes pending.
    auto drums = makePart (10);
    drums.kind = GenerativePart::Drum;
    drums.drumResolution = GenerativePart::Drum1_32;
    drums.drumSteps = 32;

    for (int lane = 0; lane < DrumLane::maxLanesPerPart; ++lane)
    {
        DrumLane d;
        d.key = 24 + lane;
        d.velocities.fill (100);
        d.ratchets.fill (4);
        drums.drumLanes.push_back (d);
    }

    auto t = makeTemplate ({ drums });
    t.tempoBpm = 300.0;

    GenerativeEngine engine;
    install (engine, t);

    juce::MidiBuffer buffer;
    buffer.ensureSize (256 * 1024);

    long allocations = 0;
    size_t mostPending = 0;
    int events = 0;

    for (int block = 0; block < 1000; ++block) // 10.7 seconds, five times the length of a drum note
    {
        buffer.clear();
        {
            CountingScope counting;
            engine.renderNextBlock (buffer, 512);
            allocations += allocationCount.load();
        }
        events += buffer.getNumEvents();
        mostPending = std::max (mostPending, engine.getPendingNoteOffs().size());
    }

    EXPECT_GT (mostPending, 20000u);
    EXPECT_GT (events, 150000);
    EXPECT_EQ (allocations, 0);
}

TEST (GenerativeEngineAllocation, DenseMidiImportPartThatPausesAnotherAllocatesNothing)
{
    // A theme of notes 1/64 beat apart at 240 BPM: 256 notes a second, each remembered as a pause
    // span, and a generative part it pauses, whose every note looks through those spans.
    auto theme = makePart (1);
    theme.kind = GenerativePart::MidiImport;
    theme.pauseTargetPart = 1;

    auto t = makeTemplate ({ theme, makePart (2) });
    t.tempoBpm = 240.0;

    GenerativeEngine engine;
    install (engine, t);

    ParsedMidiImport notes;

    for (int i = 0; i < 16 * 64; ++i)
        notes.notes.push_back ({ i / 64.0, 1.0 / 64.0, 48 + i % 24, 90 });

    notes.lengthBeats = 16.0;
    engine.getMidiImports()[0] = notes;

    juce::MidiBuffer buffer;
    buffer.ensureSize (256 * 1024);

    long allocations = 0;
    int events = 0;

    for (int block = 0; block < 20 * 48000 / 512; ++block)
    {
        buffer.clear();
        {
            CountingScope counting;
            engine.renderNextBlock (buffer, 512);
            allocations += allocationCount.load();
        }
        events += buffer.getNumEvents();
    }

    EXPECT_GE (events, 2 * 20 * 256);
    EXPECT_EQ (allocations, 0);
}
