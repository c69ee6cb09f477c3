/*
 * Checks how parts that watch another part take their notes from it. LookAheadLinks::cascade hands
 * one decision of a leader, given as start, length and note or -1 for a rest, to its synced
 * followers, which queue a note or rest, move their nextDecisionSample and pass the result on to
 * their own followers. The first tests call the helpers on a performance and read its pending
 * lists and part states. The last two render a whole engine, because parts that wait for each
 * other show their effect only over many blocks.
 */
#include "engine/LookAheadLinks.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// The channel counts from 1 but watched is an index from 0, so follower (2, 0, ...) is the second
// part following the first. A probability of 1 leaves nothing to chance about taking the link.
GenerativePart follower (int channel, int watched, GenerativePart::LookAheadMode mode, bool synced = true)
{
    auto part = makePart (channel);
    part.lookAheadEnabled = true;
    part.lookAheadWatchPart = watched;
    part.lookAheadSyncEnabled = synced;
    part.lookAheadMode = mode;
    part.lookAheadProbability = 1.0f;
    return part;
}
} // namespace

TEST (LookAheadLinks, LinkedPartsDecideFourMeasuresAhead)
{
    auto drums = makePart (1);
    drums.kind = GenerativePart::Drum;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1), follower (2, 0, GenerativePart::Unison), makePart (3),
                                          drums, follower (5, 3, GenerativePart::Unison) }));

    // 384000 samples are four measures of 96000. A watched part decides as far ahead as its
    // watcher, so both ends of a link get the same horizon.
    EXPECT_EQ (performance.lookaheadHorizonSamples (0), 384000) << "watched";
    EXPECT_EQ (performance.lookaheadHorizonSamples (1), 384000) << "watching";
    EXPECT_EQ (performance.lookaheadHorizonSamples (2), 0) << "no link";
    EXPECT_EQ (performance.lookaheadHorizonSamples (3), 0) << "watched only through an invalid watch";
    EXPECT_EQ (performance.lookaheadHorizonSamples (4), 0) << "watching a drum part that informs no harmony";
}

TEST (LookAheadLinks, AFollowerDrawsOncePerStretch)
{
    auto f = follower (2, 0, GenerativePart::Unison);
    f.lookAheadMeasures = 2.0f;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1), f }), 3);
    // Starts from the performance's seed, so equal seeds later show that both generators have
    // drawn the same amount.
    juce::Random reference (3);

    // A stretch is two measures, 192000 samples: 400000 lies in the third one, which ends at 3 *
    // 192000 = 576000.
    LookAheadLinks::cascade (performance, 0, 400000, 1000, -1);
    reference.nextDouble();
    EXPECT_EQ (performance.partStates[1].lookAheadWindowEnd, 576000);
    EXPECT_EQ (performance.random.getSeed(), reference.getSeed());

    LookAheadLinks::cascade (performance, 0, 575999, 1000, -1);
    EXPECT_EQ (performance.random.getSeed(), reference.getSeed()) << "no new chance inside the stretch";
    EXPECT_EQ (performance.partStates[1].nextDecisionSample, 576999) << "a resting leader makes the follower rest with it";
    EXPECT_TRUE (performance.pendingNoteOns.empty());
}

TEST (LookAheadLinks, AUnisonFollowerStaysInItsRange)
{
    auto f = follower (2, 0, GenerativePart::Unison);
    f.pitchRangeLow = 60;
    f.pitchRangeHigh = 64;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1), f }));
    // 70 has no octave inside 60 to 64, since 58 is already below it, so the follower takes 64,
    // the nearest note it has.
    LookAheadLinks::cascade (performance, 0, 1000, 24000, 70);

    ASSERT_EQ (performance.pendingNoteOns.size(), 1u);
    const auto& on = performance.pendingNoteOns[0];
    EXPECT_EQ (on.note, 64);
    EXPECT_EQ (on.channel, 2);
    EXPECT_EQ (on.onSample, 1000);
    EXPECT_EQ (on.offSample, 1000 + 7200); // articulation 0 sounds 30% of the slot
    EXPECT_GE (on.velocity, 60);
    EXPECT_LE (on.velocity, 99);
    EXPECT_EQ (performance.partStates[1].previousNote, 64);
}

