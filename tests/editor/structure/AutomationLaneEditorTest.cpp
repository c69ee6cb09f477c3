// The automation lane editor: what its fields and rows read and write, switching modes, the
// turn-off question on the way to Off, and the graph's mouse editing.
#include "editor/EditorFixture.h"
#include "editor/ScriptedPrompts.h"
#include "processor/PartTestFixtures.h"

#include "editor/structure/AutomationLaneEditor.h"
#include "editor/structure/AutomationTargetInfo.h"
#include "processor/ParamIDs.h"

// Drives an automation lane editor panel against a processor harness and checks the lane stored in
// the part after each edit. A test stores a lane, builds a panel on it, acts on the panel's own
// fields, buttons, mode box or graph, then reads the lane back from the part. The accessor struct
// hands out the panel's inner controls and runs its timer and refresh steps on demand, so tests
// need not wait for the clock. Some edits act at once while others arrive as messages, so the
// steps that depend on a message pump the message loop first. The graph tests add pixel arithmetic
// that turns lane positions and levels into mouse points.
struct AutomationLaneEditorAccess
{
    using Panel = AutomationLaneEditor;
    static juce::ComboBox& modeBox (Panel& p) { return p.modeBox; }
    static Panel::CommitField& lengthField (Panel& p) { return p.lengthField; }
    static Panel::CommitField& chanceField (Panel& p) { return p.chanceField; }
    static Panel::Graph& graph (Panel& p) { return p.graph; }
    // Gives the live vector, not a copy. A refresh may rebuild the rows, so a row fetched earlier
    // is good only while the number of points stays the same.
    static std::vector<std::unique_ptr<Panel::PointRow>>& rows (Panel& p) { return p.rows; }
    static const AutomationLane& workingLane (Panel& p) { return p.lane; }
    static void refresh (Panel& p) { p.refreshFromLane(); }
    // Runs one timer tick directly, which makes the moment at which the panel notices an outside
    // change exact.
    static void timerStep (Panel& p) { p.timerCallback(); }
    static juce::String formatMeasure (float x) { return Panel::formatMeasure (x); }
    static juce::TextButton& addPointButton (Panel& p) { return p.addPointButton; }
    static juce::TextButton& clearPointsButton (Panel& p) { return p.clearPointsButton; }
};

using namespace orvo::test;

namespace automationlaneeditortest
{
using Access = AutomationLaneEditorAccess;

// Sets only mode, length and points. The rest keeps the lane's defaults, and tests lean on that:
// the chance field opens at 100, and a loop of 1 bar is drawn as a glide-back loop over 2 bars.
AutomationLane laneOf (AutomationLane::Mode mode, float length, std::vector<AutomationPoint> points)
{
    AutomationLane lane;
    lane.mode = mode;
    lane.length = length;
    lane.points = std::move (points);
    return lane;
}

/** Puts text into a field the way typing does: the change notice arrives as a message. */
void enter (AutomationLaneEditor::CommitField& field, const juce::String& text)
{
    runMessageLoopFor (10); // the refresh an earlier edit posted comes before the user types again
    field.setText (text, true);
    // The field commits only when it is marked as edited, and the mark is set by the posted
    // notice. Without this wait, a Return or focus loss right after setText would find an
    // untouched field and store nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&field] { return field.edited; }, 2000));
}

/** Types into a field and presses Return. */
void type (AutomationLaneEditor::CommitField& field, const juce::String& text)
{
    enter (field, text);
    // The handler is called directly, so the commit has happened when this returns and the caller
    // can check the stored lane at once.
    field.onReturnKey();
}

class LaneEditorTest : public ::testing::Test
{
protected:
    ProcessorHarness h;
    ScriptedPrompts prompts;
    // Declared last so that it is destroyed first, while the processor and the prompts it was
    // built on still exist.
    std::unique_ptr<AutomationLaneEditor> panel;

    // Two parts are needed because the tests edit index 1 by default, which is the second one.
    void SetUp() override { installParts (h, { GenerativePart::Generative, GenerativePart::Generative }); }

