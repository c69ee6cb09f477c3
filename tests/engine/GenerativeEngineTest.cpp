/*
 * Exercises the whole engine: editing its template, the key and scale plan, loading, resetting,
 * rendering and changing the sample rate. Rendering tests install a template, render it in blocks
 * and compare the resulting events, whose times count samples from the start of playback; others
 * read or set the queues and part states directly. The template's part list, the part states and
 * the MIDI imports run in parallel by index. At 120 BPM and 48 kHz a beat is 24000 samples and a
 * measure 96000.
 */
#include "engine/GenerativeEngine.h"

#include "GenerativeEngineTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace orvo::test;

namespace
{
// Measure and beat both count from 1, so measure 1, beat 1.0 is the very start of the plan.
GenerativeTemplate::KeyScaleChange change (int measure, double beat, int root, GenerativeTemplate::Mode mode = GenerativeTemplate::Major)
{
    GenerativeTemplate::KeyScaleChange c;
    c.measure = measure;
    c.beat = beat;
    c.root = root;
    c.mode = mode;
    return c;
}

ParsedMidiImport makeTheme (int numNotes, double spacingBeats, double lengthBeats, int firstNote)
{
    ParsedMidiImport theme;

    // Each note sounds for 90% of the spacing, so neighbours never overlap. Pitches cycle through
    // seven semitones from firstNote, and velocities run from 40 to 119 before they repeat.
    for (int i = 0; i < numNotes; ++i)
        theme.notes.push_back ({ i * spacingBeats, spacingBeats * 0.9, firstNote + (i % 7), (std::uint8_t) (40 + i % 80) });

    // The length of a pass is set apart from the notes. Twelve notes at half-beat spacing end
    // before beat 6, so a length of 8 leaves two beats of silence before the next pass.
    theme.lengthBeats = lengthBeats;
    return theme;
}

DrumLane makeLane (int key, std::initializer_list<int> hits, int ratchet = 1)
{
    DrumLane lane;
    lane.key = key;

    for (auto step : hits)
    {
        lane.velocities[(size_t) step] = 100;
        lane.ratchets[(size_t) step] = (std::uint8_t) ratchet;
    }

    return lane;
}

// A template that uses every feature of the engine at once.
GenerativeTemplate makeEverythingTemplate()
{
    // The order of the parts matters: look-ahead and pause settings refer to other parts by index,
    // and the tests put the imported theme at index 4.
    std::vector<GenerativePart> parts;

    auto melody = makePart (1);
    melody.runProbability = 0.3f;
    melody.randomizeRunNoteLength = true;
    melody.microDelayMs = 12.0f;
    melody.restProbability = 0.1;
    melody.articulation = 0.6f;
    melody.automation[AutomationCutoff].mode = AutomationLane::Loop;
    melody.automation[AutomationCutoff].chance = 0.5f;
    melody.automation[AutomationCutoff].points = { { 0.0f, 0.1f }, { 1.0f, 0.9f } };
    parts.push_back (melody);

    auto unison = makePart (2);
    unison.lookAheadEnabled = true;
    unison.lookAheadWatchPart = 0;
    unison.lookAheadSyncEnabled = true;
    unison.lookAheadMode = GenerativePart::Unison;
    unison.lookAheadProbability = 0.7f;
    unison.lookAheadMeasures = 2.0f;
    // Five semitones are less than an octave, so many pitches of the watched melody have no octave
    // equivalent in this range.
    unison.pitchRangeLow = 60;
    unison.pitchRangeHigh = 64;
    parts.push_back (unison);

    auto chords = makePart (3);
    chords.chordMode = true;
    chords.chordType = GenerativePart::Ninth;
    chords.voicing = GenerativePart::Open;
    chords.chordArpeggiate = true;
    chords.chordArpeggiateProbability = 0.5f;
    chords.arpStyle = GenerativePart::Spread;
    chords.chordRate = 0.5f;
    // This part watches the melody and is itself watched by the harmonizer below, which makes a
    // chain of look-aheads. Its window plays measures 3 to 6, rests for two and opens again at
    // measure 9, so the harmonizer also meets a watched part that is silent.
    chords.lookAheadEnabled = true;
    chords.lookAheadWatchPart = 0;
    chords.lookAheadProbability = 0.5f;
    chords.arrangeEnterMeasure = 3;
    chords.arrangeLengthMeasures = 4;
    chords.arrangeRestMeasures = 2;
    parts.push_back (chords);

    auto drums = makePart (10);
    drums.kind = GenerativePart::Drum;
    drums.drumSwing = 0.4f;
    drums.drumSwingUnit = 2;
    drums.microDelayMs = 3.0f;
    drums.drumLanes.push_back (makeLane (36, { 0, 4, 8, 12 }));
    drums.drumLanes.push_back (makeLane (38, { 4, 12 }, 3));
    // The lane has no steps of its own; its hits come from the Euclidean settings, five pulses
    // over eight steps moved one step later.
    auto euclid = makeLane (42, {});
    euclid.euclidean = true;
    euclid.euclideanSteps = 8;
    euclid.euclideanPulses = 5;
    euclid.euclideanRotation = 1;
    drums.drumLanes.push_back (euclid);
    auto chance = makeLane (46, { 2, 6, 10, 14 });
    chance.probabilities.fill (50);
    drums.drumLanes.push_back (chance);
    parts.push_back (drums);

    auto theme = makePart (5);
    theme.kind = GenerativePart::MidiImport;
    theme.midiPlayPercent = 0.6f;
    theme.midiSnapToScale = true;
    theme.midiOctaveShift = 1;
    theme.arrangeEnterMeasure = 5;
    parts.push_back (theme);

    auto pauser = makePart (6);
    // The pause acts on the melody, the same part that the unison and chord parts watch, so
    // look-ahead and pausing meet on one part.
    pauser.pauseTargetPart = 0;
    pauser.restProbability = 0.5;
    pauser.tempoMultiplier = 0.5f;
    pauser.pitchRangeLow = -20;   // ranges from files are not clamped by the reader
    pauser.pitchRangeHigh = 400;
    parts.push_back (pauser);

    auto harmonizer = makePart (7);
    harmonizer.lookAheadEnabled = true;
    harmonizer.lookAheadWatchPart = 2;
    harmonizer.lookAheadProbability = 1.0f;
    harmonizer.tempoMultiplier = 2.0f;
    parts.push_back (harmonizer);

    auto t = makeTemplate (parts);
    t.drumsInformHarmony = true;
    t.keyScalePlan.keyScaleChanges = { change (1, 1.0, 0), change (5, 1.0, 7), change (9, 3.0, 9, GenerativeTemplate::Minor),
                          change (13, 1.0, 2, GenerativeTemplate::Dorian) };
    t.keyScalePlan.keyScaleScheduleEnabled = true;
    t.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleLoop;
    // Two loops are nested here: the inner one goes back to measure 5 twice, and the end rule then
    // repeats the whole schedule.
    t.keyScalePlan.keyScaleInnerLoopEnabled = true;
    t.keyScalePlan.keyScaleLoopBackToMeasure = 5;
    t.keyScalePlan.keyScaleLoopRepeatCount = 2;
    return t;
}
} // namespace