TEST (LookAheadLinks, AFollowerWithoutAnAllowedNoteRestsAndSoDoItsFollowers)
{
    auto harmonizer = follower (2, 0, GenerativePart::Harmonize);
    // A rule of zeros leaves no candidate, so the part rests for the leader's slot, until 5000 +
    // 12000 = 17000, and the part watching it does the same.
    harmonizer.harmonyRule.fill (0);

    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1), harmonizer, follower (3, 1, GenerativePart::Unison) }));
    LookAheadLinks::cascade (performance, 0, 5000, 12000, 60);

    EXPECT_TRUE (performance.pendingNoteOns.empty());
    EXPECT_EQ (performance.partStates[1].nextDecisionSample, 17000);
    EXPECT_EQ (performance.partStates[2].nextDecisionSample, 17000);

    // With a harmony that allows the note, the chain answers depth first.
    performance.liveTemplate.parts[1].harmonyRule.fill (100);
    LookAheadLinks::cascade (performance, 0, 5000, 12000, 60);
    ASSERT_EQ (performance.pendingNoteOns.size(), 2u);
    EXPECT_EQ (performance.pendingNoteOns[0].part, 1);
    EXPECT_EQ (performance.pendingNoteOns[1].part, 2);
}

TEST (LookAheadLinks, WatchedNotesAndPauseControllers)
{
    auto drums = makePart (1);
    drums.kind = GenerativePart::Drum;
    auto controller = makePart (2);
    // The controller is index 1 and its target index 2. It plays one measure and rests one, so it
    // may sound in measures 1 and 3 but not in measure 2, samples 96000 to 191999.
    controller.pauseTargetPart = 2;
    controller.arrangeEnterMeasure = 1;
    controller.arrangeLengthMeasures = 1;
    controller.arrangeRestMeasures = 1;

    GenerativePerformance performance;
    install (performance, makeTemplate ({ drums, controller, makePart (3) }));

    // A two-second drum note sounds for one 1/16 step (6000 samples) only.
    performance.pendingNoteOns = { { 1000, 36, 1, 0, 97000, false, true, 100 } };
    // A queued note-on counts as sounding from its start, before it is rendered: here from 1000 to
    // 6999, although its note-off is at 97000.
    EXPECT_EQ (LookAheadLinks::watchedNoteSoundingAt (performance, 0, 6999), 36);
    EXPECT_EQ (LookAheadLinks::watchedNoteSoundingAt (performance, 0, 7000), -1);

    // Two notes starting together: the lower is reported.
    performance.pendingNoteOffs = { { 5000, 67, 2, 1, true, 100 }, { 5000, 64, 2, 1, false, 100 } };
    EXPECT_EQ (LookAheadLinks::watchedNoteSoundingAt (performance, 1, 200), 64);

    // A sounding controller offers nothing; a silent one offers its next note inside its window.
    performance.pendingNoteOns.push_back ({ 100500, 70, 2, 1, 101000, false, true, -1 });   // measure 2: a rest
    performance.pendingNoteOns.push_back ({ 200000, 72, 2, 1, 201000, false, true, -1 });   // measure 3
    performance.pendingNoteOns.push_back ({ 250000, 74, 2, 1, 251000, false, true, -1 });
    // At 1000 the controller's note still lasts until 5000. At 6000 it is silent, the note in
    // measure 2 is passed over, and 72 comes before 74.
    EXPECT_EQ (LookAheadLinks::findPauseControllerUpcomingNote (performance, 2, 1000), -1);
    EXPECT_EQ (LookAheadLinks::findPauseControllerUpcomingNote (performance, 2, 6000), 72);
    EXPECT_EQ (LookAheadLinks::findPauseControllerUpcomingNote (performance, 1, 6000), -1) << "part 1 has no controller";
}