    /** Stores a lane into part 2 and opens its editor. */
    AutomationLaneEditor& open (AutomationTarget target, const AutomationLane& lane, int part = 1)
    {
        // The lane goes in before the panel is built, so the panel's fields, rows and graph start
        // out showing it.
        h->automation.setAutomationLane (part, target, lane);
        // Assigning the new panel destroys the previous one, so references obtained from an
        // earlier open in the same test must not be used after this.
        panel = std::make_unique<AutomationLaneEditor> (AutomationLaneEditor::Topics { { h->automation, h->generativeEngine, h->undoHistory, h->parameters }, h->transport },
                                                        part, target, prompts);
        return *panel;
    }

    // Refers to the part's own lane rather than the panel's working copy, so a check through it
    // proves that an edit reached the processor.
    const AutomationLane& stored (AutomationTarget target, int part = 1) { return partAt (h, part).automation[(size_t) target]; }

    // Keeps the stored order instead of sorting, so comparing the result also checks that the lane
    // is in order.
    static std::vector<float> positionsOf (const AutomationLane& lane)
    {
        std::vector<float> positions;
        for (const auto& point : lane.points)
            positions.push_back (point.position);
        return positions;
    }
};
} // namespace automationlaneeditortest

using namespace automationlaneeditortest;

TEST (AutomationLaneEditorTexts, LevelsAndBarsReadAndWriteInTheTargetsUnits)
{
    struct Shown
    {
        AutomationTarget target;
        float units;
        juce::String text;
    };
    const Shown shown[] = {
        { AutomationCutoff, 1500.0f, "1.50k" }, { AutomationCutoff, 440.0f, "440" }, { AutomationCutoff, 20000.0f, "20.00k" },
        { AutomationVolume, -100.0f, "-inf" },  { AutomationVolume, -6.0f, "-6.0" },  { AutomationResonance, 0.71f, "0.71" },
        { AutomationPan, -0.5f, "-0.50" },
    };
    for (const auto& c : shown)
    {
        const auto& info = AutomationTargetInfo::of (c.target);
        // Units go to a lane value and back to text, so this covers the scaling as well as the
        // wording. For Cutoff, 1500 becomes a lane value and must come back as 1.50k; for Volume,
        // -100 is the bottom and reads -inf.
        EXPECT_EQ (AutomationTargetInfo::formatLevel (c.target, info.toLaneValue (c.units)), c.text);
    }

    struct Typed
    {
        AutomationTarget target;
        juce::String text;
        float units;
    };
    // Case and surrounding spaces must not matter, and a k multiplies by 1000. Text without a
    // number gives 0 units, which for Cutoff is raised to 20 but for Volume is a valid level of
    // 0.0, not the silent bottom.
    const Typed typed[] = {
        { AutomationCutoff, "2k", 2000.0f },        { AutomationCutoff, " 2.5K ", 2500.0f },
        { AutomationCutoff, "440", 440.0f },        { AutomationVolume, " -INF ", -100.0f },
        { AutomationVolume, "-6", -6.0f },          { AutomationPan, "-0.5", -0.5f },
        // No number reads as 0 units, clamped into the range.
        { AutomationCutoff, "loud", 20.0f },        { AutomationVolume, "loud", 0.0f },
        { AutomationPan, "", 0.0f },
    };
    for (const auto& c : typed)
        EXPECT_NEAR (AutomationTargetInfo::of (c.target).toUnits (AutomationTargetInfo::parseLevel (c.target, c.text)), c.units,
                     std::abs (c.units) * 1.0e-4f + 1.0e-4f)
            << c.text;

    // Trailing zeros after the decimal point go, but those of a whole number stay: 8.0 reads 8,
    // while 10 must not shrink to 1 nor 0 to nothing. Three decimals are kept so that an eighth
    // such as 2.125 shows exactly.
    for (const auto& [measures, text] : { std::pair (8.5f, "8.5"), std::pair (8.0f, "8"), std::pair (2.125f, "2.125"),
                                          std::pair (10.0f, "10"), std::pair (0.0f, "0") })
        EXPECT_EQ (Access::formatMeasure (measures), text);
}