//==============================================================================
TEST (GenerativeEngine, AddsPartsUpToFifteenWithTheirDefaults)
{
    GenerativeEngine engine;
    engine.newBlankTemplate();
    // The mode is set before any part exists, because addPart takes a new part's default scale
    // from the template's current mode.
    engine.getLiveTemplate().mode = GenerativeTemplate::Minor;

    for (int i = 1; i <= 15; ++i)
        ASSERT_TRUE (engine.addPart());

    // The sixteenth part is refused, and the sizes below show that the refusal leaves the part
    // list, the states and the imports at the same length.
    EXPECT_FALSE (engine.addPart());
    EXPECT_EQ (engine.getLiveTemplate().parts.size(), 15u);
    EXPECT_EQ ((size_t) engine.getNumPartStates(), 15u);
    EXPECT_EQ (engine.getMidiImports().size(), 15u);

    const auto& third = engine.getLiveTemplate().parts[2];
    EXPECT_EQ (third.name, "Part 3");
    EXPECT_EQ (third.midiChannel, 3);
    EXPECT_FLOAT_EQ (third.gainDb, -100.0f);
    EXPECT_FLOAT_EQ (third.chordArpeggiateProbability, 0.0f);
    EXPECT_EQ (third.scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Minor));
    EXPECT_TRUE (third.scaleRuleIsDefault);
    EXPECT_EQ (third.harmonyRule[3], 85);
    EXPECT_EQ (third.rhythmRule[4], 70);
}