TEST (LookAheadLinks, PauseSlotsAreRememberedForEightSeconds)
{
    GenerativePerformance performance;
    install (performance, makeTemplate ({ makePart (1) }));
    const auto record = [&] (int64_t start, int64_t end)
    {
        performance.slotStart = start;
        performance.slotEnd = end;
        LookAheadLinks::recordPauseSlot (performance, 0);
    };

    record (0, 1000);
    record (0, 1000);
    record (5000, 4000); // empty span: ignored
    record (2000, 3000);
    // The repeated span is stored once and the empty one not at all, which leaves 0 to 1000 and
    // 2000 to 3000.
    EXPECT_EQ (performance.partStates[0].noteSpans.size(), 2u);

    // Eight seconds before this position is sample 2500. The span ending at 1000 goes, but 2000 to
    // 3000 stays, since its end and not its start decides.
    performance.renderPosition = 8 * 48000 + 2500;
    record (9000, 9500);
    ASSERT_EQ (performance.partStates[0].noteSpans.size(), 2u);
    EXPECT_EQ (performance.partStates[0].noteSpans[0].first, 2000);

    // A part deciding faster than 1024 spans in eight seconds keeps its latest 1024.
    for (int64_t start = 10000; start < 10000 + 2000; ++start)
        record (start, start + 1);

    // Of the 2000 spans recorded, the first 976 are gone, so the oldest start left is 10976.
    const auto& spans = performance.partStates[0].noteSpans;
    ASSERT_EQ (spans.size(), 1024u);
    EXPECT_EQ (spans[0].first, 10000 + 2000 - 1024);
    EXPECT_EQ (spans[1023].first, 10000 + 2000 - 1);
}

TEST (LookAheadLinks, MutuallySyncedPartsWithAThemeStayBounded)
{
    // Part 1 follows a theme part that follows part 1 back, both in sync; the theme's only note
    // lies past the stretch its pass starts in.
    auto theme = follower (2, 0, GenerativePart::Unison);
    theme.kind = GenerativePart::MidiImport;
    // With a chance of one half the theme can be linked in one stretch and free in the next; the
    // seeds vary that sequence.
    theme.lookAheadProbability = 0.5f;

    ParsedMidiImport notes;
    notes.notes = { { 9.0, 1.0, 60, 100 } };
    notes.lengthBeats = 12.0;

    for (int seed = 1; seed <= 20; ++seed)
    {
        GenerativeEngine engine;
        install (engine, makeTemplate ({ follower (1, 1, GenerativePart::Harmonize), theme }), seed);
        engine.getMidiImports()[1] = notes;

        const auto events = render (engine, 60 * 48000, 512);

        // 60 seconds of quarter notes or longer on two channels, each with its note-off.
        EXPECT_LT (events.size(), 1000u) << "seed " << seed;
        // The queues are bounded too, since notes piling up ahead of the render position would not
        // show in the rendered events.
        EXPECT_LT (engine.getPendingNoteOns().size() + engine.getPendingNoteOffs().size(), 100u) << "seed " << seed;
    }
}

TEST (LookAheadLinks, SyncedFollowersWhoseLeaderNeverDecidesPlayOnTheirOwn)
{
    // This theme is given no notes, so it makes no decision for its follower to answer, and only
    // channel 2 is expected to play.
    auto emptyTheme = makePart (1);
    emptyTheme.kind = GenerativePart::MidiImport;

    const struct { const char* label; std::vector<GenerativePart> parts; std::vector<int> channels; } cases[] {
        { "two parts synced to each other", { follower (1, 1, GenerativePart::Harmonize), follower (2, 0, GenerativePart::Unison) }, { 1, 2 } },
        { "a follower of a theme part without notes", { emptyTheme, follower (2, 0, GenerativePart::Harmonize) }, { 2 } },
    };

    // In the first case each part waits for the other and a probability of 1 frees neither by
    // chance, so a part must start by itself for anything to sound.
    for (const auto& c : cases)
    {
        GenerativeEngine engine;
        install (engine, makeTemplate (c.parts));

        // Four one-measure stretches.
        const auto events = render (engine, 4 * 96000, 512);

        for (auto channel : c.channels)
            EXPECT_FALSE (noteOnsOf (events, channel).empty()) << c.label << ", channel " << channel;
    }
}