TEST_F (LaneEditorTest, TheLoopFieldsClampTheLengthStretchTheShapeAndReadTheChanceInPercent)
{
    auto& p = open (AutomationCutoff, laneOf (AutomationLane::Loop, 2.0f, { { 1.0f, 0.5f } }));
    EXPECT_EQ (Access::lengthField (p).getText(), "2.00");
    EXPECT_EQ (Access::chanceField (p).getText(), "100");

    type (Access::lengthField (p), "4");
    EXPECT_EQ (stored (AutomationCutoff).length, 4.0f);
    // Doubling the length from 2 to 4 scales each position by 4 / 2, so the point at 1 moves to 2
    // and stays halfway through the loop.
    EXPECT_EQ (stored (AutomationCutoff).points[0].position, 2.0f) << "the shape stretches with the loop";

    // Lengths are held between 0.25 and 64. Text that is no number counts as 0 and so ends at the
    // lower limit.
    for (const auto& [text, length] : { std::pair ("100", 64.0f), std::pair ("0.1", 0.25f), std::pair ("bars", 0.25f) })
    {
        type (Access::lengthField (p), text);
        EXPECT_EQ (stored (AutomationCutoff).length, length) << text;
    }

    // The field is in percent and the lane stores a fraction, so 150 is cut to 1.0 and 35 becomes
    // 0.35.
    type (Access::chanceField (p), "150");
    EXPECT_EQ (stored (AutomationCutoff).chance, 1.0f);
    type (Access::chanceField (p), "35");
    EXPECT_FLOAT_EQ (stored (AutomationCutoff).chance, 0.35f);
    Access::refresh (p);
    EXPECT_EQ (Access::chanceField (p).getText(), "35");

    // A field that was not typed in commits nothing when it loses the focus.
    h->automation.setAutomationLane (1, AutomationCutoff, laneOf (AutomationLane::Loop, 3.0f, {}));
    // Nothing has refreshed the panel since the lane was replaced, so the field still shows an
    // older length. Committing that text here would overwrite the 3.
    Access::lengthField (p).onFocusLost();
    EXPECT_EQ (stored (AutomationCutoff).length, 3.0f);
}

TEST_F (LaneEditorTest, SwitchingModesKeepsTheShapeOrStartsItFlatAtTheKnobsLevel)
{
    // Pan 0 is the middle of its range and so lane value 0.5, the level at which a lane without
    // points must start.
    h->parameterMirror.writeParameter (ParamIDs::generativePartPan, 0.0f);

    // Mode box ids are 1 for Off, 2 for Loop and 3 for Timeline. Loop positions count from 0 and
    // timeline positions from 1, so the same flat bar runs from 0 to 1 in one and from 1 to 2 in
    // the other.
    for (const auto& [modeId, positions] : { std::pair (2, std::vector<float> { 0.0f, 1.0f }), std::pair (3, std::vector<float> { 1.0f, 2.0f }) })
    {
        auto& p = open (AutomationPan, laneOf (AutomationLane::Off, 1.0f, {}));
        // The synchronous notice runs the mode change inside this call, so the stored lane can be
        // checked on the next line.
        Access::modeBox (p).setSelectedId (modeId, juce::sendNotificationSync);
        EXPECT_EQ (positionsOf (stored (AutomationPan)), positions);
        for (const auto& point : stored (AutomationPan).points)
            EXPECT_FLOAT_EQ (point.value, 0.5f) << "flat at the centre the pan knob stands at";
    }

    auto& p = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.1f }, { 0.5f, 0.2f }, { 1.0f, 0.3f } }));
    Access::modeBox (p).setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (stored (AutomationVolume).mode, AutomationLane::Timeline);
    // Going to Timeline adds 1 to each position and going back subtracts it, so a round trip
    // leaves the shape and the levels' spacing as they were.
    EXPECT_EQ (positionsOf (stored (AutomationVolume)), (std::vector<float> { 1.0f, 1.5f, 2.0f }));
    Access::modeBox (p).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (positionsOf (stored (AutomationVolume)), (std::vector<float> { 0.0f, 0.5f, 1.0f }));
    EXPECT_EQ (stored (AutomationVolume).length, 1.0f);

    // A timeline reaching past a whole number of quarter bars gets the next quarter.
    auto& q = open (AutomationVolume, laneOf (AutomationLane::Timeline, 1.0f, { { 1.0f, 0.1f }, { 2.1f, 0.3f } }));
    Access::modeBox (q).setSelectedId (2, juce::sendNotificationSync);
    // The last point at 2.1 becomes loop position 1.1, and rounding up to the next quarter gives
    // 1.25. Rounding to the nearest would give 1.0 and leave the point outside the loop.
    EXPECT_EQ (stored (AutomationVolume).length, 1.25f);
}