TEST (GenerativeEngine, RenamesPartsWithCleanedNames)
{
    GenerativeEngine engine;
    engine.newBlankTemplate();
    engine.addPart();
    // The channel differs from the index on purpose. A name that is blank after trimming becomes
    // "Part 7", which shows that the default follows the channel and not the position in the list.
    engine.getLiveTemplate().parts[0].midiChannel = 7;

    // White space is trimmed at both ends, and longer names are cut to 24 characters. Accented
    // letters must come through unharmed.
    const struct { const char* given; const char* stored; } cases[] {
        { "  Lead\t\r\n ", "Lead" },
        { "abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx" },
        { "    ", "Part 7" },
        { "Bass \xc3\xa9\xc3\xa9", "Bass \xc3\xa9\xc3\xa9" },
    };

    for (const auto& c : cases)
    {
        engine.setPartName (0, juce::String::fromUTF8 (c.given));
        EXPECT_EQ (engine.getLiveTemplate().parts[0].name, juce::String::fromUTF8 (c.stored)) << c.given;
    }

    // An index without a part is ignored; it neither fails nor adds a part.
    engine.setPartName (5, "Ignored");
    EXPECT_EQ (engine.getLiveTemplate().parts.size(), 1u);
}

TEST (GenerativeEngine, TellsDefaultPartNames)
{
    // A default name is empty or, after trimming, exactly "Part", a space and digits. Case counts,
    // and a letter after the digits makes it a name of the user's own.
    const struct { const char* name; bool isDefault; } cases[] {
        { "", true }, { "Part 12", true }, { "  Part 3  ", true }, { "Part ", false },
        { "Part", false }, { "Part 1a", false }, { "part 1", false }, { "Lead", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GenerativeEngine::isDefaultPartName (c.name), c.isDefault) << "'" << c.name << "'";
}

TEST (GenerativeEngine, InstallsAKeyScalePlanSortedAndClamped)
{
    GenerativeEngine engine;
    engine.newBlankTemplate();
    engine.setKeyScaleChanges ({ { change (1, 1.0, 2) }, GenerativeTemplate::ScheduleEnd, true });
    // One minute lies far beyond this one-change plan, so the engine now holds a current index and
    // an ended flag. The next plan must clear both, as the last two checks show.
    engine.updateKeyScaleSchedule (48000 * 60);
    ASSERT_EQ (engine.getCurrentKeyScaleIndex(), 0);
    ASSERT_TRUE (engine.hasKeyScalePlanEnded());

    // The changes arrive out of order, with two at measure 5, beat 1. Sorting has to be stable:
    // roots 1 and 2 keep the order in which they were given, after root 3 at measure 1, beat 3.
    engine.setKeyScaleChanges ({ { change (9, 1.0, 4), change (5, 1.0, 1), change (5, 1.0, 2), change (1, 3.0, 3) },
                                 GenerativeTemplate::ScheduleLoop, true, true, -3, 1.0, -2, -1, -1.0, 0, 0.0, -4.0 });

    const auto& t = engine.getLiveTemplate();
    ASSERT_EQ (t.keyScalePlan.keyScaleChanges.size(), 4u);
    EXPECT_EQ (t.keyScalePlan.keyScaleChanges[0].root, 3);
    EXPECT_EQ (t.keyScalePlan.keyScaleChanges[1].root, 1);
    EXPECT_EQ (t.keyScalePlan.keyScaleChanges[2].root, 2);
    EXPECT_EQ (t.keyScalePlan.keyScaleChanges[3].root, 4);
    // The loop-back measure keeps its negative value, while the negative repeat count, body end
    // and outer duration below are raised to zero.
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopBackToMeasure, -3);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopRepeatCount, 0);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopBodyEndMeasure, 0);
    EXPECT_EQ (t.keyScalePlan.keyScaleLoopBodyEndBeat, 0.0);
    EXPECT_EQ (t.keyScalePlan.keyScaleOuterDurationMeasures, 0.0);
    EXPECT_EQ (engine.getCurrentKeyScaleIndex(), -1);
    EXPECT_FALSE (engine.hasKeyScalePlanEnded());
}

