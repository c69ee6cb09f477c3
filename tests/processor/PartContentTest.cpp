// Adding parts, rule tables, drum lanes and ranges that follow the instrument, and loading
// instruments into the selected part in the background.
#include "PartTestFixtures.h"
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
/** A JSON instrument whose zones each cover one key range, all playing one short sine. */
juce::File writeZonesInstrument (const juce::File& folder, const juce::String& name, std::vector<std::pair<int, int>> ranges)
{
    // The tone gets a name of its own, so the wav that the zones below refer to as "<name>
    // tone.wav" sits beside the JSON file.
    const auto sine = writeSineInstrument (folder, name + " tone", 60, 0.5f, 44100.0, 0.1);
    juce::String zones;

    // The low key of a range is also its root note, and every zone takes velocities 0 to 127. The
    // ranges { 36, 36 } and { 38, 38 } become two zone objects joined by a comma; an empty list
    // gives an instrument with no zones.
    for (const auto& [low, high] : ranges)
        zones << (zones.isEmpty() ? "" : ", ") << "{ \"file\": \"" << name << " tone.wav\", \"rootNote\": " << low
              << ", \"loNote\": " << low << ", \"hiNote\": " << high << ", \"loVelocity\": 0, \"hiVelocity\": 127 }";

    const auto file = folder.getChildFile (name + ".json");
    file.replaceWithText ("{ \"name\": \"" + name + "\", \"zones\": [ " + zones + " ] }");
    // An empty File tells the caller that the tone was not written, since the zones would then
    // point at nothing.
    return sine.existsAsFile() ? file : juce::File();
}

// Turns each key into a range one key wide, so { 36, 38 } becomes 36..36 and 38..38. Zones of this
// shape are what the lane tests expect to be taken for a drum kit; one wide zone such as 36..96 is
// expected to count as melodic.
juce::File writeKit (const juce::File& folder, const juce::String& name, std::vector<int> keys)
{
    std::vector<std::pair<int, int>> ranges;

    for (const int key : keys)
        ranges.push_back ({ key, key });

    return writeZonesInstrument (folder, name, ranges);
}

// Builds the lane a test expects or starts from. Fields not set here keep the DrumLane defaults,
// so whole lanes can be compared with ==. The steps index the velocity array directly and must lie
// between 0 and numSteps - 1; laneFor (36, { 3, 5 }) puts velocity 100 on steps 3 and 5.
DrumLane laneFor (int key, std::vector<int> steps = {}, std::uint8_t velocity = 100)
{
    DrumLane lane;
    lane.key = key;

    for (const int step : steps)
        lane.velocities[(size_t) step] = velocity;

    return lane;
}

// Keeps the order of the lanes and any duplicates, so comparing the result with a list checks the
// sorting as well as the keys.
std::vector<int> keysOf (const std::vector<DrumLane>& lanes)
{
    std::vector<int> keys;

    for (const auto& lane : lanes)
        keys.push_back (lane.key);

    return keys;
}

/** The steps of a lane that sound, as (step, velocity) pairs. */
std::vector<std::pair<int, int>> stepsOf (const DrumLane& lane)
{
    std::vector<std::pair<int, int>> steps;

    // Velocity 0 stands for a silent step and is left out, so a lane without a pattern gives an
    // empty list.
    for (int step = 0; step < DrumLane::numSteps; ++step)
        if (lane.velocities[(size_t) step] > 0)
            steps.push_back ({ step, lane.velocities[(size_t) step] });

    return steps;
}

// Puts a step that does nothing on the undo history, so that a test can later ask canUndo()
// whether the code under test cleared it. A failing ASSERT here leaves this helper, not the test
// that called it.
void pushDummyStep (ProcessorHarness& h)
{
    h->undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});
    ASSERT_TRUE (h->undoHistory.getUndoManager().canUndo());
}
} // namespace

