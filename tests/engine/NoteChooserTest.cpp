/*
 * Each test builds a part, installs it as a template in a GenerativePerformance and calls
 * NoteChooser::choose, with -1 standing for no reference or no excluded pitch. Some tests compare
 * an exact pitch and the state of the random generator afterwards; others draw many times and look
 * at which pitches turn up at all. Run state and pending notes are written straight into the
 * performance after install, because choose reads them from there.
 */
#include "engine/NoteChooser.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvo::test;

namespace
{
// With all three tables at 100 no pitch is favoured by a rule, so what a test sees comes from the
// range, the run state or the one weight it changes afterwards.
GenerativePart openPart (int low, int high)
{
    auto part = makePart (1);
    part.pitchRangeLow = low;
    part.pitchRangeHigh = high;
    part.scaleRule.fill (100);
    part.nextNoteRule.fill (100);
    part.harmonyRule.fill (100);
    return part;
}

// The draws share the performance's generator and so differ from call to call. A count of 0 in the
// set means never drawn, so the number of draws must be high enough for rare pitches to show up.
std::set<int> notesChosen (GenerativePerformance& performance, int part, int reference, int times = 300)
{
    std::set<int> notes;

    for (int i = 0; i < times; ++i)
        notes.insert (NoteChooser::choose (performance, part, 0, reference, -1));

    return notes;
}
} // namespace

TEST (NoteChooser, WalksTheWeightsWithOneDraw)
{
    // C major from 60 to 62: C weighs 100, C# is out, D weighs 55.
    auto part = makePart (1);
    part.pitchRangeLow = 60;
    part.pitchRangeHigh = 62;

    for (const auto seed : { 1, 2, 3, 4, 5, 6, 7, 8 })
    {
        GenerativePerformance performance;
        install (performance, makeTemplate ({ part }), seed);
        juce::Random reference (seed);
        // One draw is scaled to the total weight of 155 and walked through the pitches from low to
        // high: 0.5 gives 77.5 and lands on 60, while 0.7 gives 108.5, passes C's 100 and lands on
        // 62.
        const auto expected = 155.0 * reference.nextDouble() <= 100.0 ? 60 : 62;

        EXPECT_EQ (NoteChooser::choose (performance, 0, 0, -1, -1), expected);
        // Equal seeds mean choose advanced its generator exactly as far as the single nextDouble
        // above. An extra draw would shift every later choice made from the same seed.
        EXPECT_EQ (performance.random.getSeed(), reference.getSeed());
    }
}

TEST (NoteChooser, NoAdmissiblePitchGivesMinusOneWithoutADraw)
{
    // Each row leaves no candidate for its own reason: 61 is C#, 70 to 60 is empty, the single
    // pitch 60 is also the excluded one, and 200 to 300 lies above 127.
    const struct { const char* label; int low, high, excluded; } cases[] {
        { "out of scale", 61, 61, -1 },
        { "inverted range", 70, 60, -1 },
        { "only pitch excluded", 60, 60, 60 },
        { "range beyond MIDI", 200, 300, -1 },
    };

    for (const auto& c : cases)
    {
        auto part = makePart (1);
        part.pitchRangeLow = c.low;
        part.pitchRangeHigh = c.high;

        GenerativePerformance performance;
        install (performance, makeTemplate ({ part }), 5);
        EXPECT_EQ (NoteChooser::choose (performance, 0, 0, -1, c.excluded), -1) << c.label;
        EXPECT_EQ (performance.random.getSeed(), juce::Random (5).getSeed()) << c.label;
    }
}

TEST (NoteChooser, AFileRangeWiderThanMidiOnlyOffersMidiNotes)
{
    GenerativePerformance performance;
    // The width of this range, 4000000000, does not fit a 32-bit int, so the limits must be
    // clamped to 0..127 before any arithmetic on them or walk over them.
    install (performance, makeTemplate ({ openPart (-2000000000, 2000000000) }));

    for (auto note : notesChosen (performance, 0, -1))
    {
        EXPECT_GE (note, 0);
        EXPECT_LE (note, 127);
    }
}