TEST (GenerativeEngine, LoadingATemplateSetsMuteFlagsAndAFailedLoadChangesNothing)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("Muted.otp");
    writeText (file, R"({ "name": "Muted", "key": "C", "tempoBpm": 100,
                         "parts": [ { "muted": true }, {}, { "muted": true } ] })");

    GenerativeEngine engine;
    // This solo is set before loading and must be gone afterwards, although the loaded template
    // has just three parts and so none at index 4.
    engine.setPartSoloed (4, true);
    juce::String error;
    ASSERT_TRUE (engine.loadTemplate (file, error)) << error;
    EXPECT_TRUE (engine.isTemplateLoaded());
    EXPECT_TRUE (engine.isPartMuted (0));
    EXPECT_FALSE (engine.isPartMuted (1));
    EXPECT_TRUE (engine.isPartMuted (2));
    EXPECT_FALSE (engine.isPartSoloed (4));
    EXPECT_EQ ((size_t) engine.getNumPartStates(), 3u);
    EXPECT_EQ (engine.getMidiImports().size(), 3u);

    // The solo is set after the successful load, so it would disappear if the failing load cleared
    // any flags before it found that the file is missing.
    engine.setPartSoloed (1, true);
    EXPECT_FALSE (engine.loadTemplate (folder.getChildFile ("Missing.otp"), error));
    EXPECT_TRUE (error.startsWith ("Template file not found: "));
    EXPECT_TRUE (engine.isPartSoloed (1));
    EXPECT_EQ (engine.getLiveTemplate().name, "Muted");
}

TEST (GenerativeEngine, ResetFollowsThePartList)
{
    GenerativeEngine engine;
    install (engine, makeTemplate ({ makePart (1), makePart (2), makePart (3) }));
    render (engine, 48000, 512);
    // Something must still be waiting in one of the queues here, or the checks for empty queues
    // after the reset would prove nothing.
    ASSERT_FALSE (engine.getPendingNoteOns().empty() && engine.getPendingNoteOffs().empty());

    // The part is removed straight from the template, without the engine being told. The reset has
    // to bring the part states back in line with the shorter list.
    engine.getLiveTemplate().parts.pop_back();
    engine.reset();

    EXPECT_EQ ((size_t) engine.getNumPartStates(), 2u);
    EXPECT_EQ (engine.getRenderPosition(), 0);
    EXPECT_TRUE (engine.getPendingNoteOns().empty());
    EXPECT_TRUE (engine.getPendingNoteOffs().empty());
    EXPECT_EQ (engine.getPartState (0).nextDecisionSample, 0);
}