TEST_F (LaneEditorTest, TurningALaneOffAsksWhereTheKnobStaysAndCancelPutsTheModeBack)
{
    const auto loop = laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.1f }, { 0.5f, 0.9f } });
    auto& p = open (AutomationVolume, loop);

    Access::modeBox (p).setSelectedId (1, juce::sendNotificationSync);
    // The mode box notifies synchronously, so the question is already open here. The menus list
    // keeps earlier entries, so later counts include this one.
    ASSERT_EQ ((int) prompts.menus.size(), 1);
    prompts.choose (4); // Cancel
    EXPECT_EQ (Access::modeBox (p).getSelectedId(), 2);
    EXPECT_EQ (stored (AutomationVolume).mode, AutomationLane::Loop);

    Access::modeBox (p).setSelectedId (1, juce::sendNotificationSync);
    prompts.choose (1); // Highest
    EXPECT_EQ (stored (AutomationVolume).mode, AutomationLane::Off);
    EXPECT_EQ (stored (AutomationVolume).points.size(), 2u) << "the points stay for switching on again";

    auto& q = open (AutomationVolume, loop);
    Access::clearPointsButton (q).triggerClick();
    // A triggered click is delivered as a message, hence the wait. This is the third menu, after
    // the two opened from the mode box.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return prompts.menus.size() == 3; }, 2000));
    prompts.choose (2);
    EXPECT_EQ (stored (AutomationVolume).mode, AutomationLane::Off);
    // Clearing asks the same question as choosing Off, but removes the points too, whereas Off
    // alone keeps them.
    EXPECT_TRUE (stored (AutomationVolume).points.empty());
}

TEST_F (LaneEditorTest, RowsShowTimelineBarsFromThePartsEntryAndWriteTypedLevels)
{
    partAt (h, 1).arrangeEnterMeasure = 5;
    auto& p = open (AutomationCutoff, laneOf (AutomationLane::Timeline, 1.0f, { { 1.0f, 0.0f }, { 2.0f, 1.0f } }));
    auto& rows = Access::rows (p);
    ASSERT_EQ (rows.size(), 2u);
    // A timeline row shows position + entry - 1, so with the entry at 5 lane position 1 reads 5.
    // The entry is set before opening so that the first fill uses it.
    EXPECT_EQ (rows[0]->position.getText(), "5");
    EXPECT_EQ (rows[1]->level.getText(), "20.00k");

    enter (rows[0]->position, "7.5");
    // Return in the level field commits the position typed beside it as well. 7.5 becomes 7.5 - 5
    // + 1 = 3.5, which passes the point at 2, so the edited point ends up second.
    type (rows[0]->level, "2k");
    const auto& lane = stored (AutomationCutoff);
    ASSERT_EQ (lane.points.size(), 2u);
    EXPECT_EQ (positionsOf (lane), (std::vector<float> { 2.0f, 3.5f })) << "sorted, and counted from the entry";
    EXPECT_NEAR (AutomationTargetInfo::of (AutomationCutoff).toUnits (lane.points[1].value), 2000.0f, 0.5f);

    // A Volume level typed as -INF in any case is the bottom.
    auto& v = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.7f } }));
    enter (Access::rows (v)[0]->level, "  -INF ");
    // Leaving an edited field commits just as Return does.
    Access::rows (v)[0]->level.onFocusLost();
    EXPECT_EQ (stored (AutomationVolume).points[0].value, 0.0f);
}