//==============================================================================
TEST (PartContent, AddingTheFifteenthPartSelectsItOnAClearedChannelAndTheSixteenthIsRefused)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    // Fourteen parts leave room for exactly one more: the new part gets index 14 and channel 15.
    installParts (h, std::vector<GenerativePart::PartKind> (14, GenerativePart::Generative));

    // An instrument an earlier template left on channel 15.
    const auto leftover = writeSineInstrument (folder.getFolder(), "Leftover");
    juce::String error;
    // The engine holds the sound and channelInstruments holds the path. Both are filled here
    // because adding the part has to empty both; a path left behind would name an instrument that
    // the new part does not play.
    ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (15, leftover, error)) << error;
    h->channelInstruments.setInstrumentFile (15, leftover.getFullPathName());
    pushDummyStep (h);

    EXPECT_TRUE (h->templateEdits.addGenerativePart());

    ASSERT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 15u);
    EXPECT_EQ (partAt (h, 14).midiChannel, 15);
    EXPECT_EQ (partAt (h, 14).name, "Part 15");
    EXPECT_EQ (h->parameterMirror.getSelectedPartIndex(), 14);
    EXPECT_EQ (h->templateEdits.getSelectedChannel(), 15);
    // Adding a part drops the earlier step, so it cannot be undone against the longer part list.
    EXPECT_FALSE (h->undoHistory.getUndoManager().canUndo());
    EXPECT_FALSE (h->samplerEngine.getChannel (15).instrumentLoaded);
    EXPECT_EQ (h->samplerEngine.getInstrumentFactsForChannel (15).zoneCount, 0);
    EXPECT_TRUE (h->channelInstruments.getInstrumentFile (15).isEmpty());

    // The limit is fifteen parts, one below the sixteen MIDI channels. The refused call must leave
    // the list at its size.
    EXPECT_FALSE (h->templateEdits.addGenerativePart());
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 15u);
}

TEST (PartContent, RulesAreClampedAndTheScaleFlagFollowsTheModesTable)
{
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative, GenerativePart::Drum, GenerativePart::MidiImport });
    const auto builtIn = GenerativeTemplate::defaultScaleRule (h->generativeEngine.getLiveTemplate().mode);

    PartRules rules;
    // The scale is the mode's own table while the flag claims otherwise. The flag is expected to
    // come out true, which shows that it is worked out from the table and not taken from the
    // caller.
    rules.scale = builtIn;
    rules.scaleIsDefault = false;
    // 250 and -3 lie outside 0..100 and have to come back as 100 and 0; 40 lies inside and has to
    // come back unchanged.
    rules.nextNote.fill (250);
    rules.harmony.fill (-3);
    rules.rhythm.fill (40);

    EXPECT_TRUE (h->templateEdits.setPartRules (0, rules));
    EXPECT_TRUE (partAt (h, 0).scaleRuleIsDefault);
    EXPECT_EQ (partAt (h, 0).scaleRule, builtIn);
    EXPECT_EQ (partAt (h, 0).nextNoteRule[5], 100);
    EXPECT_EQ (partAt (h, 0).harmonyRule[5], 0);
    EXPECT_EQ (partAt (h, 0).rhythmRule[8], 40);

    // Picks a value inside 0..100 that surely differs from the built-in one: 50, or 51 where the
    // table already holds 50. One changed entry is enough to turn the default flag off.
    rules.scale[1] = builtIn[1] == 50 ? 51 : 50;
    EXPECT_TRUE (h->templateEdits.setPartRules (0, rules));
    EXPECT_FALSE (partAt (h, 0).scaleRuleIsDefault);
    EXPECT_EQ (partAt (h, 0).scaleRule[1], rules.scale[1]);

    // Drum and MIDI parts have no rule tables to speak of; the edit is accepted and writes nothing.
    for (const int other : { 1, 2, 7, -1 })
    {
        // With three parts installed, 7 and -1 name no part, and the call still returns true. The
        // return value therefore does not tell whether anything was written.
        EXPECT_TRUE (h->templateEdits.setPartRules (other, rules)) << other;

        // Only indexes 1 and 2 exist, so the part is looked up for these two alone.
        if (other == 1 || other == 2)
        {
            // The rules carry 40 in every rhythm entry, so any other value shows that the table
            // was not copied into the part.
            EXPECT_NE (partAt (h, other).rhythmRule[0], 40) << other;
        }
    }
}