//==============================================================================
TEST (GenerativeEngine, OneSeedReproducesAPerformanceAndAResetWithoutReseedDoesNot)
{
    GenerativeEngine first, second;
    install (first, makeEverythingTemplate(), 99);
    install (second, makeEverythingTemplate(), 99);
    // The theme part is at index 4 of the template. Both engines get the same notes, so any
    // difference between the performances could come from the engine alone.
    first.getMidiImports()[4] = second.getMidiImports()[4] = makeTheme (12, 0.5, 8.0, 60);

    const auto a = render (first, 48000 * 60, 512);
    const auto b = render (second, 48000 * 60, 512);
    ASSERT_GT (a.size(), 500u);
    EXPECT_TRUE (a == b);

    // A reset rewinds playback but lets the random generator continue from where it was, so the
    // second performance takes other decisions.
    first.reset();
    const auto c = render (first, 48000 * 60, 512);
    EXPECT_FALSE (a == c);
}

TEST (GenerativeEngine, ADeterminedPartPlaysExactlyOnItsBeatAtAnyBlockSize)
{
    // One beat at 120 BPM and 48 kHz is 24000 samples; articulation 1 sounds 98% of it.
    for (const auto blockSize : { 64, 512, 4096 })
    {
        GenerativeEngine engine;
        install (engine, makeTemplate ({ makeDeterminedPart (4, 67, 4, 90) }));
        std::vector<RenderedEvent> events;

        // Rendering goes on in whole blocks. With 4096 samples the last block reaches past 192000,
        // so later events are left out to make the three block sizes comparable.
        for (const auto& e : render (engine, 48000 * 4, blockSize))
            if (e.sample < 48000 * 4)
                events.push_back (e);

        std::vector<RenderedEvent> expected;

        for (int64_t k = 0; k < 8; ++k)
        {
            expected.push_back ({ k * 24000, true, 4, 67, 90, 0, 0 });
            expected.push_back ({ k * 24000 + 23520, false, 4, 67, 0, 0, 0 });
        }

        EXPECT_TRUE (events == expected) << "block size " << blockSize << ", " << events.size() << " events";
    }
}

TEST (GenerativeEngine, MuteAndSoloDecideAtTheNoteOn)
{
    // The same rule as for chords: a solo on the part overrides its mute, and a solo on another
    // part silences it.
    const struct { const char* label; bool muted0, soloed0, soloed1; bool hearsPart0, hearsPart1; } cases[] {
        { "nothing set", false, false, false, true, true },
        { "part 0 muted", true, false, false, false, true },
        { "part 0 muted and soloed", true, true, false, true, false },
        { "other part soloed", false, false, true, false, true },
    };

    for (const auto& c : cases)
    {
        GenerativeEngine engine;
        install (engine, makeTemplate ({ makeDeterminedPart (1, 60, 4, 80), makeDeterminedPart (2, 64, 4, 80) }));
        engine.setPartMuted (0, c.muted0);
        engine.setPartSoloed (0, c.soloed0);
        engine.setPartSoloed (1, c.soloed1);

        const auto events = render (engine, 48000, 512);
        EXPECT_EQ (! noteOnsOf (events, 1).empty(), c.hearsPart0) << c.label;
        EXPECT_EQ (! noteOnsOf (events, 2).empty(), c.hearsPart1) << c.label;

        // A channel without note-ons must have no note-offs either, so a silenced note has to
        // vanish completely and not just lose its start.
        for (const auto& e : events)
            EXPECT_TRUE (e.noteOn || ! noteOnsOf (events, e.channel).empty()) << c.label << ": stray note-off";
    }
}

TEST (GenerativeEngine, APausedPartStaysSilentWhileItsControllerSounds)
{
    // Both parts are fully determined, so the target would be heard for certain if the pause did
    // not hold it back.
    auto controller = makeDeterminedPart (1, 60, 4, 80);
    controller.pauseTargetPart = 1;
    auto target = makeDeterminedPart (2, 64, 6, 80);

    GenerativeEngine engine;
    install (engine, makeTemplate ({ controller, target }));
    const auto events = render (engine, 48000 * 2, 256);

    EXPECT_FALSE (noteOnsOf (events, 1).empty());
    EXPECT_TRUE (noteOnsOf (events, 2).empty());

    for (const auto& e : events)
        EXPECT_NE (e.channel, 2) << "no stray note-off of the silenced part";
}

