// The drum grid's cell and lane menus: what their items show for a step or lane, what each choice
// does to the lanes as one "Drum Pattern" undo step, the level mode, and answers that arrive after
// the lane or part went.
#include "editor/parts/DrumPanelFixture.h"
#include "editor/parts/DrumChooser.h"
#include "editor/parts/DrumLaneMenus.h"
#include "editor/parts/EuclideanLaneEditor.h"

using namespace orvo::test;

namespace drumlanemenustest
{
// Opens a menu through the panel, inspects its recorded items, then answers it by item text or by
// ID. The answer is separate from the opening, so a test can change lanes, parts or the panel in
// between. Lanes are compared whole where possible, which also catches changes to fields that a
// choice should leave alone.
class DrumLaneMenusTest : public DrumPanelFixture
{
protected:
    /** Chooses the item of the last menu with this text. */
    void choose (const juce::String& text)
    {
        const int id = menuItem (text).id;
        // An ID of 0 is how a popup menu reports being dismissed, so a missing item must stop here
        // rather than be sent as an answer.
        ASSERT_NE (id, 0);
        answerMenu (id);
    }

    /** The ticked items of the last menu. */
    std::vector<juce::String> ticked() const
    {
        // In menu order, which for a cell menu means velocity, then chance, then ratchet.
        std::vector<juce::String> result;
        for (const auto& item : menuItems())
            if (item.ticked)
                result.push_back (item.text);
        return result;
    }
};

TEST_F (DrumLaneMenusTest, TheCellMenuShowsTheStepsVelocityChanceAndRatchet)
{
    // 60 and 61 sit on either side of the border between a ghost note and a normal one. Each group
    // ticks at most one item, and a stored value that matches no item leaves its group without a
    // tick.
    const struct
    {
        int velocity, chance, ratchet;
        std::vector<juce::String> ticked;
    } cases[] {
        { 0, 50, 3, { "Off" } },  // an empty step: chance and ratchet are not offered
        { 60, 100, 1, { "Ghost note (soft)", "100%", "1x (off)" } },
        { 61, 75, 2, { "Normal", "75%", "2x" } },
        { 100, 25, 4, { "Normal", "25%", "4x" } },
        { 120, 60, 3, { "Accent (loud)", "3x" } }, // a chance from a file that no item offers
    };

    for (const auto& c : cases)
    {
        auto lane = drumLane (38, { { 4, c.velocity } });
        // Set even for the empty step, so the first case shows that stored values are not ticked
        // while the step is silent.
        lane.probabilities[4] = (std::uint8_t) c.chance;
        lane.ratchets[4] = (std::uint8_t) c.ratchet;
        installDrumParts ({ drumLane (36), lane });

        panel.showCellMenu (1, 4);
        EXPECT_EQ (ticked(), c.ticked) << "velocity " << c.velocity;
        // Steps are counted from 0 in the code and from 1 in the header, so index 4 reads step 5.
        EXPECT_EQ (menuHeaders(), (std::vector<juce::String> { "Snare, step 5", "Chance it plays", "Ratchet" }));
        for (const auto& item : menuItems())
        {
            // IDs 10 to 24 are the chance and ratchet items, which need a step that plays. The
            // others stay enabled on an empty step.
            const bool stepItem = item.id >= 10 && item.id <= 24;
            EXPECT_EQ (item.enabled, ! stepItem || c.velocity != 0) << item.text;
        }
    }

    std::vector<int> ids;
    for (const auto& item : menuItems())
        ids.push_back (item.id);
    // Taken from the last case's menu. The fixed IDs matter because an answer arrives as a bare
    // number.
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3, 4, 10, 11, 12, 13, 21, 22, 23, 24, 30 }));
}

