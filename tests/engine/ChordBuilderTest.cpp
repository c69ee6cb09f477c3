/*
 * Checks chords in two stages: the pitches that ChordBuilder::build picks from a part's scale,
 * voicing and range, and the timed notes that ChordBuilder::queue puts into a performance's
 * pendingNoteOns. The queue tests render nothing; they install a template, queue one chord and
 * read the pending notes back. Random draws are part of what is checked, because the performance's
 * single generator must advance by the same number of draws whether or not a chance succeeds.
 */
#include "engine/ChordBuilder.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvo::test;

namespace
{
// The index is the distance in semitones from the root. Entries that are not listed stay 0 through
// the value initialisation, which takes those notes out of the scale.
std::array<int, 12> scaleOf (std::initializer_list<int> pitchClasses)
{
    std::array<int, 12> rule {};

    for (auto pc : pitchClasses)
        rule[(size_t) pc] = 100;

    return rule;
}

std::vector<int> notesOf (const ChordBuilder::Notes& chord)
{
    return { chord.begin(), chord.end() };
}

struct QueuedChord
{
    std::vector<int64_t> starts, ends;
};

// Starts and ends are sorted separately, so the same index in both lists need not belong to the
// same note. Sorting makes the checks independent of the order in which the notes were queued.
QueuedChord queued (const GenerativePerformance& performance)
{
    QueuedChord chord;

    for (const auto& on : performance.pendingNoteOns)
    {
        chord.starts.push_back (on.onSample);
        chord.ends.push_back (on.offSample);
    }

    std::sort (chord.starts.begin(), chord.starts.end());
    std::sort (chord.ends.begin(), chord.ends.end());
    return chord;
}
} // namespace

TEST (ChordBuilder, BuildsVoicesAndFitsChordsFromThePartsScale)
{
    const auto major = GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Major);

    // A missing third is left out, while other missing notes fall back to a scale note. In the
    // sus4 case both upper notes fall back to 6, so the second goes an octave higher: 66, then 78.
    // Drop 2 lowers the second note from the top, 64 to 52; open also raises 67 to 79. The
    // thirteenth overshoots 72 by 9, but an octave lower it would fall 12 below 60, so it stays.
    const struct
    {
        const char* label;
        GenerativePart::ChordType type;
        GenerativePart::Voicing voicing;
        std::array<int, 12> scale;
        int root, low, high;
        std::vector<int> expected;
    } cases[] {
        { "triad", GenerativePart::Triad, GenerativePart::Close, major, 60, 0, 127, { 60, 64, 67 } },
        { "triad without thirds", GenerativePart::Triad, GenerativePart::Close, scaleOf ({ 0, 2, 5, 7, 9, 10 }), 60, 0, 127, { 60, 67 } },
        { "7th takes the major seventh", GenerativePart::Seventh, GenerativePart::Close, major, 60, 0, 127, { 60, 64, 67, 71 } },
        { "stacked 4ths fall back to 9", GenerativePart::Stacked4ths, GenerativePart::Close, scaleOf ({ 0, 5, 9 }), 60, 0, 127, { 60, 65, 69 } },
        { "sus4 stacks a repeated fallback", GenerativePart::Sus4, GenerativePart::Close, scaleOf ({ 0, 6 }), 60, 0, 127, { 60, 66, 78 } },
        { "power keeps its octave", GenerativePart::Power, GenerativePart::Close, scaleOf ({ 0 }), 60, 0, 127, { 60, 72 } },
        { "octave down ignores voicing", GenerativePart::RootOctaveDown, GenerativePart::Open, major, 60, 48, 72, { 48, 60 } },
        { "drop 2", GenerativePart::Triad, GenerativePart::Drop2, major, 60, 0, 127, { 52, 60, 67 } },
        { "drop 3", GenerativePart::Seventh, GenerativePart::Drop3, major, 60, 0, 127, { 52, 60, 67, 71 } },
        { "open", GenerativePart::Triad, GenerativePart::Open, major, 60, 0, 127, { 52, 60, 79 } },
        { "moved up into the range", GenerativePart::Triad, GenerativePart::Close, major, 48, 60, 72, { 60, 64, 67 } },
        { "wider than the range keeps the smallest overshoot", GenerativePart::Thirteenth, GenerativePart::Close, major, 60, 60, 72, { 60, 64, 67, 71, 74, 81 } },
    };

    for (const auto& c : cases)
    {
        auto part = makePart (1);
        part.chordType = c.type;
        part.voicing = c.voicing;
        part.scaleRule = c.scale;
        part.pitchRangeLow = c.low;
        part.pitchRangeHigh = c.high;
        EXPECT_EQ (notesOf (ChordBuilder::build (part, c.root, 0)), c.expected) << c.label;
    }
}

