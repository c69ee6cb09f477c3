// The Euclidean lane editor: its sliders edit the lane live as undo steps of their drag, "Apply to
// grid" copies the rhythm over all 32 steps, "Turn off" keeps the grid, and an edit that arrives
// after the part or lane went is dropped.
#include "editor/parts/DrumPanelFixture.h"
#include "editor/parts/EuclideanLaneEditor.h"

using namespace orvo::test;

/** The editor's controls, for these tests only. */
struct EuclideanLaneEditorAccess
{
    static juce::Slider& steps (EuclideanLaneEditor& e)    { return e.stepsSlider; }
    static juce::Slider& pulses (EuclideanLaneEditor& e)   { return e.pulsesSlider; }
    static juce::Slider& rotation (EuclideanLaneEditor& e) { return e.rotationSlider; }
    static juce::Slider& velocity (EuclideanLaneEditor& e) { return e.velocitySlider; }
    static juce::TextButton& apply (EuclideanLaneEditor& e)   { return e.applyButton; }
    static juce::TextButton& turnOff (EuclideanLaneEditor& e) { return e.turnOffButton; }
};

namespace euclideanlaneeditortest
{
using EA = EuclideanLaneEditorAccess;

class EuclideanLaneEditorTest : public DrumPanelFixture
{
protected:
    // Fields not set here keep what drumLane gives them. The velocity is narrowed to eight bits,
    // so pass a value that fits.
    static DrumLane euclideanLane (int key, int steps, int pulses, int rotation, int velocity = 100)
    {
        auto lane = drumLane (key);
        lane.euclidean = true;
        lane.euclideanSteps = steps;
        lane.euclideanPulses = pulses;
        lane.euclideanRotation = rotation;
        lane.euclideanVelocity = (std::uint8_t) velocity;
        return lane;
    }

    // Throws instead of using ASSERT because it must return a reference. That reference holds only
    // while the call-out slot owns the editor, so a later open() invalidates it.
    EuclideanLaneEditor& open (int lane)
    {
        // Empties the slot first, so an editor left from an earlier call can't pass for the one
        // asked for now.
        callOut().reset();
        panel.showEuclideanEditor (lane);
        auto* editor = dynamic_cast<EuclideanLaneEditor*> (callOut().get());
        if (editor == nullptr)
            throw std::runtime_error ("no Euclidean editor opened");
        return *editor;
    }