TEST (NoteChooser, ARunStepsNearbyAndAvoidsItsUsedNotes)
{
    GenerativePerformance performance;
    install (performance, makeTemplate ({ openPart (50, 70), makePart (2) }));
    // A reference, so the run fields below and the look-ahead flag later change the state that
    // choose reads.
    auto& state = performance.partStates[0];
    state.hasPreviousNote = true;
    state.previousNote = 60;
    state.runNotesLeft = 3;
    state.runDirection = 1;
    state.runUsedNotes.add (61);

    // The bounds of 56 and 64 are four semitones either side of the previous 60, well inside the
    // part's own 50 to 70. Downward pitches are rare in an upward run, hence 2000 draws to be
    // practically sure of seeing 56.
    const auto notes = notesChosen (performance, 0, -1, 2000);
    EXPECT_EQ (*notes.begin(), 56);
    EXPECT_EQ (*notes.rbegin(), 64);
    EXPECT_EQ (notes.count (61), 0u);
    EXPECT_EQ (notes.count (60), 1u);

    // Downward steps keep 5% of their weight: they are chosen far less often than upward ones.
    int below = 0, above = 0;

    for (int i = 0; i < 4000; ++i)
    {
        // A repeat of 60 adds nothing to either counter, so only real steps are compared.
        const auto n = NoteChooser::choose (performance, 0, 0, -1, -1);
        (n < 60 ? below : above) += (n == 60 ? 0 : 1);
    }

    EXPECT_LT (below * 5, above);

    // While the part follows another, the run does not constrain it.
    auto& part = performance.liveTemplate.parts[0];
    // The switch, the watched part and the active state are set together; the run fields stay as
    // they were, so reaching 70 shows that the run is being ignored.
    part.lookAheadEnabled = true;
    part.lookAheadWatchPart = 1;
    state.lookAheadActive = true;
    EXPECT_EQ (*notesChosen (performance, 0, -1, 2000).rbegin(), 70);
}

TEST (NoteChooser, HarmonyWeighsAReferenceOrWhatOtherHarmonicPartsSound)
{
    auto chooser = openPart (60, 72);
    // The index is the distance in semitones above the other note, so this forbids 71 over 64, 69
    // over 62 and 72 over 65.
    chooser.harmonyRule[7] = 0; // a fifth above the other note is forbidden

    auto drums = makePart (3);
    drums.kind = GenerativePart::Drum;

    for (const auto drumsInformHarmony : { false, true })
    {
        GenerativePerformance performance;
        auto t = makeTemplate ({ chooser, makePart (2), drums });
        t.drumsInformHarmony = drumsInformHarmony;
        install (performance, t);

        // With a reference of E (64), every B is forbidden.
        EXPECT_EQ (notesChosen (performance, 0, 64).count (71), 0u);

        // Sounding notes: part 1 sounds D (62), so every A is forbidden; the chooser's own sounding
        // note never counts, and the drum's F (65) counts only when drums inform harmony.
        performance.pendingNoteOffs = { { 5000, 62, 2, 1, false, 0 }, { 5000, 64, 1, 0, false, 0 } };
        // The drum's note is only queued to start, while the other two are waiting for their
        // note-offs, so the test covers both queues.
        performance.pendingNoteOns = { { 0, 65, 3, 2, 5000, false, true, -1 } };
        const auto notes = notesChosen (performance, 0, -1, 1000);
        EXPECT_EQ (notes.count (69), 0u);
        // B would be missing if the chooser's own E (64) were counted, as 64 + 7 = 71.
        EXPECT_EQ (notes.count (71), 1u);
        EXPECT_EQ (notes.count (72), drumsInformHarmony ? 0u : 1u);
    }
}