TEST (GenerativeEngine, NotesReachingPastTheEndOfThePlanAreDropped)
{
    // Changes at measures 1 and 2 with end rule "end": the plan lasts two measures (192000 samples).
    auto part = makeDeterminedPart (1, 60, 4, 80);
    part.attack = 0.6f;
    auto t = makeTemplate ({ part });
    // Both changes have the same root, so the second one alters no pitch. It is there to make the
    // plan end after measure 2.
    t.keyScalePlan.keyScaleChanges = { change (1, 1.0, 0), change (2, 1.0, 0) };
    t.keyScalePlan.keyScaleScheduleEnabled = true;
    t.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;

    GenerativeEngine engine;
    install (engine, t);
    const auto ons = noteOnsOf (render (engine, 48000 * 6, 512));

    // Beats start every 24000 samples. Attack + 50 ms is 31200 samples, so the beat at 168000
    // would still be rising at the plan's end: it is dropped like everything after it.
    ASSERT_EQ (ons.size(), 7u);
    EXPECT_EQ (ons.back().sample, 144000);
    EXPECT_TRUE (engine.hasKeyScalePlanEnded());
}

TEST (GenerativeEngine, APartAddedWhilePlayingComesInAtTheCurrentPosition)
{
    GenerativeEngine engine;
    install (engine, makeTemplate ({ makeDeterminedPart (1, 60, 4, 80) }));
    // Playback stops shortly after sample 480000, the start of measure 6, so the new part arrives
    // just after a measure has begun.
    render (engine, 48000 * 10 + 100, 1000);

    ASSERT_TRUE (engine.addPart());
    auto& added = engine.getLiveTemplate().parts.back();
    added.kind = GenerativePart::Drum;
    // Every step has a hit, so a part that tried to catch up on missed time would show itself at
    // once in the next block.
    added.drumLanes.push_back (makeLane (36, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }));

    juce::MidiBuffer buffer;
    // The position is read before rendering, because renderNextBlock moves it on and the expected
    // first hit is derived from where the part was added.
    const auto blockStart = engine.getRenderPosition();
    engine.renderNextBlock (buffer, 1000);

    for (const auto metadata : buffer)
        EXPECT_NE (metadata.getMessage().getChannel(), 2) << "the drum part replays no missed steps";

    // Its first hit falls on the first measure start (96000 samples apart) after the position it
    // was added at.
    const auto ons = noteOnsOf (render (engine, 96000 * 2, 1000), 2);
    ASSERT_FALSE (ons.empty());
    // The position lies just above 480000, so the next multiple of 96000 is 576000, the start of
    // measure 7.
    EXPECT_EQ (ons.front().sample, GenerativePerformance::roundUpToMultiple (blockStart, 96000));
}

TEST (GenerativeEngine, ASyncedFollowerOfADrumPartKeepsPlaying)
{
    auto drums = makePart (10);
    drums.kind = GenerativePart::Drum;
    drums.drumLanes.push_back (makeLane (36, { 0, 4, 8, 12 }));

    auto follower = makePart (2);
    follower.lookAheadEnabled = true;
    follower.lookAheadWatchPart = 0;
    follower.lookAheadSyncEnabled = true;
    follower.lookAheadProbability = 1.0f;

    auto t = makeTemplate ({ drums, follower });
    // The drums are the only part the follower can listen to, so the template has to let drums
    // count for harmony.
    t.drumsInformHarmony = true;

    GenerativeEngine engine;
    install (engine, t);
    const auto events = render (engine, 48000 * 20, 512);
    const auto ons = noteOnsOf (events, 2);

    ASSERT_FALSE (ons.empty());
    // Notes near the start are not enough. The follower must still be playing after 15 of the 20
    // seconds, which fails if it gets stuck waiting for its drum part.
    EXPECT_GT (ons.back().sample, 48000 * 15);
}