TEST_F (LaneEditorTest, AddingAndRemovingPoints)
{
    auto& p = open (AutomationPan, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.2f }, { 0.95f, 0.4f } }));
    Access::addPointButton (p).triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([this] { return stored (AutomationPan).points.size() == 3; }, 2000));
    // The new point goes after the last one and copies its level. From 0.95 the step would pass
    // the end of the 1 bar loop, so it stops at 1.0.
    EXPECT_EQ (stored (AutomationPan).points[2].position, 1.0f) << "clamped to the loop's end";
    EXPECT_EQ (stored (AutomationPan).points[2].value, 0.4f);

    // Removing the only point turns the lane off; the refresh then hides the rows and the graph.
    auto& q = open (AutomationPan, laneOf (AutomationLane::Timeline, 1.0f, { { 3.0f, 0.2f } }));
    Access::rows (q)[0]->remove.triggerClick();
    // Two waits, because the lane changes first and the panel catches up afterwards. No turn-off
    // question has to be answered on this path.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return stored (AutomationPan).mode == AutomationLane::Off; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return Access::rows (q).empty() && ! Access::graph (q).isVisible(); }, 2000));
}

TEST_F (LaneEditorTest, TheTimerFollowsLaneChangesMadeElsewhere)
{
    auto& p = open (AutomationResonance, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.2f } }));
    h->automation.setAutomationLane (1, AutomationResonance, laneOf (AutomationLane::Timeline, 1.0f, { { 1.0f, 0.2f }, { 4.0f, 0.6f } }));
    Access::timerStep (p);
    EXPECT_EQ (Access::modeBox (p).getSelectedId(), 3);
    EXPECT_EQ (Access::rows (p).size(), 2u);

    // The part moving its entry shifts the bars shown.
    partAt (h, 1).arrangeEnterMeasure = 3;
    // The lane itself has not changed this time, so the timer must watch the part's entry too.
    // Position 4 with the entry at 3 reads 4 + 3 - 1 = 6.
    Access::timerStep (p);
    EXPECT_EQ (Access::rows (p)[1]->position.getText(), "6");
}

TEST_F (LaneEditorTest, AFieldWithTheFocusHoldsOffTheRefreshUntilTheFocusLeaves)
{
    auto& p = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.5f }, { 1.0f, 0.5f } }));
    // A component can take the keyboard focus only while it is showing, so the panel needs a
    // desktop window here.
    p.addToDesktop (0);
    p.setVisible (true);
    auto* row = Access::rows (p)[0].get();
    row->level.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([row] { return row->level.hasKeyboardFocus (true); }, 2000));
    const auto shownBefore = row->level.getText();

    // A recording replaces the lane meanwhile.
    h->automation.setAutomationLane (1, AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 1.0f }, { 1.0f, 0.0f } }));
    Access::timerStep (p);
    EXPECT_EQ (row->level.getText(), shownBefore);

    // A refresh that runs anyway keeps the rows while the number of points is the same.
    Access::refresh (p);
    // Comparing addresses shows that the row was kept, not rebuilt with equal text. Rebuilding it
    // would destroy the field the user is typing in.
    ASSERT_EQ (Access::rows (p)[0].get(), row);
    EXPECT_EQ (row->level.getText(), shownBefore);

    row->level.giveAwayKeyboardFocus();
    ASSERT_FALSE (row->level.hasKeyboardFocus (true));
    Access::timerStep (p);
    EXPECT_EQ (Access::rows (p)[0]->level.getText(), "12.0") << "the change shows once the focus has left";
    // Had losing the focus written the old text back, the replaced level of 1.0 would have
    // returned to 0.5.
    EXPECT_EQ (stored (AutomationVolume).points[0].value, 1.0f) << "an untouched field commits nothing";
}