TEST (PartContent, DrumLanesFollowTheKitLoadedIntoTheChannel)
{
    // Each row gives the zones of the loaded instrument and the lanes before the sync, then
    // whether the sync reports a change and which keys remain, in order.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> zones;
        std::vector<DrumLane> lanesBefore;
        bool expectedChange;
        std::vector<int> expectedKeys;
    };

    const std::vector<std::pair<int, int>> kit { { 36, 36 }, { 38, 38 }, { 42, 42 } };
    // In the first row 35 and 46 are not in the kit and go, 36 stays, and 38 and 42 are added.
    // Order alone counts as a change: 42, 36 becomes 36, 42 and returns true. In the melodic row
    // lane 35 survives although the zone starts at 36.
    const std::vector<Case> cases {
        { "unknown keys dropped, missing ones added", kit, { laneFor (35, { 1 }), laneFor (36, { 3, 5 }), laneFor (46, { 2 }) }, true, { 36, 38, 42 } },
        { "lanes put in key order", { { 36, 36 }, { 42, 42 } }, { laneFor (42, { 2 }), laneFor (36, { 0 }) }, true, { 36, 42 } },
        { "same keys in order", kit, { laneFor (36), laneFor (38), laneFor (42) }, false, { 36, 38, 42 } },
        { "a melodic instrument", { { 36, 96 } }, { laneFor (35, { 1 }) }, false, { 35 } },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row keeps the lanes and the loaded kit of one case out of the
        // next.
        ProcessorHarness h;
        TemporaryFolder folder;
        installParts (h, { GenerativePart::Drum });
        h->templateEdits.setDrumLanes (0, c.lanesBefore);

        juce::String error;
        // Loading straight into the engine leaves the lanes as they are, so the sync called below
        // is what changes them and its return value can be checked.
        ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (1, writeZonesInstrument (folder.getFolder(), "Kit", c.zones), error)) << error;

        EXPECT_EQ (h->templateEdits.syncDrumLanesToInstrument(), c.expectedChange) << c.name;
        EXPECT_EQ (keysOf (partAt (h, 0).drumLanes), c.expectedKeys) << c.name;
    }

    // A lane that stays keeps its pattern; an added one starts empty.
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Drum });
    h->templateEdits.setDrumLanes (0, cases[0].lanesBefore);
    juce::String error;
    ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (1, writeZonesInstrument (folder.getFolder(), "Kit", kit), error));
    h->templateEdits.syncDrumLanesToInstrument();

    const auto& lanes = partAt (h, 0).drumLanes;
    ASSERT_EQ (lanes.size(), 3u);
    // Whole lanes are compared here, not just keys: lane 36 must still hold steps 3 and 5, while
    // 38 and 42 must equal lanes without any step.
    EXPECT_EQ (lanes[0], laneFor (36, { 3, 5 }));
    EXPECT_EQ (lanes[1], laneFor (38));
    EXPECT_EQ (lanes[2], laneFor (42));
}