TEST (GenerativeEngine, RescalesEveryStoredTimeOnASampleRateChange)
{
    auto theme = makePart (3);
    theme.kind = GenerativePart::MidiImport;

    // A block rendered without parts only moves the clock: it leaves the next block's start and
    // the last one's apart. The parts come afterwards.
    GenerativeEngine engine;
    install (engine, makeTemplate ({}));
    // The odd start leaves the position at 95489 + 512 = 96001 after the block. Neither value
    // falls on a beat, so both have to be scaled and rounded on their own.
    engine.setRenderPosition (95489);
    juce::MidiBuffer midi;
    engine.renderNextBlock (midi, 512);
    ASSERT_TRUE (engine.addPart() && engine.addPart());
    // The part is replaced after addPart has created its state, so index 1 has a state for the
    // values stored below.
    engine.getLiveTemplate().parts[1] = theme;
    engine.getPendingNoteOns().push_back ({ 100000, 60, 1, 0, 110000, false, true, -1 });
    engine.getPendingNoteOffs().push_back ({ 97000, 62, 1, 0, false, 90000 });
    auto& state = engine.getPartState (1);
    state.nextDecisionSample = 192000;   // two measures
    state.lookAheadWindowEnd = 72000;    // three beats
    state.midiPassStart = 50001;
    state.midiWindowAnchor = 96000;
    state.noteSpans.push_back ({ 4800, 9600 });

    engine.rescaleSampleRate (44100.0);

    // At 44.1 kHz a measure is 88200 samples and a beat 22050.
    EXPECT_EQ (engine.getSampleRate(), 44100.0);
    EXPECT_EQ (engine.getRenderPosition(), std::llround (96001 * 44100.0 / 48000.0));
    EXPECT_EQ (engine.getLastBlockStart(), std::llround (95489 * 44100.0 / 48000.0));
    // Times are multiplied by 44100 / 48000 = 0.91875 and rounded to the nearest sample. The end
    // at 110000 becomes 101062.5 and is rounded up to 101063.
    EXPECT_EQ (engine.getPendingNoteOns()[0].onSample, 91875);
    EXPECT_EQ (engine.getPendingNoteOns()[0].offSample, 101063);
    EXPECT_EQ (engine.getPendingNoteOffs()[0].offSample, 89119);
    // Times on the musical grid must land exactly on the new grid: two measures of 88200 samples,
    // and below it three beats of 22050.
    EXPECT_EQ (state.nextDecisionSample, 176400);
    EXPECT_EQ (state.lookAheadWindowEnd, 66150);
    EXPECT_EQ (state.midiPassStart, std::llround (50001 * 44100.0 / 48000.0));
    EXPECT_EQ (state.midiWindowAnchor, 88200);
    EXPECT_EQ (state.noteSpans[0], (std::pair<int64_t, int64_t> { 4410, 8820 }));
}