    /** A slider drag as the slider reports it: start, value, end. */
    static void drag (juce::Slider& slider, double value)
    {
        slider.onDragStart();
        // The synchronous notification makes the value change arrive between start and end, which
        // is what ties the edit to this drag's undo step.
        slider.setValue (value, juce::sendNotificationSync);
        slider.onDragEnd();
    }
};

TEST_F (EuclideanLaneEditorTest, ApplyToGridRepeatsTheRhythmOverAll32Steps)
{
    const struct
    {
        int steps, pulses, rotation;
        // The steps that must sound, counted over the whole grid. A cycle of 12 does not divide
        // 32, so its third round starts at 24 and is cut off: 24, 27 and 29 remain, while 32 and
        // 34 fall outside.
        std::vector<int> hits;
    } cases[] {
        { 8, 3, 0, { 0, 3, 6, 8, 11, 14, 16, 19, 22, 24, 27, 30 } },
        { 8, 3, 9, { 1, 4, 7, 9, 12, 15, 17, 20, 23, 25, 28, 31 } }, // rotations count modulo the cycle
        { 8, 0, 0, {} },
        { 12, 5, 0, { 0, 3, 5, 8, 10, 12, 15, 17, 20, 22, 24, 27, 29 } },
        { 1, 1, 0, {} },  // every step: filled below
        { 0, 2, 0, {} },  // a stored length of 0 counts as 1
        { 40, 4, 0, { 0, 8, 16, 24 } }, // and one past 32 as 32
    };

    for (const auto& c : cases)
    {
        auto lane = euclideanLane (36, c.steps, c.pulses, c.rotation, 90);
        // Old grid content that applying must replace. In the 8/3/0 case step 5 is no hit, so its
        // 60 has to become 0, and step 3 is a hit whose probability has to go from 25 to 100.
        lane.velocities[5] = 60;
        lane.probabilities[3] = 25;
        lane.ratchets[3] = 3;
        installDrumParts ({ lane });
        undoManager().clearUndoHistory();

        auto expected = c.hits;
        // A cycle of one step with at least one pulse hits everywhere, so 0 through 31 are all
        // expected.
        if (c.steps <= 1)
            for (int i = 0; i < 32; ++i)
                expected.push_back (i);

        EA::apply (open (0)).onClick();

        const auto& after = lanes()[0];
        std::vector<int> hits;
        for (int i = 0; i < 32; ++i)
        {
            if (after.velocities[(size_t) i] != 0)
            {
                hits.push_back (i);
                EXPECT_EQ (after.velocities[(size_t) i], 90);
            }
            // Checked outside the hit test, since silent steps get their probability reset too.
            EXPECT_EQ (after.probabilities[(size_t) i], 100);
        }
        EXPECT_EQ (hits, expected) << c.steps << "/" << c.pulses << "/" << c.rotation;
        EXPECT_EQ (after.ratchets[3], 3) << "ratchets stay";
        EXPECT_FALSE (after.euclidean);
        EXPECT_EQ (lastStep(), "Drum Pattern");
        ASSERT_TRUE (harness->undoHistory.undo());
        // Compares the whole lane, so a single undo must bring back the velocities, the
        // probability and the Euclidean flag together.
        EXPECT_EQ (lanes()[0], lane) << "one step";
    }
}

TEST_F (EuclideanLaneEditorTest, SlidersEditTheLaneLiveOneStepPerDrag)
{
    installDrumParts ({ drumLane (36), euclideanLane (38, 16, 4, 0) });
    auto& editor = open (1);

    EXPECT_EQ (EA::steps (editor).getValue(), 16.0);
    EXPECT_EQ (EA::pulses (editor).getValue(), 4.0);
    EXPECT_EQ (EA::rotation (editor).getValue(), 0.0);
    EXPECT_EQ (EA::velocity (editor).getValue(), 100.0);
    EXPECT_FALSE (EA::velocity (editor).isScrollWheelEnabled());
    // Lane 1 sits one 21-pixel row below the grid's top at 26.
    EXPECT_EQ (callOutArea(), panel.localAreaToGlobal (juce::Rectangle<int> (67, 26 + 21, 16, 20))) << "points at the lane's E button";

    drag (EA::steps (editor), 8);
    EXPECT_EQ (lanes()[1].euclideanSteps, 8);
    EXPECT_EQ (lastStep(), "Euclidean");

    // More pulses than steps: every step is a hit, and the slider keeps what the user set.
    auto& pulses = EA::pulses (editor);
    // Two values inside one start and end must make one undo step. Both 10 and 12 are limited to
    // the lane's 8 steps.
    pulses.onDragStart();
    pulses.setValue (10, juce::sendNotificationSync);
    pulses.setValue (12, juce::sendNotificationSync);
    pulses.onDragEnd();
    EXPECT_EQ (lanes()[1].euclideanPulses, 8);
    EXPECT_EQ (pulses.getValue(), 12.0);

    drag (EA::rotation (editor), 3);
    drag (EA::velocity (editor), 70);
    EXPECT_EQ (lanes()[1].euclideanRotation, 3);
    EXPECT_EQ (lanes()[1].euclideanVelocity, 70);
    EXPECT_TRUE (lanes()[1].euclidean);

    // Undo walks back one drag at a time: velocity, rotation, the whole pulses drag, steps.
    const int pulsesAfterEachUndo[] { 8, 8, 4, 4 };
    // Read together with the pulses: undoing velocity and then rotation leaves 8 pulses in 8
    // steps, the third undo takes pulses from 8 straight to 4, and the fourth takes steps from 8
    // to 16.
    const int stepsAfterEachUndo[] { 8, 8, 8, 16 };
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (harness->undoHistory.undo());
        EXPECT_EQ (lanes()[1].euclideanPulses, pulsesAfterEachUndo[i]) << "undo " << i;
        EXPECT_EQ (lanes()[1].euclideanSteps, stepsAfterEachUndo[i]) << "undo " << i;
    }
    // Opening the editor and filling its sliders must not have added a step of their own.
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (EuclideanLaneEditorTest, TurnOffKeepsTheStepGrid)
{
    auto lane = euclideanLane (36, 5, 2, 1);
    lane.velocities[2] = 77;
    lane.probabilities[2] = 50;
    lane.ratchets[2] = 4;
    installDrumParts ({ lane });

    EA::turnOff (open (0)).onClick();

    // Only the flag differs from the installed lane, so equality also covers the cells and the
    // stored Euclidean numbers.
    auto expected = lane;
    expected.euclidean = false;
    EXPECT_EQ (lanes()[0], expected);
    EXPECT_EQ (lastStep(), "Drum Pattern");
}

TEST_F (EuclideanLaneEditorTest, OpensOnlyOnALaneAndPointsAtTheGridWhenItsRowIsScrolledAway)
{
    std::vector<DrumLane> many;
    // Twelve lanes, at indices 0 to 11: index 12 is the first one past the end, and there are
    // enough rows to scroll.
    for (int key = 36; key < 48; ++key)
        many.push_back (euclideanLane (key, 16, 4, 0));
    installDrumParts (many);

    panel.showEuclideanEditor (12);
    EXPECT_EQ (callOut(), nullptr) << "no such lane";
    select (2);
    panel.showEuclideanEditor (0);
    EXPECT_EQ (callOut(), nullptr) << "not a drum part";
    select (0);

    panel.mouseWheelMove (SyntheticMouse (panel).event ({ 100.0f, 50.0f }, {}, false), { 0.0f, -1.0f, false, false, false });
    // Lane 0 must really be out of view, or the next check would meet its button instead of the
    // grid.
    ASSERT_EQ (panel.getFirstVisibleLane(), 1);
    open (0);
    EXPECT_EQ (callOutArea(), panel.localAreaToGlobal (juce::Rectangle<int> (0, 26, 360, 202 - 26)));
}

TEST_F (EuclideanLaneEditorTest, AnEditArrivingAfterItsLaneOrPartWentIsDropped)
{
    const auto original = euclideanLane (38, 16, 4, 0);

    // Another part selected, or the lane removed: nothing changes.
    for (const bool removeLane : { false, true })
    {
        // Both parts hold a lane of key 38, so an edit that looked for its key in whichever part
        // is selected would show up in the second part.
        installDrumParts ({ drumLane (36), original }, { euclideanLane (38, 16, 4, 0) });
        auto& editor = open (1);
        if (removeLane)
            panel.editLanes ([] (std::vector<DrumLane>& l) { l.pop_back(); });
        else
            select (1);
        // Drops what the setup recorded, so the final canUndo check speaks only for the editor's
        // edits.
        undoManager().clearUndoHistory();

        drag (EA::steps (editor), 5);
        EA::apply (editor).onClick();
        EXPECT_EQ (lanes (1)[0], euclideanLane (38, 16, 4, 0)) << "the other part's lane of the same key";
        if (! removeLane)
        {
            // Skipped after the removal, when index 1 no longer exists in the first part.
            EXPECT_EQ (lanes (0)[1], original);
        }
        EXPECT_FALSE (undoManager().canUndo());
    }

    // A lane added before it moves it down a row: the edit follows its drum.
    installDrumParts ({ drumLane (36), original });
    auto& editor = open (1);
    // The keys become 35, 36, 38, which moves the edited lane from index 1 to 2. An edit by the
    // old index would change key 36 instead.
    panel.editLanes ([] (std::vector<DrumLane>& l) { l.insert (l.begin(), drumLane (35)); });
    drag (EA::steps (editor), 5);
    EXPECT_EQ (lanes()[2].euclideanSteps, 5);
    EXPECT_EQ (lanes()[1], drumLane (36));

    // The panel gone: the editor's controls do nothing.
    auto gone = std::make_unique<DrumPatternPanel> (drumPanelTopics (*harness), prompts);
    const auto callOutsBefore = prompts.callOuts.size();
    gone->showEuclideanEditor (2);
    ASSERT_EQ (prompts.callOuts.size(), callOutsBefore + 1);
    // Takes the editor over from the call-out slot, so it outlives the panel destroyed below.
    const auto orphan = std::move (callOut());
    ASSERT_NE (orphan, nullptr);
    gone.reset();
    auto& orphanEditor = dynamic_cast<EuclideanLaneEditor&> (*orphan);
    drag (EA::steps (orphanEditor), 9);
    EA::apply (orphanEditor).onClick();
    // Still the 5 from the earlier drag: the orphan's 9 never reached the lane, and its apply did
    // not clear the Euclidean flag.
    EXPECT_EQ (lanes()[2].euclideanSteps, 5);
    EXPECT_TRUE (lanes()[2].euclidean);
}
} // namespace euclideanlaneeditortest