TEST (ChordBuilder, StrumsSpreadsAndBlocksWithTheirTimes)
{
    auto part = makePart (1);
    // Articulation 1 sounds 98% of a length: 48000 samples give 47040, so the strummed chord that
    // starts at 1000 ends at 48040. All strummed notes share that end, however late they start.
    part.articulation = 1.0f;
    part.chordArpeggiate = true;
    part.chordArpeggiateProbability = 1.0f;
    part.pitchRangeLow = 0;
    part.pitchRangeHigh = 127;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ part }));

    // Strum of three notes over 48000 samples: a quarter of the length from first to last start.
    ChordBuilder::queue (performance, 0, part, 60, 1000, 48000);
    auto chord = queued (performance);
    EXPECT_EQ (chord.starts, (std::vector<int64_t> { 1000, 7000, 13000 }));
    EXPECT_EQ (chord.ends, (std::vector<int64_t> { 48040, 48040, 48040 }));

    // Mute is settled while queueing, so the notes must not ask for another mute check when they
    // start.
    for (const auto& on : performance.pendingNoteOns)
    {
        EXPECT_FALSE (on.checkMute);
        EXPECT_EQ (on.velocity, -1);
        EXPECT_EQ (on.channel, 1);
    }

    // Spread of four notes (a 7th): 12000-sample segments, sometimes half a beat late.
    performance.pendingNoteOns.clear();
    // From here the changes go to the installed copy of the part, which is also the one passed to
    // queue; the local part keeps its strum and its triad.
    performance.liveTemplate.parts[0].arpStyle = GenerativePart::Spread;
    performance.liveTemplate.parts[0].chordType = GenerativePart::Seventh;
    bool sawLate = false, sawOnTime = false;

    // Lateness is drawn anew for each chord, so the chord is queued repeatedly until both outcomes
    // have had their chance. Half a beat is 12000 samples at 120 BPM and 48 kHz.
    for (int i = 0; i < 20; ++i)
    {
        performance.pendingNoteOns.clear();
        ChordBuilder::queue (performance, 0, performance.liveTemplate.parts[0], 60, 0, 48000);
        chord = queued (performance);
        ASSERT_EQ (chord.starts.size(), 4u);
        const auto offset = chord.starts[0];
        EXPECT_TRUE (offset == 0 || offset == 12000);
        (offset == 0 ? sawOnTime : sawLate) = true;
        EXPECT_EQ (chord.starts, (std::vector<int64_t> { offset, offset + 12000, offset + 24000, offset + 36000 }));
        // The first note sounds 98% of its own 12000-sample segment, 11760 samples, and not until
        // the end of the chord as in a strum.
        EXPECT_EQ (chord.ends[0], offset + 11760);
    }

    EXPECT_TRUE (sawLate && sawOnTime);
}

TEST (ChordBuilder, AnArpeggioChanceOfZeroStillDrawsOnce)
{
    auto part = makePart (1);
    part.chordArpeggiate = true;
    part.chordArpeggiateProbability = 0.0f;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ part }), 77);
    // A second generator with the same seed replays the expected draws. The seed moves once per
    // draw, so equal seeds afterwards prove that queue made three draws, including the one for a
    // chance of zero. Skipping that draw would shift every later random decision of the
    // performance.
    juce::Random reference (77);
    ChordBuilder::queue (performance, 0, part, 60, 0, 48000);

    reference.nextInt (3);
    reference.nextInt (2);
    reference.nextFloat();
    EXPECT_EQ (performance.random.getSeed(), reference.getSeed());

    for (const auto& on : performance.pendingNoteOns)
        EXPECT_EQ (on.onSample, 0);
}

TEST (ChordBuilder, MuteAndSoloAreFixedWhenTheChordIsQueued)
{
    // A solo on the part itself overrides its mute, and a solo elsewhere silences it. The second
    // part is installed so that it can carry that other solo.
    const struct { bool muted, soloed, otherSoloed, silent; } cases[] {
        { false, false, false, false },
        { true, false, false, true },
        { true, true, false, false },
        { false, false, true, true },
    };

    for (const auto& c : cases)
    {
        GenerativePerformance performance;
        install (performance, makeTemplate ({ makePart (1), makePart (2) }));
        performance.partMuted[0] = c.muted;
        performance.partSoloed[0] = c.soloed;
        performance.partSoloed[1] = c.otherSoloed;
        ChordBuilder::queue (performance, 0, performance.liveTemplate.parts[0], 60, 0, 1000);

        for (const auto& on : performance.pendingNoteOns)
            EXPECT_EQ (on.silent, c.silent);
    }
}

TEST (ChordBuilder, ChordNotesOutsideMidiAreFoldedBackByOctaves)
{
    // The range reaches up to 200, so it lets the octave above 124 through as 136. That is no MIDI
    // note and comes back down by 12 to 124, and the resulting duplicate is kept.
    auto part = makePart (1);
    part.chordType = GenerativePart::RootOctaveUp;
    part.pitchRangeLow = 120;
    part.pitchRangeHigh = 200;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ part }));
    ChordBuilder::queue (performance, 0, part, 124, 0, 1000);

    std::vector<int> notes;

    for (const auto& on : performance.pendingNoteOns)
        notes.push_back (on.note);

    std::sort (notes.begin(), notes.end());
    EXPECT_EQ (notes, (std::vector<int> { 124, 124 }));
}