TEST (GenerativeEngine, TenMinutesOfEveryFeatureKeepTheMidiStreamSound)
{
    GenerativeEngine engine;
    install (engine, makeEverythingTemplate(), 2024);
    engine.getMidiImports()[4] = makeTheme (16, 0.5, 8.0, 55);

    // Counts the sounding notes for each channel and pitch. A count is needed instead of a flag
    // because the same note can start again before its earlier note-off.
    std::map<std::pair<int, int>, int> sounding;
    // The block sizes come from their own generator, so choosing them does not disturb the
    // engine's random draws.
    juce::Random blockSizes (7);
    juce::MidiBuffer buffer;
    int64_t noteOns = 0;
    const int64_t total = 48000LL * 600;

    while (engine.getRenderPosition() < total)
    {
        // Vary the block size and flip mute and solo between blocks, as the processor may.
        const auto blockSize = 1 + blockSizes.nextInt (2048);
        // Despite its name this counts whole seconds of playback. Part 0 is muted for 5 of every
        // 37 seconds, part 3 is soloed for 4 of every 53, and the key moves up a semitone every
        // 90. The periods differ, so mute, solo and key changes meet in shifting combinations,
        // also while notes are sounding.
        const auto blockIndex = engine.getRenderPosition() / 48000;
        engine.setPartMuted (0, (blockIndex % 37) < 5);
        engine.setPartSoloed (3, (blockIndex % 53) < 4);
        engine.setKey ((int) (blockIndex / 90) % 12, engine.getLiveTemplate().mode);

        buffer.clear();
        engine.renderNextBlock (buffer, blockSize);

        for (const auto metadata : buffer)
        {
            const auto message = metadata.getMessage();
            // Event positions count from the start of the block. One at blockSize or later would
            // belong to a following block.
            ASSERT_GE (metadata.samplePosition, 0);
            ASSERT_LT (metadata.samplePosition, blockSize);
            const auto key = std::make_pair (message.getChannel(), message.getNoteNumber());

            if (message.isNoteOn())
            {
                ASSERT_GE (message.getVelocity(), 1);
                ASSERT_LE (message.getVelocity(), 127);
                ++sounding[key];
                ++noteOns;
            }
            else
            {
                // JUCE treats a note-on with velocity 0 as a note-off, so such a message would end
                // up here and need a sounding note to match.
                ASSERT_TRUE (message.isNoteOff());
                ASSERT_GT (sounding[key], 0) << "note-off without its note-on: channel " << key.first << " note " << key.second;
                --sounding[key];
            }
        }
    }

    EXPECT_GT (noteOns, 10000);

    // Whatever still sounds has its note-off waiting in the queue.
    for (const auto& [key, count] : sounding)
    {
        int waiting = 0;

        for (const auto& off : engine.getPendingNoteOffs())
            if (! off.silent && juce::jlimit (1, 16, off.channel) == key.first && off.note == key.second)
                ++waiting;

        EXPECT_EQ (waiting, count) << "channel " << key.first << " note " << key.second;
    }
}

TEST (GenerativeEngine, WithoutRoomForNoteOffsNotesAreDroppedWhole)
{
    // A note-on whose note-off cannot be queued is not written, so nothing is left hanging; once
    // the queue drains, notes sound again.
    GenerativeEngine engine;
    install (engine, makeTemplate ({ makeDeterminedPart (1, 60, 4, 100) }));

    // The fillers are due at sample 48000 and marked silent, so they take up room until then and
    // leave no events of their own in the stream.
    const GenerativeEngine::PendingNoteOff filler { 48000, 100, 16, 5, true, 0 };

    // The queue has a fixed capacity, and push_back returns false once it is full, which ends the
    // loop.
    while (engine.getPendingNoteOffs().push_back (filler)) {}

    ASSERT_EQ (engine.getPendingNoteOffs().size(), GenerativeEngine::noteQueueCapacity);

    // 47616 is 93 blocks of 512, the last whole block before the fillers fall due at 48000. The
    // queue therefore stays full during the whole render.
    const auto whileFull = render (engine, 47616, 512);
    EXPECT_TRUE (whileFull.empty());
    EXPECT_TRUE (engine.getPendingNoteOffs().full()) << "the dropped notes left no note-off behind";

    const auto afterwards = render (engine, 96000, 512);
    const auto ons = noteOnsOf (afterwards, 1);
    ASSERT_FALSE (ons.empty());
    // Each note gives two events. If the stream ends on a note-on, its note-off falls after the
    // rendered stretch, and the added 1 stands for it.
    EXPECT_EQ (ons.size() * 2, afterwards.size() + (afterwards.back().noteOn ? 1 : 0)) << "every note-on has its note-off";
}