TEST_F (DrumLaneMenusTest, EachCellChoiceChangesOneStepAsOneUndoStep)
{
    auto lane = drumLane (38, { { 6, 100 } });
    // Step 4 is silent but carries a chance and a ratchet, to show that they survive while its
    // velocity is 0.
    lane.probabilities[4] = 50;
    lane.ratchets[4] = 3;
    installDrumParts ({ drumLane (36, { { 4, 90 } }), lane });

    // The rows build on one another: each starts from what the previous choice left, so 25% and 4x
    // carry on to the end, and Off sets the velocity to 0 without resetting either.
    const struct
    {
        const char* item;
        int velocity, chance, ratchet;
    } steps[] {
        { "Accent (loud)", 127, 50, 3 }, // chance and ratchet come back with the step
        { "25%", 127, 25, 3 },
        { "4x", 127, 25, 4 },
        { "Ghost note (soft)", 45, 25, 4 },
        { "Normal", 95, 25, 4 },
        { "Off", 0, 25, 4 },
    };

    for (const auto& s : steps)
    {
        // Leaves the coming choice as the one step in the history, so the undo below can take back
        // nothing else.
        undoManager().clearUndoHistory();
        const auto before = lanes();
        panel.showCellMenu (1, 4);
        choose (s.item);

        const auto& step4 = lanes()[1];
        EXPECT_EQ (step4.velocities[4], s.velocity) << s.item;
        EXPECT_EQ (step4.probabilities[4], s.chance) << s.item;
        EXPECT_EQ (step4.ratchets[4], s.ratchet) << s.item;
        EXPECT_EQ (step4.velocities[6], 100) << "other steps stay";
        EXPECT_EQ (lanes()[0].velocities[4], 90) << "other lanes stay";
        EXPECT_EQ (lastStep(), "Drum Pattern");
        ASSERT_TRUE (harness->undoHistory.undo());
        EXPECT_EQ (lanes(), before);
        // Puts the choice back, as the next row's expected values build on it.
        ASSERT_TRUE (harness->undoHistory.redo());
    }
}

TEST_F (DrumLaneMenusTest, ClearEntireGridClearsEveryLanesStepsOnly)
{
    auto busy = drumLane (36, { { 0, 127 }, { 20, 50 } });
    busy.probabilities[0] = 25;
    busy.ratchets[20] = 2;
    busy.muted = true;
    busy.volume = 0.5f;
    auto euclidean = drumLane (38, { { 3, 80 } });
    euclidean.euclidean = true;
    euclidean.euclideanPulses = 7;
    euclidean.solo = true;
    installDrumParts ({ busy, euclidean }, { drumLane (36, { { 1, 90 } }) });

    // Opened on an empty step of lane 0, yet it clears both lanes: the item works on the grid, not
    // on the clicked cell.
    panel.showCellMenu (0, 1);
    choose ("Clear Entire Grid");

    // Works on a copy and touches just the three step arrays, so mute, solo, volume and the
    // Euclidean settings must come through unchanged.
    auto expectCleared = [] (DrumLane lane)
    {
        lane.velocities.fill (0);
        lane.probabilities.fill (100);
        lane.ratchets.fill (1);
        return lane;
    };
    EXPECT_EQ (lanes(), (std::vector<DrumLane> { expectCleared (busy), expectCleared (euclidean) }));
    EXPECT_EQ (lanes (1)[0].velocities[1], 90) << "the other drum part";
    EXPECT_EQ (lastStep(), "Drum Pattern");
    ASSERT_TRUE (harness->undoHistory.undo());
    EXPECT_EQ (lanes(), (std::vector<DrumLane> { busy, euclidean }));
}

TEST_F (DrumLaneMenusTest, TheLaneMenuNamesItsItemsAfterTheLanesState)
{
    auto lane = drumLane (38);
    lane.muted = true;
    installDrumParts ({ drumLane (36), lane });

    panel.showLaneMenu (1);
    EXPECT_EQ (menuHeaders(), (std::vector<juce::String> { "Snare" }));
    std::vector<std::pair<int, juce::String>> items;
    for (const auto& item : menuItems())
    {
        items.emplace_back (item.id, item.text);
        EXPECT_TRUE (item.enabled) << item.text;
    }
    // Compared as a list, so the order counts too. The IDs do not follow it: 8 stands before 6,
    // and 7 comes last.
    EXPECT_EQ (items, (std::vector<std::pair<int, juce::String>> {
                          { 1, "Unmute" }, { 2, "Solo" }, { 3, "Clear the pattern" }, { 4, "Randomize the pattern" }, { 5, "Euclidean..." },
                          { 8, "Adjust Volume" }, { 6, "Reset Volume" }, { 9, "Adjust Velocity" }, { 10, "Reset Velocity" },
                          { 11, "Replace this drum..." }, { 7, "Remove this drum" } }));
    // A lane starts in volume mode, so this is ticked before anything has been chosen.
    EXPECT_EQ (ticked(), (std::vector<juce::String> { "Adjust Volume" }));

    panel.showLaneMenu (0);
    // The text changes with the lane's state but the ID does not: Mute and Unmute are both 1, Solo
    // and Unsolo both 2.
    EXPECT_EQ (menuItem ("Mute").id, 1);
    choose ("Solo");
    panel.showLaneMenu (0);
    EXPECT_EQ (menuItem ("Unsolo").id, 2);
}