TEST (PartContent, PitchRangeFollowsTheInstrument)
{
    struct Case
    {
        const char* name;
        GenerativePart::PartKind kind;
        std::vector<std::pair<int, int>> zones;
        // -1 in both means that the instrument declares no range, so the expected one comes from
        // the zones: 36..60 and 61..96 together give 36..96. Zones covering 0..127 say nothing
        // about a useful range and leave the part at 50..70. A declared 40..80 wins over zones of
        // 36..96.
        int declaredLow, declaredHigh;
        int expectedLow, expectedHigh;
    };

    // The part starts at 50..70.
    const std::vector<Case> cases {
        { "zones span", GenerativePart::Generative, { { 36, 60 }, { 61, 96 } }, -1, -1, 36, 96 },
        { "every key", GenerativePart::Generative, { { 0, 127 } }, -1, -1, 50, 70 },
        { "declared range wins", GenerativePart::Generative, { { 36, 96 } }, 40, 80, 40, 80 },
        { "a kit", GenerativePart::Drum, { { 36, 36 }, { 42, 42 } }, -1, -1, 36, 42 },
        { "a MIDI part never", GenerativePart::MidiImport, { { 36, 96 } }, -1, -1, 50, 70 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        TemporaryFolder folder;
        installParts (h, { c.kind });
        // The range is set through the parameters of the selected part, which are also what the
        // checks below read. 50..70 differs from each range an instrument supplies in the table,
        // so an untouched range can be told from a followed one.
        h->parameterMirror.writeParameter (ParamIDs::generativePitchRangeLow, 50.0f);
        h->parameterMirror.writeParameter (ParamIDs::generativePitchRangeHigh, 70.0f);

        // The JSON from writeZonesInstrument carries no declared range, so the bounds are put into
        // the instrument by the edit callback while it is being loaded.
        ASSERT_TRUE (loadEditedInstrument (h->samplerEngine, 1, writeZonesInstrument (folder.getFolder(), "Keys", c.zones),
                                           [&] (Instrument& i) { i.rangeLow = c.declaredLow; i.rangeHigh = c.declaredHigh; }));

        h->templateEdits.snapPartRangeToInstrument();

        EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativePitchRangeLow), c.expectedLow) << c.name;
        EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativePitchRangeHigh), c.expectedHigh) << c.name;
    }
}

TEST (PartContent, APartOutsideChannelsOneToSixteenIsLeftAloneAndItsLoadIsRefusedAtOnce)
{
    // 0 and 17 lie just outside the two ends of the valid channels, and -1 checks a negative
    // number.
    for (const int channel : { 0, -1, 17 })
    {
        ProcessorHarness h;
        TemporaryFolder folder;
        installParts (h, { GenerativePart::Drum });
        // The channel is changed in the live template after the parts are installed, and
        // getSelectedChannel() is expected to hand it back as it is, without clamping. Code that
        // indexes by channel has to check the range itself.
        partAt (h, 0).midiChannel = channel;
        h->templateEdits.setDrumLanes (0, { laneFor (35, { 1 }) });
        h->parameterMirror.writeParameter (ParamIDs::generativePitchRangeLow, 50.0f);

        EXPECT_EQ (h->templateEdits.getSelectedChannel(), channel);
        EXPECT_FALSE (h->templateEdits.syncDrumLanesToInstrument()) << channel;
        h->templateEdits.snapPartRangeToInstrument();
        EXPECT_EQ (keysOf (partAt (h, 0).drumLanes), std::vector<int> { 35 }) << channel;
        EXPECT_EQ ((int) h->parameterMirror.parameterValue (ParamIDs::generativePitchRangeLow), 50) << channel;

        LoadResult result;
        h->templateJobs.loadInstrumentAsync (writeKit (folder.getFolder(), "Kit", { 40 }), result.callback());
        // No message loop has run since the call, so the callback must have been made before
        // loadInstrumentAsync returned. The valid loads in the tests below are waited for instead.
        EXPECT_TRUE (result.called) << channel;
        EXPECT_FALSE (result.ok) << channel;
        EXPECT_EQ (result.error, "Invalid channel.") << channel;
    }
}