//==============================================================================
// The graph is 372 x 130 in the panel: its plot runs from x 34 over 304 px and from y 10 over 110 px.
class LaneGraphTest : public LaneEditorTest
{
protected:
    static constexpr float plotX = 34.0f, plotW = 304.0f, plotBottom = 120.0f, plotH = 110.0f;

    /** The graph point of a position and level for a range of positions. */
    static juce::Point<float> at (float position, float value, float rangeStart, float rangeEnd)
    {
        // Positions map linearly across the plot and levels upwards from its bottom. Position 0.3
        // and level 0.5 over a range of 0 to 2 give x = 34 + 0.3 * 152 = 79.6 and y = 120 - 55 =
        // 65.
        return { plotX + (position - rangeStart) * plotW / (rangeEnd - rangeStart), plotBottom - value * plotH };
    }

    // Sends a drag event even when both ends are equal, so a click in these tests also takes the
    // path that moves a grabbed point.
    void drag (juce::Component& graph, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        SyntheticMouse mouse (graph);
        mouse.press (from, mods);
        graph.mouseDrag (mouse.event (to, mods, true));
        graph.mouseUp (mouse.event (to, {}, true));
    }
};

TEST_F (LaneGraphTest, AClickOnADotSnapsItToTheEighthBarGridAndTheMousesLevel)
{
    // A glide-back loop of 1 bar shows 2 bars: the shape and its way back.
    auto& p = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.2f }, { 0.3f, 0.5f }, { 1.0f, 0.2f } }));
    auto& graph = Access::graph (p);
    // The plot constants hold only for this size, so a layout change fails here rather than as
    // puzzling positions below.
    ASSERT_EQ (graph.getWidth(), 372);
    ASSERT_EQ (graph.getHeight(), 130);

    const auto dot = at (0.3f, 0.5f, 0.0f, 2.0f);
    // 5.5 px above the dot still grabs it, and 5.5 / 110 raises the level by 0.05 to 0.55: the dot
    // jumps to the mouse instead of keeping its offset. Position 0.3 is 2.4 eighths, which rounds
    // to 2, or 0.25.
    drag (graph, dot.translated (0.0f, -5.5f), dot.translated (0.0f, -5.5f));
    const auto& lane = stored (AutomationVolume);
    ASSERT_EQ (lane.points.size(), 3u);
    EXPECT_EQ (lane.points[1].position, 0.25f);
    EXPECT_NEAR (lane.points[1].value, 0.55f, 1.0e-5f);
    EXPECT_FALSE (graph.isDragging());
}