TEST_F (DrumLaneMenusTest, LaneChoicesAreDrumPatternUndoSteps)
{
    // Every field the cases reset starts away from its default, so each choice has something
    // visible to change.
    auto full = drumLane (38, { { 0, 100 }, { 9, 40 } });
    full.probabilities[9] = 50;
    full.ratchets[9] = 3;
    full.muted = true;
    full.solo = true;
    full.volume = 0.3f;
    full.velocityLevel = 60;

    const struct
    {
        const char* item;
        // Applied to a copy of the full lane, so the comparison also demands that the other fields
        // keep their values.
        std::function<void (DrumLane&)> expected;
    } cases[] {
        { "Unmute", [] (DrumLane& l) { l.muted = false; } },
        { "Unsolo", [] (DrumLane& l) { l.solo = false; } },
        { "Clear the pattern", [] (DrumLane& l) { l.velocities.fill (0); l.probabilities.fill (100); l.ratchets.fill (1); } },
        { "Reset Volume", [] (DrumLane& l) { l.volume = 1.0f; } },
        { "Reset Velocity", [] (DrumLane& l) { l.velocityLevel = 127; } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the same lanes instead of the previous result.
        installDrumParts ({ drumLane (36, { { 2, 70 } }), full });
        panel.showLaneMenu (1);
        choose (c.item);

        auto expected = full;
        c.expected (expected);
        EXPECT_EQ (lanes()[1], expected) << c.item;
        EXPECT_EQ (lanes()[0], drumLane (36, { { 2, 70 } }));
        EXPECT_EQ (lastStep(), "Drum Pattern");
        ASSERT_TRUE (harness->undoHistory.undo());
        EXPECT_EQ (lanes()[1], full);
        // A single undo emptied the history, so the choice was recorded as one step.
        EXPECT_FALSE (undoManager().canUndo()) << c.item << ": one step";
    }

    // Removing lanes, down to none.
    installDrumParts ({ drumLane (36), full });
    panel.showLaneMenu (0);
    choose ("Remove this drum");
    EXPECT_EQ (keys(), (std::vector<int> { 38 }));
    // After the first removal the 38 lane has moved up to index 0.
    panel.showLaneMenu (0);
    choose ("Remove this drum");
    EXPECT_TRUE (lanes().empty());
    // Brings back just the last lane removed; the 36 lane went in a step of its own.
    ASSERT_TRUE (harness->undoHistory.undo());
    EXPECT_EQ (keys(), (std::vector<int> { 38 }));
}

TEST_F (DrumLaneMenusTest, RandomizeFillsOnlyThePatternsLength)
{
    auto lane = drumLane (36);
    for (int i = 0; i < 32; ++i)
    {
        // Step i gets velocity 10 + i, values from 10 to 41 that randomizing does not write, so an
        // untouched step can be recognised.
        lane.velocities[(size_t) i] = (std::uint8_t) (10 + i);
        lane.ratchets[(size_t) i] = 3;
        lane.probabilities[(size_t) i] = 40;
    }
    // The lane holds 32 steps but the pattern is 16 long.
    installDrumParts ({ lane }, {}, 16);

    // Random: several tries must give some hits, and every try keeps the rules.
    int hitCount = 0;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        panel.showLaneMenu (0);
        choose ("Randomize the pattern");
        const auto& after = lanes()[0];
        for (int i = 0; i < 32; ++i)
        {
            const int v = after.velocities[(size_t) i];
            // Steps from 16 on keep their velocity: step 20 still has 30.
            if (i >= 16)
            {
                EXPECT_EQ (v, 10 + i) << "past the length";
            }
            else if (v != 0)
            {
                // A hit on the first of each four steps, 0, 4, 8 and 12, is an accent of 127; the
                // rest are 95.
                EXPECT_EQ (v, i % 4 == 0 ? 127 : 95) << i;
            }
            hitCount += i < 16 && v != 0 ? 1 : 0;
            // The ratchets go back to 1 on all 32 steps, past the pattern's length too, while the
            // chances stay at 40.
            EXPECT_EQ (after.ratchets[(size_t) i], 1);
            EXPECT_EQ (after.probabilities[(size_t) i], 40);
        }
    }
    EXPECT_GT (hitCount, 0);
    // Eight tries of 16 steps give 128 places; the bounds ask for at least one hit and at least
    // one rest among them.
    EXPECT_LT (hitCount, 8 * 16);
}