//==============================================================================
TEST (InstrumentLoading, AKitLoadedIntoADrumPartWithoutLanesGetsTheStarterLanes)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Generative, GenerativePart::Drum });
    // Selecting the second part sends the load to channel 2, which is why the instrument path is
    // checked there further down.
    h->parameterMirror.selectGenerativePartAndLoad (1);
    pushDummyStep (h);

    const auto kit = writeKit (folder.getFolder(), "Kit", { 36, 38, 42 });
    LoadResult result;
    h->templateJobs.loadInstrumentAsync (kit, result.callback());
    // The callback arrives through the message loop, so the test has to run it until the flag is
    // set. The ASSERT ends the test on a timeout, before results that do not exist are read.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return result.called; }, 10000));
    ASSERT_TRUE (result.ok) << result.error;

    const auto& lanes = partAt (h, 1).drumLanes;
    ASSERT_EQ (keysOf (lanes), (std::vector<int> { 36, 38, 42 }));
    // The starter pattern depends on the key. 36 and 38 take turns every four steps, on 0, 4, 8
    // and 12, while 42 fills the even steps and is louder on those same four.
    EXPECT_EQ (stepsOf (lanes[0]), (std::vector<std::pair<int, int>> { { 0, 110 }, { 8, 110 } }));
    EXPECT_EQ (stepsOf (lanes[1]), (std::vector<std::pair<int, int>> { { 4, 105 }, { 12, 105 } }));
    EXPECT_EQ (stepsOf (lanes[2]), (std::vector<std::pair<int, int>> { { 0, 95 }, { 2, 70 }, { 4, 95 }, { 6, 70 },
                                                                      { 8, 95 }, { 10, 70 }, { 12, 95 }, { 14, 70 } }));

    for (const auto& lane : lanes)
    {
        // Step 3 is silent in all three lanes, so this shows that silent steps also get full
        // probability and a single hit, ready for when they are switched on.
        EXPECT_EQ (lane.probabilities[3], 100);
        EXPECT_EQ (lane.ratchets[3], 1);
        EXPECT_EQ (lane.velocityLevel, 127);
    }

    // Starter lanes replace nothing, so they are no kit change: the history stays.
    EXPECT_TRUE (h->undoHistory.getUndoManager().canUndo());
    EXPECT_EQ (h->channelInstruments.getInstrumentFile (2), kit.getFullPathName());
    EXPECT_EQ (h->liveTemplate.getRecentInstruments().getFile (0), kit);
}

TEST (InstrumentLoading, AKitChangeIsOneUndoStepThatSwapsKitAndLanes)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Drum });

    // The kits share key 36 and differ in the rest, so changing from one to the other keeps one
    // lane, drops 38 and 42 and adds 46.
    const auto firstKit = writeKit (folder.getFolder(), "First", { 36, 38, 42 });
    const auto secondKit = writeKit (folder.getFolder(), "Second", { 36, 46 });

    LoadResult first;
    h->templateJobs.loadInstrumentAsync (firstKit, first.callback());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return first.called; }, 10000));
    ASSERT_TRUE (first.ok) << first.error;
    // A copy, not a reference, because the second load replaces the lanes in the live part and
    // undo is later compared with this state.
    const auto firstLanes = partAt (h, 0).drumLanes;
    // Starts the history empty, so that the kit change is the one step on it and the canUndo()
    // check after undoing can prove that it was not split in two.
    h->undoHistory.clear();

    LoadResult second;
    h->templateJobs.loadInstrumentAsync (secondKit, second.callback());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.called; }, 10000));
    ASSERT_TRUE (second.ok) << second.error;
    const auto secondLanes = partAt (h, 0).drumLanes;
    ASSERT_EQ (keysOf (secondLanes), (std::vector<int> { 36, 46 }));

    auto& manager = h->undoHistory.getUndoManager();
    EXPECT_EQ (manager.getUndoDescription(), "Change Drum Kit");

    // A swap is complete when three places agree: the recorded path, the lanes of the part and the
    // name of the instrument the engine has loaded.
    auto kitOnChannel = [&] (const juce::File& kit, const std::vector<DrumLane>& lanes)
    {
        return h->channelInstruments.getInstrumentFile (1) == kit.getFullPathName() && partAt (h, 0).drumLanes == lanes
               && h->samplerEngine.getChannel (1).instrumentNames == kit.getFileNameWithoutExtension();
    };

    ASSERT_TRUE (h->undoHistory.undo());
    // Undo brings the kit back by loading its file again, so the state is awaited in the message
    // loop and not read right after undo() returns.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return kitOnChannel (firstKit, firstLanes); }, 10000));
    EXPECT_FALSE (manager.canUndo());

    ASSERT_TRUE (h->undoHistory.redo());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return kitOnChannel (secondKit, secondLanes); }, 10000));
}