TEST_F (LaneGraphTest, DraggedPointsStopAtTheirNeighboursAndTheLanesEnds)
{
    const auto loop = laneOf (AutomationLane::Loop, 1.0f, { { 0.25f, 0.2f }, { 0.5f, 0.5f }, { 0.75f, 0.2f } });
    struct Case
    {
        const char* what;
        int point;
        float toPosition;
        juce::ModifierKeys mods;
        float expected;
    };
    // Each case starts from a fresh copy of the loop. A point may land exactly on its neighbour
    // but not pass it. 0.43 is 3.44 eighths, so the grid gives 0.375, while Shift leaves 0.43. The
    // target 1.6 is inside the drawn 2 bars yet beyond the loop's 1.
    const Case cases[] = {
        { "the first point stops at 0", 0, -0.5f, juce::ModifierKeys::leftButtonModifier, 0.0f },
        { "a point stops on its right neighbour", 1, 0.9f, juce::ModifierKeys::leftButtonModifier, 0.75f },
        { "eighths without Shift", 1, 0.43f, juce::ModifierKeys::leftButtonModifier, 0.375f },
        { "hundredths with Shift", 1, 0.43f, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier, 0.43f },
        { "the last point stops at the loop's end", 2, 1.6f, juce::ModifierKeys::leftButtonModifier, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = open (AutomationVolume, loop);
        const auto& from = loop.points[(size_t) c.point];
        drag (Access::graph (p), at (from.position, from.value, 0.0f, 2.0f), at (c.toPosition, from.value, 0.0f, 2.0f), c.mods);
        EXPECT_NEAR (stored (AutomationVolume).points[(size_t) c.point].position, c.expected, 1.0e-5f) << c.what;
    }

    // A timeline whose last point is at 2 shows bars 1 to 5: a drag reaches 5, the next one 6.
    auto& p = open (AutomationVolume, laneOf (AutomationLane::Timeline, 1.0f, { { 1.0f, 0.2f }, { 2.0f, 0.5f } }));
    drag (Access::graph (p), at (2.0f, 0.5f, 1.0f, 5.0f), at (9.0f, 0.5f, 1.0f, 5.0f));
    EXPECT_EQ (stored (AutomationVolume).points[1].position, 5.0f);
    // The drawn range has grown with the last point, so the press must be worked out for bars 1 to
    // 6. With the old range, position 5 would lie at x 338 instead of 277.2 and the press would
    // miss the dot.
    drag (Access::graph (p), at (5.0f, 0.5f, 1.0f, 6.0f), at (9.0f, 0.5f, 1.0f, 6.0f));
    EXPECT_EQ (stored (AutomationVolume).points[1].position, 6.0f);
    drag (Access::graph (p), at (1.0f, 0.2f, 1.0f, 7.0f), at (-3.0f, 0.2f, 1.0f, 7.0f));
    EXPECT_EQ (stored (AutomationVolume).points[0].position, 1.0f) << "the first point stays on bar 1";
}

TEST_F (LaneGraphTest, ClicksAddPointsOnlyOnFreePlotSpaceInsideTheShape)
{
    const auto loop = laneOf (AutomationLane::Loop, 1.0f, { { 0.0f, 0.2f }, { 0.5f, 0.5f } });
    const auto dot = at (0.5f, 0.5f, 0.0f, 2.0f);
    struct Case
    {
        const char* what;
        juce::Point<float> press;
        size_t expectedPoints;
    };
    // A bar is 152 px wide here, so 10 px to the right is about position 0.57: past the last
    // point, but still within the loop's length of 1. A press at 1.5 is inside the plot but falls
    // on the way back.
    const Case cases[] = {
        { "9 px from a dot grabs it", dot.translated (9.0f, 0.0f), 2 },
        { "10 px away adds a point", dot.translated (10.0f, 0.0f), 3 },
        { "the way back of a glide-back loop takes none", at (1.5f, 0.5f, 0.0f, 2.0f), 2 },
        { "nor does the margin outside the plot", { 10.0f, 60.0f }, 2 },
    };
    for (const auto& c : cases)
    {
        auto& p = open (AutomationVolume, loop);
        drag (Access::graph (p), c.press, c.press);
        EXPECT_EQ (stored (AutomationVolume).points.size(), c.expectedPoints) << c.what;
    }

    // A right-click removes the point under it, and nothing elsewhere; the last one turns the lane off.
    auto& p = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, { { 0.5f, 0.5f } }));
    SyntheticMouse mouse (Access::graph (p));
    // Right-clicks act on the press, so no release is sent. This spot is about 46 px left of the
    // point and 44 px above it, well out of reach.
    mouse.press (at (0.2f, 0.9f, 0.0f, 2.0f), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (stored (AutomationVolume).points.size(), 1u);
    // The point stands where the loop's second one did and the range is the same, so the earlier
    // dot still marks it.
    mouse.press (dot, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (stored (AutomationVolume).mode, AutomationLane::Off);

    // An empty lane shows no shape and takes no clicks.
    auto& e = open (AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, {}));
    drag (Access::graph (e), dot, dot);
    EXPECT_TRUE (stored (AutomationVolume).points.empty());
}