TEST_F (DrumLaneMenusTest, EuclideanAndReplaceOpenTheirEditors)
{
    auto euclidean = drumLane (42);
    euclidean.euclidean = true;
    installDrumParts ({ drumLane (36), drumLane (38), euclidean });

    panel.showLaneMenu (1);
    choose ("Euclidean...");
    // The choice does two things: it turns the lane Euclidean, which is recorded, and opens the
    // editor.
    EXPECT_TRUE (lanes()[1].euclidean);
    EXPECT_EQ (lastStep(), "Drum Pattern");
    EXPECT_NE (dynamic_cast<EuclideanLaneEditor*> (callOut().get()), nullptr);

    undoManager().clearUndoHistory();
    // Emptied so the next check sees the editor opened by the second choice, not the one from the
    // first.
    callOut().reset();
    panel.showLaneMenu (2);
    choose ("Euclidean...");
    EXPECT_NE (dynamic_cast<EuclideanLaneEditor*> (callOut().get()), nullptr);
    EXPECT_FALSE (undoManager().canUndo()) << "already Euclidean: nothing to record";

    panel.showLaneMenu (0);
    choose ("Replace this drum...");
    const auto* chooser = dynamic_cast<DrumChooser*> (callOut().get());
    ASSERT_NE (chooser, nullptr);
    // Opened for replacing, with lane 0's drum as the current one.
    EXPECT_EQ (chooser->getCurrentNote(), 36);
    EXPECT_EQ (callOutArea().getWidth(), 1);
    EXPECT_EQ (callOutArea().getHeight(), 1);
}

TEST_F (DrumLaneMenusTest, AdjustVelocityIsKeptPerPartAndKeyWithoutAnUndoStep)
{
    installDrumParts ({ drumLane (36), drumLane (38) }, { drumLane (38) });

    panel.showLaneMenu (1);
    choose ("Adjust Velocity");
    EXPECT_TRUE (panel.laneShowsVelocity (1));
    EXPECT_FALSE (panel.laneShowsVelocity (0));
    // The level mode is a matter of view, not part of the pattern, so undo knows nothing of it.
    EXPECT_FALSE (undoManager().canUndo());
    panel.showLaneMenu (1);
    EXPECT_EQ (ticked(), (std::vector<juce::String> { "Adjust Velocity" }));
    // Chosen again while ticked: the item sets the mode and does not toggle it.
    choose ("Adjust Velocity");
    EXPECT_TRUE (panel.laneShowsVelocity (1)) << "choosing the mode in force keeps it";

    // A new lane before it: the mode follows the key.
    panel.editLanes ([] (std::vector<DrumLane>& l) { l.insert (l.begin(), drumLane (35)); });
    EXPECT_TRUE (panel.laneShowsVelocity (2));

    // Part 1 has a 38 lane as well, still in volume mode, so the key alone does not identify a
    // mode.
    select (1);
    EXPECT_FALSE (panel.laneShowsVelocity (0)) << "the same key in another drum part";
    select (0);
    panel.showLaneMenu (2);
    choose ("Adjust Volume");
    EXPECT_FALSE (panel.laneShowsVelocity (2));
}