TEST (InstrumentLoading, AKitChangeWithNoKitFileToGoBackToClearsTheHistory)
{
    struct Case
    {
        const char* name;
        // A function instead of a string, because the temporary folder is created anew for each
        // case inside the loop.
        std::function<juce::String (const juce::File&)> previousPath;
    };

    // None of the three paths leads to a kit file that undo could load again: one is empty, one
    // names a file that does not exist and one is a directory.
    const std::vector<Case> cases {
        { "nothing loaded", [] (const juce::File&) { return juce::String(); } },
        { "a file gone since", [] (const juce::File& folder) { return folder.getChildFile ("gone.json").getFullPathName(); } },
        { "a sample folder", [] (const juce::File& folder) { return folder.getFullPathName(); } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        TemporaryFolder folder;
        installParts (h, { GenerativePart::Drum });
        // Lane 35 is missing from the new kit and has to go, which makes this a real kit change. A
        // part without lanes would get starter lanes and keep its history.
        h->templateEdits.setDrumLanes (0, { laneFor (35, { 0 }) });
        h->channelInstruments.setInstrumentFile (1, c.previousPath (folder.getFolder()));
        pushDummyStep (h);

        LoadResult result;
        h->templateJobs.loadInstrumentAsync (writeKit (folder.getFolder(), "Kit", { 36, 38 }), result.callback());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return result.called; }, 10000)) << c.name;

        EXPECT_EQ (keysOf (partAt (h, 0).drumLanes), (std::vector<int> { 36, 38 })) << c.name;
        // The earlier step has to be gone too, not just the kit change left unrecorded: undoing
        // past a change that cannot be reversed would mix old steps with the new lanes.
        EXPECT_FALSE (h->undoHistory.getUndoManager().canUndo()) << c.name;
    }
}

TEST (InstrumentLoading, OnlyTheLaterOfTwoQuickLoadsCompletes)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative });

    const auto first = writeSineInstrument (folder.getFolder(), "First", 60);
    const auto second = writeSineInstrument (folder.getFolder(), "Second", 72);

    LoadResult earlier, later;
    h->templateJobs.loadInstrumentAsync (first, earlier.callback());
    // The first load was started for channel 1 and the second goes to channel 2. A new load
    // replaces the pending one even when it is meant for another part.
    h->parameterMirror.selectGenerativePartAndLoad (1);
    h->templateJobs.loadInstrumentAsync (second, later.callback());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return later.called; }, 10000));
    // Gives the replaced load time to finish by mistake; without this wait the checks below could
    // pass merely because they ran early.
    runMessageLoopFor (100);

    EXPECT_TRUE (later.ok) << later.error;
    // The replaced load ends without any callback, neither success nor error, so a caller must not
    // count on being told.
    EXPECT_FALSE (earlier.called);
    EXPECT_EQ (h->channelInstruments.getInstrumentFile (2), second.getFullPathName());
    EXPECT_TRUE (h->channelInstruments.getInstrumentFile (1).isEmpty());
    EXPECT_FALSE (h->samplerEngine.getChannel (1).instrumentLoaded);
    EXPECT_EQ (h->liveTemplate.getRecentInstruments().getNumFiles(), 1);
}

TEST (InstrumentLoading, ALoadIntoATemplateWithoutPartsAddsTheFirstPart)
{
    // No parts are installed, so the load itself has to create the part that it fills.
    ProcessorHarness h;
    TemporaryFolder folder;
    const auto sine = writeSineInstrument (folder.getFolder(), "Sine");
    // Channel 1 is marked as missing a file before the load. The new instrument has to clear that
    // mark, or the channel would name a loaded and a missing file at once.
    h->channelInstruments.setMissingInstrumentFile (1, "/missing/instrument.json");

    LoadResult result;
    h->templateJobs.loadInstrumentAsync (sine, result.callback());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return result.called; }, 10000));

    EXPECT_TRUE (result.ok) << result.error;
    ASSERT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 1u);
    EXPECT_EQ (partAt (h, 0).midiChannel, 1);
    EXPECT_EQ (h->channelInstruments.getInstrumentFile (1), sine.getFullPathName());
    EXPECT_TRUE (h->channelInstruments.getMissingInstrumentFile (1).isEmpty());
}