TEST_F (DrumLaneMenusTest, AnAnswerAfterItsLaneOrPartWentDoesNothing)
{
    const auto lanesAtStart = std::vector<DrumLane> { drumLane (36, { { 0, 100 } }), drumLane (38, { { 1, 100 } }) };
    const struct
    {
        const char* what;
        std::function<void()> meanwhile;
    } changes[] {
        { "another part selected", [this] { select (1); } },
        { "a Generative part selected", [this] { select (2); } },
        { "the lane removed", [this] { panel.editLanes ([] (std::vector<DrumLane>& l) { l.pop_back(); }); } },
        { "the lane's drum replaced", [this] { panel.editLanes ([] (std::vector<DrumLane>& l) { l[1].key = 40; }); } },
    };

    for (const auto& change : changes)
    {
        for (const bool cellMenu : { false, true })
        {
            // Part 1 holds 38 at index 0 and 40 at index 1, both with a hit at step 1. A stray
            // answer would clear one of them whether it went by key or by index.
            installDrumParts (lanesAtStart, { drumLane (38, { { 1, 100 } }), drumLane (40, { { 1, 100 } }) });
            if (cellMenu)
                panel.showCellMenu (1, 1);
            else
                panel.showLaneMenu (1);
            // Both answers would silence step 1 of the lane if they took effect.
            const int clearId = cellMenu ? (int) DrumLaneMenus::cellOff : (int) DrumLaneMenus::laneClear;

            change.meanwhile();
            // Read after the change, so the comparison is about the answer alone.
            const auto part0 = lanes (0);
            undoManager().clearUndoHistory();
            answerMenu (clearId);

            EXPECT_EQ (lanes (0), part0) << change.what;
            EXPECT_EQ (lanes (1)[0].velocities[1], 100) << change.what;
            EXPECT_EQ (lanes (1)[1].velocities[1], 100) << change.what;
            EXPECT_FALSE (undoManager().canUndo()) << change.what;
        }
    }

    // A lane added before it: the answer follows its drum. A dismissed menu does nothing.
    installDrumParts (lanesAtStart);
    panel.showLaneMenu (1);
    panel.editLanes ([] (std::vector<DrumLane>& l) { l.insert (l.begin(), drumLane (35, { { 1, 100 } })); });
    // Copied so it can be called twice: first as a dismissal, then as a real choice.
    const auto answer = prompts.menus.back().chosen;
    answer (0);
    EXPECT_EQ (lanes()[2].velocities[1], 100);
    answer (DrumLaneMenus::laneClear);
    // The cleared lane is 38, now at index 2. The new lane at index 0 keeps its hit, so the answer
    // did not go by place either.
    EXPECT_EQ (lanes()[2].velocities[1], 0);
    EXPECT_EQ (lanes()[0].velocities[1], 100);

    // The panel gone.
    auto gone = std::make_unique<DrumPatternPanel> (drumPanelTopics (*harness), prompts);
    const auto menusBefore = prompts.menus.size();
    gone->showLaneMenu (0);
    ASSERT_EQ (prompts.menus.size(), menusBefore + 1);
    // The copy outlives the panel that opened the menu, as a menu still on screen would.
    const auto orphan = prompts.menus.back().chosen;
    gone.reset();
    orphan (DrumLaneMenus::laneRemove);
    // Lanes 35, 36 and 38 are all still there, though the answer asked to remove one.
    EXPECT_EQ (lanes().size(), 3u);
}

TEST_F (DrumLaneMenusTest, AnAnswerAfterThePartsSwappedPlacesDoesNothing)
{
    // The selected place then holds the other drum part, which plays the kept drum too.
    installDrumParts ({ drumLane (36, { { 0, 100 } }), drumLane (38, { { 1, 100 } }) },
                      { drumLane (38, { { 1, 100 } }), drumLane (40, { { 1, 100 } }) });
    // Opened for drum 38 at index 1 of the first part.
    panel.showLaneMenu (1);
    ASSERT_TRUE (harness->partListEdits.movePart (1, 0));
    // The selected index is the same as when the menu opened, and the part there has a 38 lane
    // too. Neither the index nor the key gives the swap away, so the answer has to know which part
    // it was meant for.
    select (0);
    const auto first = lanes (0), second = lanes (1);
    undoManager().clearUndoHistory();

    answerMenu (DrumLaneMenus::laneClear);
    // Both parts are compared: the answer may not reach the part now selected, nor follow the
    // original one to its new place.
    EXPECT_EQ (lanes (0), first);
    EXPECT_EQ (lanes (1), second);
    EXPECT_FALSE (undoManager().canUndo());
}
} // namespace drumlanemenustest
