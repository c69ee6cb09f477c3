// The drum pattern panel: the selected drum part's grid as it is painted, hit and edited with the
// mouse, the step settings and their undo steps, the playhead from the engine's published
// position, and the panel's place on the editor's Drum page.
#include "editor/EditorFixture.h"
#include "editor/parts/DrumPanelFixture.h"

#include "processor/PartTestFixtures.h"
#include "ui/PaintProbe.h"
#include "sampler/SamplerSound.h"

using namespace orvo::test;

/** The panel's controls, for these tests only. */
struct DrumPatternPanelAccess
{
    // Each accessor returns a reference to the panel's own control, so a value set through it, or
    // an onClick() called on it, acts on the panel under test.
    static juce::Slider& steps (DrumPatternPanel& p)        { return p.stepsSlider; }
    static juce::Slider& swing (DrumPatternPanel& p)        { return p.swingSlider; }
    static juce::ComboBox& resolution (DrumPatternPanel& p) { return p.resolutionBox; }
    static juce::ComboBox& swingUnit (DrumPatternPanel& p)  { return p.swingUnitBox; }
    static juce::TextButton& pageButton (DrumPatternPanel& p) { return p.pageButton; }
    static juce::TextButton& addButton (DrumPatternPanel& p)  { return p.addButton; }
};

namespace drumpatternpaneltest
{
using PA = DrumPatternPanelAccess;

/** A lane of the key with the given steps on at the given velocities. */
DrumLane laneWithSteps (int key, std::initializer_list<std::pair<int, int>> stepsOn = {})
{
    // A step counts as on when its velocity is above 0, so steps missing from the list keep the
    // lane's initial value. Nothing is range-checked here: the step must lie inside the velocities
    // array, and a velocity of 256 would wrap to 0 in the cast.
    DrumLane lane;
    lane.key = key;
    for (auto [step, velocity] : stepsOn)
        lane.velocities[(size_t) step] = (std::uint8_t) velocity;
    return lane;
}

// The tests drive the panel with synthetic mouse events or its public methods, then read the
// result from the engine's live template and the undo history instead of from the panel, so a
// change that only reached the screen would fail.
class DrumPatternPanelTest : public ::testing::Test
{
protected:
    // Member order matters: the panel holds on to the harness's topics and the prompts, so both
    // are declared before it and destroyed after it.
    ProcessorHarness harness { true, 48000.0, 512 };
    ScriptedPrompts prompts;
    DrumPatternPanel panel { orvo::test::drumPanelTopics (*harness), prompts };

    void SetUp() override
    {
        panel.setSize (360, 202);
        panel.setVisible (true);
    }

    /** Makes a template of one Drum part (and a Generative part after it) live and selects the
        drum part. */
    void installDrumPart (std::vector<DrumLane> lanes, int steps = 16)
    {
        // The order below is fixed: the template goes live first, then the mirror loads its
        // template-wide values and selects part 0, and last the panel refreshes from that
        // selection. A refresh before the selection would show whatever part was selected earlier.
        GenerativeTemplate t;
        t.tempoBpm = 120.0;
        auto drums = partOnChannel ("Drums", 1);
        drums.kind = GenerativePart::Drum;
        drums.drumLanes = std::move (lanes);
        drums.drumSteps = steps;
        t.parts.push_back (drums);
        t.parts.push_back (partOnChannel ("Melody", 2));
        installTemplate (*harness, t);
        harness->parameterMirror.loadTemplateWideParameters();
        harness->parameterMirror.selectGenerativePartAndLoad (0);
        panel.refresh();
    }

    // Looked up anew at each call, so a check made after an edit, an undo or a second install
    // reads the template that is live at that moment.
    const GenerativePart& drumPart() { return harness->generativeEngine.getLiveTemplate().parts[0]; }
    const DrumLane& lane (int index) { return drumPart().drumLanes[(size_t) index]; }
    juce::UndoManager& undoManager() { return harness->undoHistory.getUndoManager(); }

    /** The centre of a step cell in a visible row, on the current page. */
    juce::Point<float> cell (int row, int step) const
    {
        // Sixteen columns share the width left beside the names: (360 - 88) / 16 = 17 px each, the
        // first starting at x 86. On page 0, step 4 starts at 4 * 17 + 86 = 154 and its centre is
        // 162.5. Rows are 21 px high from y 26, so row 1 is hit at y 57.
        const float w = (360.0f - 88.0f) / 16.0f;
        // The step is counted from the start of the current page: on page 1, step 17 becomes
        // column 1 and starts at x 103. A step of another page gives a point outside the grid's
        // columns, so the page must be turned before asking for its cell.
        const int x = juce::roundToInt ((float) (step - 16 * panel.getPage()) * w + 86.0f);
        return { (float) x + w / 2.0f, 26.0f + 21.0f * (float) row + 10.0f };
    }

    // The name area spans x 0 to 66 and doubles as the level fader, so x is a parameter: the
    // default 30 is where the drags start. The Euclidean button sits between it and the first cell
    // at x 86.
    static juce::Point<float> nameArea (int row, float x = 30.0f) { return { x, 26.0f + 21.0f * (float) row + 10.0f }; }
    static juce::Point<float> euclideanButton (int row) { return { 75.0f, 26.0f + 21.0f * (float) row + 10.0f }; }

    // Painted afresh at scale 1, so a pixel of the image has the same coordinates as the point in
    // the panel. The image is a copy: after an edit a new one must be taken.
    juce::Image snapshot() { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); }
};

TEST_F (DrumPatternPanelTest, WithoutADrumPartNothingIsDrawnHitOrEdited)
{
    installDrumPart ({ laneWithSteps (36) });
    // The test does not refresh the panel after this change of part, so its hit test, tooltip,
    // editing and painting have to notice by themselves that the selected part is no longer a drum
    // part.
    harness->parameterMirror.selectGenerativePartAndLoad (1);

    bool called = false;
    // The flag tells a refused edit from one that ran on an empty or wrong lane list: without a
    // drum part the function must not be called at all.
    panel.editLanes ([&called] (std::vector<DrumLane>&) { called = true; });
    EXPECT_FALSE (called);
    EXPECT_EQ (panel.hitTest (cell (0, 0).roundToInt()).area, DrumPatternPanel::Area::none);
    EXPECT_TRUE (panel.tooltipAt (nameArea (0).roundToInt()).isEmpty());

    SyntheticMouse mouse (panel);
    mouse.press (cell (0, 0));
    mouse.release (false);
    panel.mouseWheelMove (mouse.event (cell (0, 0), {}, false), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    EXPECT_FALSE (undoManager().canUndo());

    // Only the controls are painted: the grid area stays transparent.
    const auto image = snapshot();
    // A sparse raster, 7 px down and 5 px across, is dense enough to meet every 21 px row and 17
    // px cell several times. It starts at 30, just below the grid's top edge at 26.
    for (int y = 30; y < 202; y += 7)
        for (int x = 0; x < 360; x += 5)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (DrumPatternPanelTest, AStrokeAcrossFiveCellsIsOneDrumPatternStep)
{
    // Steps 2 and 4 are on already, with velocities, a probability and a ratchet that differ from
    // what painting would write, so an overwrite by the stroke would show.
    auto first = laneWithSteps (36, { { 2, 40 }, { 4, 70 } });
    first.probabilities[2] = 50;
    first.ratchets[4] = 3;
    installDrumPart ({ first });

    SyntheticMouse mouse (panel);
    // The first cell decides the direction: step 1 is off, so the whole stroke switches steps on,
    // also where it passes steps that are on already.
    mouse.press (cell (0, 1));
    for (int step = 2; step <= 5; ++step)
        mouse.dragTo (cell (0, step));
    mouse.release();

    // Newly painted steps 1, 3 and 5 get velocity 95, while 2 and 4 keep 40 and 70. Steps 0 and 6
    // lie just outside the stroke and stay off.
    const int expected[] { 0, 95, 40, 95, 70, 95, 0 };
    for (int step = 0; step < 7; ++step)
        EXPECT_EQ (lane (0).velocities[(size_t) step], expected[step]) << "step " << step;
    EXPECT_EQ (lane (0).probabilities[2], 50) << "painting on leaves steps that were on alone";
    EXPECT_EQ (lane (0).ratchets[4], 3);

    EXPECT_EQ (undoManager().getUndoDescription(), "Drum Pattern");
    ASSERT_TRUE (harness->undoHistory.undo());
    // Compares the lane as a whole with its start, so a leftover in a field the stroke should not
    // touch would be noticed too.
    EXPECT_EQ (lane (0), first);
    EXPECT_FALSE (undoManager().canUndo()) << "the whole stroke is one step";
}

TEST_F (DrumPatternPanelTest, AStrokeOffCrossesLanesButNotAnEuclideanOne)
{
    // The Euclidean lane lies between two ordinary ones, so the stroke has to pass over it and go
    // on working behind it.
    auto euclidean = laneWithSteps (38, { { 3, 100 } });
    euclidean.euclidean = true;
    installDrumPart ({ laneWithSteps (36, { { 3, 40 } }), euclidean, laneWithSteps (42, { { 3, 90 }, { 4, 90 } }) });

    SyntheticMouse mouse (panel);
    // Step 3 of the first lane is on, so this press makes the stroke one that switches off, and it
    // stays so in the other lanes.
    mouse.press (cell (0, 3));
    mouse.dragTo (cell (1, 3));
    mouse.dragTo (cell (2, 3));
    mouse.dragTo (cell (2, 4));
    mouse.release();

    EXPECT_EQ (lane (0).velocities[3], 0);
    EXPECT_EQ (lane (1).velocities[3], 100) << "the Euclidean lane keeps its grid";
    EXPECT_EQ (lane (2).velocities[3], 0);
    EXPECT_EQ (lane (2).velocities[4], 0);

    // A single undo has to bring back the first and the third lane together, because a stroke over
    // several lanes is still one step.
    ASSERT_TRUE (harness->undoHistory.undo());
    EXPECT_EQ (lane (0).velocities[3], 40);
    EXPECT_EQ (lane (2).velocities[4], 90);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (DrumPatternPanelTest, ANameClickTogglesMuteAndASidewaysDragSetsTheLevel)
{
    // The expected gain at a fader position: 66 px cover 18 dB starting at -12. At x 44 that is 18
    // * 44 / 66 - 12 = 0 dB, a gain of 1; at x 66 it is +6 dB, about 1.995. At x 34 it is about
    // -2.73 dB, a gain of about 0.73.
    const auto volumeAt = [] (float x) { return std::pow (10.0f, (18.0f * x / 66.0f - 12.0f) / 20.0f); };
    // Every drag starts at x 30, so toX 33 is a move of 3 px and toX 34 one of 4 px, the first
    // that counts as a drag. The level follows the absolute position of the mouse, not the
    // distance moved, and stops at the right end: 90 gives the same gain as 66.
    const struct { float toX; bool velocityMode; bool muted; float volume; int velocityLevel; const char* step; } cases[] {
        { 30.0f, false, true, 0.5f, 127, "Drum Pattern" },       // a click
        { 33.0f, false, true, 0.5f, 127, "Drum Pattern" },       // 3 px is still a click
        { 34.0f, false, false, volumeAt (34.0f), 127, "Drum Volume" },
        { 44.0f, false, false, 1.0f, 127, "Drum Volume" },       // 0 dB
        { -20.0f, false, false, 0.0f, 127, "Drum Volume" },      // silence, not -12 dB
        { 90.0f, false, false, volumeAt (66.0f), 127, "Drum Volume" },
        { 0.0f, true, false, 1.0f, 1, "Drum Velocity" },         // never 0
        { 66.0f, true, false, 1.0f, 127, "Drum Velocity" },
    };

    for (const auto& c : cases)
    {
        // The starting levels differ from each expected result of a drag, and the level that the
        // mode does not edit must come out unchanged: a velocity drag leaves the volume at 1, a
        // volume drag leaves the velocity at 127.
        auto start = laneWithSteps (40);
        start.volume = c.velocityMode ? 1.0f : 0.5f;
        start.velocityLevel = c.velocityMode ? 64 : 127;
        // The edited lane is the second one, so a panel that ignored the row and changed lane 0
        // would fail.
        installDrumPart ({ laneWithSteps (36), start });
        // Each case starts with an empty history, so canUndo() being false after one undo speaks
        // for this drag alone. The mode is toggled after the clearing, which shows that toggling
        // records no step.
        harness->undoHistory.clear();
        if (c.velocityMode)
            panel.toggleLaneLevelMode (1);

        SyntheticMouse mouse (panel);
        mouse.press (nameArea (1));
        mouse.dragTo (nameArea (1, c.toX));
        mouse.release();

        EXPECT_EQ (lane (1).muted, c.muted) << c.toX;
        EXPECT_NEAR (lane (1).volume, c.volume, 1e-4f) << c.toX;
        EXPECT_EQ (lane (1).velocityLevel, c.velocityLevel) << c.toX;
        EXPECT_EQ (undoManager().getUndoDescription(), c.step) << c.toX;

        ASSERT_TRUE (harness->undoHistory.undo());
        EXPECT_EQ (lane (1), start) << c.toX;
        EXPECT_FALSE (undoManager().canUndo()) << c.toX;
        // The panel lives through all cases, so the mode is switched back here. Left on, it could
        // turn the next case's own toggle into switching it off, and that drag would then set the
        // volume.
        if (c.velocityMode)
            panel.toggleLaneLevelMode (1);
    }
}

TEST_F (DrumPatternPanelTest, APanelThatGoesInTheMiddleOfADragLeavesNoGestureOpen)
{
    // The window may close while the mouse is still down: a gesture left open would swallow
    // every later step of the undo history.
    // A press whose release never came must not either.
    const struct { const char* what; bool onName; bool pressAgain; } drags[] {
        { "a stroke", false, false }, { "a level drag", true, false }, { "a level drag pressed again", true, true },
    };

    for (const auto& drag : drags)
    {
        installDrumPart ({ laneWithSteps (36) });
        harness->undoHistory.clear();
        // A second panel on the same harness, because the fixture's own cannot be destroyed in
        // mid-test. It shares the undo history, which outlives it, and that is where an open
        // gesture would remain.
        auto going = std::make_unique<DrumPatternPanel> (orvo::test::drumPanelTopics (*harness), prompts);
        going->setSize (360, 202);
        going->refresh();

        SyntheticMouse mouse (*going);
        mouse.press (drag.onName ? nameArea (0) : cell (0, 1));
        mouse.dragTo (drag.onName ? nameArea (0, 50.0f) : cell (0, 2));
        // In the third case the second press arrives without a release of the first. The panel has
        // to close the first gesture itself, or the one release below would leave a gesture open
        // behind it.
        if (drag.pressAgain)
        {
            mouse.press (nameArea (0));
            mouse.dragTo (nameArea (0, 60.0f));
            mouse.release();
        }
        // The panel goes while the first two drags are still held down, so whatever they began
        // must be ended by its destruction. The mouse was made for this panel and is not used
        // afterwards.
        going.reset();

        // The action does nothing in either direction; its name alone matters. It becomes the
        // newest step only if no earlier gesture is still collecting actions.
        harness->undoHistory.pushCustomAction ("Later", [] {}, [] {});
        EXPECT_EQ (undoManager().getUndoDescription(), "Later") << drag.what;
    }
}

TEST_F (DrumPatternPanelTest, LevelTooltipsReadInDecibelsOrVelocity)
{
    // A gain of 0.25 is about -12.04 dB, just below the fader's lowest level, and reads the same
    // as 0. A gain of 0.9999 is about -0.0009 dB and must read "0.0 dB", without a minus sign left
    // over from rounding.
    const struct { float volume; const char* text; } cases[] {
        { 0.25f, "-\xe2\x88\x9e dB" }, { 0.0f, "-\xe2\x88\x9e dB" }, { 2.0f, "+6.0 dB" },
        { 1.0f, "0.0 dB" }, { 0.9999f, "0.0 dB" }, { 0.5f, "-6.0 dB" }, { 1.5f, "+3.5 dB" },
    };

    for (const auto& c : cases)
    {
        auto level = laneWithSteps (36);
        level.volume = c.volume;
        installDrumPart ({ level });
        // The expected texts hold UTF-8 bytes beyond ASCII, so they are wrapped in
        // CharPointer_UTF8: a juce::String made straight from a char pointer expects plain ASCII.
        EXPECT_EQ (panel.tooltipAt (nameArea (0).roundToInt()), juce::String (juce::CharPointer_UTF8 (c.text))) << c.volume;
    }

    auto level = laneWithSteps (36);
    level.velocityLevel = 90;
    installDrumPart ({ level });
    panel.toggleLaneLevelMode (0);
    EXPECT_EQ (panel.tooltipAt (nameArea (0).roundToInt()), "Velocity 90");
    EXPECT_TRUE (panel.tooltipAt (cell (0, 2).roundToInt()).isEmpty()) << "only the name area has a tooltip";
}

TEST_F (DrumPatternPanelTest, StepSettingsAreUndoSteps)
{
    installDrumPart ({ laneWithSteps (36) });

    // A drag on a bar slider is one step named after the slider, however many values it passes.
    const auto dragAcross = [] (juce::Slider& slider, float fromX, float toX)
    {
        SyntheticMouse mouse (slider);
        mouse.press ({ fromX, 11.0f });
        // Moves in steps of 10 px so that the slider passes several values: from 38 to 78 that
        // makes five drag events. Each could become a step of its own if the gesture did not hold
        // them together.
        for (float x = fromX; x <= toX; x += 10.0f)
            mouse.dragTo ({ x, 11.0f });
        mouse.release();
    };

    // After every undo the editor refreshes the panel, as it does here.
    dragAcross (PA::steps (panel), 38.0f, 78.0f);
    // Just the direction is checked, since the exact value depends on the slider's width. More
    // than 16 steps need a second page, hence the page button below.
    EXPECT_GT (drumPart().drumSteps, 16);
    EXPECT_EQ (undoManager().getUndoDescription(), "Drum Steps");
    EXPECT_TRUE (PA::pageButton (panel).isVisible());
    ASSERT_TRUE (harness->undoHistory.undo());
    // Puts the slider back to the part's 16 steps. A control left at its old value could write
    // that value back with the next setting change; the drumSteps check after the two combo
    // changes guards against this.
    panel.refresh();
    EXPECT_EQ (drumPart().drumSteps, 16);
    EXPECT_FALSE (undoManager().canUndo());

    dragAcross (PA::swing (panel), 2.0f, 60.0f);
    EXPECT_GT (drumPart().drumSwing, 0.3f);
    EXPECT_EQ (undoManager().getUndoDescription(), "Swing");
    ASSERT_TRUE (harness->undoHistory.undo());
    panel.refresh();
    EXPECT_FLOAT_EQ (drumPart().drumSwing, 0.0f);
    EXPECT_FALSE (undoManager().canUndo());

    // A combo change is a "Drum Settings" step of its own; values equal to the part's record none.
    PA::resolution (panel).setSelectedId (5, juce::sendNotificationSync);
    // Item ids, not indices, are set here: id 5 stands for eighth triplets and id 2 for swing unit
    // 2. The synchronous notification makes the panel apply the change before the next line reads
    // the part.
    PA::swingUnit (panel).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (drumPart().drumResolution, GenerativePart::Drum1_8Triplet);
    EXPECT_EQ (drumPart().drumSwingUnit, 2);
    EXPECT_EQ (drumPart().drumSteps, 16);
    // Nothing differs from the part at this point. Had this call recorded a step, the next undo
    // would take back that one and leave the swing unit at 2.
    panel.applySettings();
    EXPECT_EQ (undoManager().getUndoDescription(), "Drum Settings");
    ASSERT_TRUE (harness->undoHistory.undo());
    panel.refresh();
    EXPECT_EQ (drumPart().drumSwingUnit, 1);
    // The resolution survives the first undo, so the two combo changes were kept apart as two
    // steps.
    EXPECT_EQ (drumPart().drumResolution, GenerativePart::Drum1_8Triplet);
    ASSERT_TRUE (harness->undoHistory.undo());
    EXPECT_EQ (drumPart().drumResolution, GenerativePart::Drum1_16);
    EXPECT_FALSE (undoManager().canUndo());

    // The redo writes into the part that was edited, even while another part is selected.
    harness->parameterMirror.selectGenerativePartAndLoad (1);
    // Both steps are undone by now, so the redo replays the older one, the resolution. It must
    // find part 0 although part 1 is selected, which a redo that used the current selection would
    // not.
    ASSERT_TRUE (harness->undoHistory.redo());
    EXPECT_EQ (drumPart().drumResolution, GenerativePart::Drum1_8Triplet);

    // Refreshing the controls from the part records nothing.
    harness->parameterMirror.selectGenerativePartAndLoad (0);
    // Clears the swing unit step still waiting for redo. The edit below goes straight to the live
    // template and adds nothing, so a step found at the end could come only from the refresh.
    harness->undoHistory.clear();
    harness->templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.parts[0].drumSteps = 12; });
    panel.refresh();
    EXPECT_EQ (PA::steps (panel).getValue(), 12.0);
    EXPECT_FALSE (undoManager().canUndo());
}

TEST_F (DrumPatternPanelTest, PlayheadFollowsThePublishedRenderPosition)
{
    installDrumPart ({ laneWithSteps (36) });
    constexpr int64_t samplesPerStep = 6000; // 48 kHz, 120 BPM, 1/16

    // This position would be step 5 if the transport ran, so the -1 below comes from being stopped
    // and not from a missing position.
    harness->generativeEngine.setRenderPosition (samplesPerStep * 5);
    panel.timerCallback();
    EXPECT_EQ (panel.getPlayheadStep(), -1) << "no playhead while stopped";

    // The start is a request, so a block is rendered before the transport is checked. Rendering
    // may move the position, which is why each case below sets its own afterwards.
    harness->transport.requestStart();
    harness.renderBlock (512);
    ASSERT_TRUE (harness->transport.isPlaying());

    // The expected step is position / samples per step, rounded down, then wrapped at the
    // pattern's length. Position 17 * 6000 is step 17, so 1 in 16 steps and 5 in 12. At 60 BPM a
    // step lasts 12000 samples, so 30000 / 12000 = 2.5 gives step 2. One sample before the first
    // boundary is still step 0.
    const struct { int64_t position; double tempo; int steps; int expected; } cases[] {
        { samplesPerStep * 5 + 10, 120.0, 16, 5 },
        { samplesPerStep * 17, 120.0, 16, 1 },
        { samplesPerStep * 17, 120.0, 12, 5 },
        { samplesPerStep * 5, 60.0, 16, 2 },
        { samplesPerStep - 1, 120.0, 16, 0 },
    };
    for (const auto& c : cases)
    {
        // Tempo and length change without a refresh of the panel, so the timer callback has to
        // read both from the live template on each tick.
        harness->templateEdits.editLiveTemplate ([&c] (GenerativeTemplate& t)
        {
            t.tempoBpm = c.tempo;
            t.parts[0].drumSteps = c.steps;
        });
        harness->generativeEngine.setRenderPosition (c.position);
        panel.timerCallback();
        EXPECT_EQ (panel.getPlayheadStep(), c.expected) << c.position << " at " << c.tempo << " BPM, " << c.steps << " steps";
    }

    harness->parameterMirror.selectGenerativePartAndLoad (1);
    panel.timerCallback();
    EXPECT_EQ (panel.getPlayheadStep(), -1) << "no playhead without a drum part";
}

TEST_F (DrumPatternPanelTest, MuteAndSoloMarksArePainted)
{
    const auto full = [] (int key) { return laneWithSteps (key, { { 0, 127 } }); };
    // Row 0 is soloed, row 1 has no mark, row 2 is muted. Rows 1 and 2 are silenced for different
    // reasons, the solo elsewhere and their own mute, and must look alike.
    auto soloed = full (36), muted = full (42);
    soloed.solo = true;
    muted.muted = true;
    installDrumPart ({ soloed, full (38), muted });
    const auto accent = panel.getAccentColour();

    // Row r's name area just below the text, its top edge and its first cell.
    const auto bar = [] (const juce::Image& image, int row) { return image.getPixelAt (20, 26 + 21 * row + 17); };
    // Pixels are probed away from the name's text, which would blur the colours: the top edge
    // shows the solo outline, a spot low in the row the level bar, and the middle of step 0 the
    // hit, which has velocity 127 and so the strongest colour.
    const auto top = [] (const juce::Image& image, int row) { return image.getPixelAt (33, 26 + 21 * row); };
    const auto hit = [this] (const juce::Image& image, int row) { return image.getPixelAt ((int) cell (row, 0).x, (int) cell (row, 0).y); };
    // The level bar is the accent laid over the panel's shadow colour, at 0.35 opacity for a
    // sounding lane and 0.18 for a silenced one. These must follow the opacities used in painting.
    const auto brightBar = OrvoLookAndFeel::panelShadow.overlaidWith (accent.withAlpha (0.35f));
    const auto dimBar = OrvoLookAndFeel::panelShadow.overlaidWith (accent.withAlpha (0.18f));

    auto image = snapshot();
    EXPECT_TRUE (paintprobe::near (top (image, 0), OrvoLookAndFeel::accentAmber, 40)) << "the soloed lane is outlined";
    EXPECT_FALSE (paintprobe::near (top (image, 1), OrvoLookAndFeel::accentAmber, 40));
    EXPECT_TRUE (paintprobe::near (bar (image, 0), brightBar));
    EXPECT_TRUE (paintprobe::near (hit (image, 0), accent));
    for (int row : { 1, 2 })
    {
        EXPECT_TRUE (paintprobe::near (bar (image, row), dimBar)) << "row " << row << " is silenced";
        EXPECT_FALSE (paintprobe::near (hit (image, row), accent, 30)) << "row " << row << " is silenced";
    }

    // Without the solo only the muted lane stays dim.
    panel.editLanes ([] (std::vector<DrumLane>& lanes) { lanes[0].solo = false; });
    // With the solo gone, row 1 sounds again and must turn bright without having been edited
    // itself; row 2 stays dim because of its own mute.
    image = snapshot();
    EXPECT_FALSE (paintprobe::near (top (image, 0), OrvoLookAndFeel::accentAmber, 40));
    EXPECT_TRUE (paintprobe::near (bar (image, 1), brightBar));
    EXPECT_TRUE (paintprobe::near (hit (image, 1), accent));
    EXPECT_TRUE (paintprobe::near (bar (image, 2), dimBar));
    EXPECT_FALSE (paintprobe::near (hit (image, 2), accent, 30));
}

TEST_F (DrumPatternPanelTest, AnEuclideanLaneRepeatsItsOwnCycleAcrossTheGrid)
{
    // Step 1 is set in the lane's grid as a decoy: the Euclidean rhythm has no hit there, so a lit
    // cell 1 would mean that the stored grid was painted.
    auto lane = laneWithSteps (36, { { 1, 127 } });
    lane.euclidean = true;
    lane.euclideanSteps = 5;
    lane.euclideanPulses = 2;
    lane.euclideanVelocity = 127;
    installDrumPart ({ lane });

    // Steps 0 and 3 of every 5-step cycle, the grid's own step 1 ignored.
    const auto image = snapshot();
    // Two pulses in five steps fall on 0 and 3, so the grid lights 0, 3, 5, 8, 10, 13 and 15. The
    // last cycle is cut off by the grid's end after its first step.
    for (int step = 0; step < 16; ++step)
    {
        const auto pixel = image.getPixelAt ((int) cell (0, step).x, (int) cell (0, step).y);
        const bool lit = pixel.getRed() > 120;
        EXPECT_EQ (lit, step % 5 == 0 || step % 5 == 3) << "step " << step << " " << pixel.toDisplayString (true);
    }
}

TEST_F (DrumPatternPanelTest, ClicksOpenTheEditorsOfTheirTarget)
{
    auto euclidean = laneWithSteps (38);
    euclidean.euclidean = true;
    installDrumPart ({ laneWithSteps (36), euclidean });

    std::vector<juce::String> opened;
    // The callbacks are replaced by ones that log their arguments, so no editor or menu opens and
    // the order of the calls can be compared in a single list at the end.
    panel.openEuclideanEditor = [&opened] (int lane) { opened.push_back ("euclidean " + juce::String (lane)); };
    panel.openCellMenu = [&opened] (int lane, int step) { opened.push_back ("cell " + juce::String (lane) + " " + juce::String (step)); };
    panel.openLaneMenu = [&opened] (int lane) { opened.push_back ("lane " + juce::String (lane)); };
    panel.openDrumChooser = [&opened] (int lane, juce::Rectangle<int>) { opened.push_back ("chooser " + juce::String (lane)); };

    SyntheticMouse mouse (panel);
    const auto click = [&mouse] (juce::Point<float> at, juce::ModifierKeys mods)
    {
        mouse.press (at, mods);
        mouse.release (false);
    };
    const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys ctrlClick { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

    // The clicks build on each other: this one makes lane 0 Euclidean, which the cell click on
    // lane 0 below relies on, and the next makes lane 1 an ordinary lane before its cell is
    // clicked.
    click (euclideanButton (0), juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (lane (0).euclidean);
    EXPECT_EQ (undoManager().getUndoDescription(), "Drum Pattern");
    click (euclideanButton (1), rightButton);
    EXPECT_FALSE (lane (1).euclidean) << "a popup click switches the rhythm off without the editor";
    // On a Euclidean lane the cell opens the rhythm's editor instead of painting, which is the
    // second "euclidean 0" in the list.
    click (cell (0, 4), juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (lane (0).velocities[4], 0) << "a click on an Euclidean lane's cell paints nothing";
    click (cell (1, 6), ctrlClick);
    click (nameArea (1), rightButton);
    // The add button belongs to no lane, so it passes -1 to the chooser in place of a lane index.
    PA::addButton (panel).onClick();

    EXPECT_EQ (opened, (std::vector<juce::String> { "euclidean 0", "euclidean 0", "cell 1 6", "lane 1", "chooser -1" }));
    EXPECT_FALSE (lane (1).muted) << "a popup click on a name does not mute";
}

TEST_F (DrumPatternPanelTest, WheelScrollsOneLaneAtATime)
{
    std::vector<DrumLane> lanes;
    for (int key = 36; key < 48; ++key)
        lanes.push_back (laneWithSteps (key));
    installDrumPart (lanes);
    // The scroll limits below rest on this: with 12 lanes and 8 visible rows the first visible
    // lane can be at most 12 - 8 = 4.
    ASSERT_EQ (panel.getVisibleRows(), 8);

    SyntheticMouse mouse (panel);
    const auto wheel = [&] (float deltaY)
    {
        panel.mouseWheelMove (mouse.event (cell (0, 0), {}, false), juce::MouseWheelDetails { 0.0f, deltaY, false, false, false });
        return panel.getFirstVisibleLane();
    };
    std::vector<int> firsts;
    // Each event moves by one lane although its delta is -3, so the size of the delta does not
    // matter, just its sign. The last two events run into the limit of 4.
    for (int i = 0; i < 6; ++i)
        firsts.push_back (wheel (-3.0f));
    EXPECT_EQ (firsts, (std::vector<int> { 1, 2, 3, 4, 4, 4 }));
    EXPECT_EQ (wheel (0.5f), 3);
    // After scrolling, row 0 stands for lane 3: a hit test must return the lane's index, not the
    // row's.
    EXPECT_EQ (panel.hitTest (cell (0, 0).roundToInt()).lane, 3);

    // Fewer lanes pull the scroll position back on the next refresh.
    panel.editLanes ([] (std::vector<DrumLane>& l) { l.resize (10); });
    // Ten lanes allow a first lane of at most 10 - 8 = 2, so the position of 3 is no longer valid.
    panel.refresh();
    EXPECT_EQ (panel.getFirstVisibleLane(), 2);
}

TEST_F (DrumPatternPanelTest, LongPatternsShowTheirSecondPage)
{
    // Seventeen steps is the shortest pattern that needs a second page, and it leaves a single
    // cell on that page.
    installDrumPart ({ laneWithSteps (36) }, 17);
    auto& button = PA::pageButton (panel);
    panel.timerCallback();
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getButtonText(), "1-16");

    button.onClick();
    panel.timerCallback();
    EXPECT_EQ (panel.getPage(), 1) << "a tick without a change keeps the page";
    EXPECT_EQ (button.getButtonText(), "17-32");
    // The cell helper asks the panel for its page, so step 16 is now in the first column, at x 86.
    // The hit test has to add the page's 16 steps back.
    const auto step17 = panel.hitTest (cell (0, 16).roundToInt());
    EXPECT_EQ (step17.area, DrumPatternPanel::Area::stepCell);
    EXPECT_EQ (step17.step, 16);
    EXPECT_EQ (panel.hitTest (cell (0, 17).roundToInt()).area, DrumPatternPanel::Area::none) << "past the pattern's end";

    // Shortened elsewhere: the next tick goes back to the first page.
    harness->templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.parts[0].drumSteps = 16; });
    // Staying on page 1 would leave the grid without a cell to show, and the page button that
    // leads back is hidden at 16 steps, so the tick itself must return to page 0.
    panel.timerCallback();
    EXPECT_EQ (panel.getPage(), 0);
    EXPECT_EQ (button.getButtonText(), "1-16");
    EXPECT_FALSE (button.isVisible());
}

TEST_F (DrumPatternPanelTest, DrumNamesComeFromTheKitThenGeneralMidi)
{
    installDrumPart ({ laneWithSteps (36) });

    juce::AudioFormatManager formats;
    const auto soundFor = [&formats] (int channel, int key, const char* name)
    {
        Zone zone;
        zone.loNote = zone.hiNote = key;
        zone.name = name;
        std::vector<std::unique_ptr<SamplerSound>> sounds;
        sounds.push_back (std::make_unique<SamplerSound> (zone, formats, channel));
        return sounds;
    };
    harness->samplerEngine.applySoundsForChannel (1, "Kit", {}, -1, -1, soundFor (1, 36, "Big Kick"));
    // Channel 2 has a sound on key 38, but the drum part plays channel 1. Its name must not
    // appear, so 38 falls back to "Snare".
    harness->samplerEngine.applySoundsForChannel (2, "Other", {}, -1, -1, soundFor (2, 38, "Not Ours"));

    // Keys 35 and 84 are the ends of the built-in names; their neighbours 34 and 85 have none and
    // get "Drum" with the key number.
    const struct { int key; const char* name; } cases[] {
        { 36, "Big Kick" }, { 38, "Snare" }, { 35, "Kick 2" }, { 84, "Bell Tree" }, { 34, "Drum 34" }, { 85, "Drum 85" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.nameForKey (c.key), c.name) << c.key;
}

TEST_F (DrumPatternPanelTest, TextOnALightAccentTurnsBlack)
{
    const struct { juce::uint32 argb; juce::Colour text; } cases[] {
        { 0xffd6a23a, juce::Colours::black }, { 0xff3f6fae, OrvoLookAndFeel::textLight }, { 0xffffffff, juce::Colours::black },
    };
    for (const auto& c : cases)
    {
        panel.setAccentColour (juce::Colour (c.argb));
        // The value is written on top of the bar, which has the accent's colour, so the text
        // colour has to change with it. The text is checked on one slider and the bar on the
        // other.
        EXPECT_EQ (PA::steps (panel).findColour (juce::Slider::textBoxTextColourId), c.text) << std::hex << c.argb;
        EXPECT_EQ (PA::swing (panel).findColour (juce::Slider::trackColourId), juce::Colour (c.argb));
    }
}

//==============================================================================
TEST_F (EditorTest, TheDrumPatternPanelShowsOnTheDrumPagesPatternSection)
{
    GenerativeTemplate t;
    auto drums = partOnChannel ("Drums", 1);
    drums.kind = GenerativePart::Drum;
    t.parts.push_back (drums);
    t.parts.push_back (partOnChannel ("Melody", 2));
    installTemplate (processor(), t);
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    // Selecting a part in the mirror is followed by this call, as again further down, so that the
    // editor picks its page and the panel's visibility for the new part.
    editor->refreshStructure();

    auto& panel = EditorAccess::drumPatternPanel (*editor);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getAccentColour(), processor().partColours.colourForPart (0));

    EditorAccess::drumSubTab (*editor) = 1;
    editor->updateGenerativePanel();
    EXPECT_FALSE (panel.isVisible()) << "the Mix section";

    // Goes back to the pattern section first, so that what hides the panel next is the Generative
    // part and not the section.
    EditorAccess::drumSubTab (*editor) = 0;
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    editor->refreshStructure();
    EXPECT_FALSE (panel.isVisible()) << "a Generative part";
}

TEST_F (EditorTest, TheDrumPatternPanelShowsEveryStepAndEveryTextOfItsControlsWhole)
{
    GenerativeTemplate t;
    auto drums = partOnChannel ("Drums", 1);
    drums.kind = GenerativePart::Drum;
    DrumLane lane;
    lane.key = 36;
    // All steps are on at full velocity, so the cells have one colour and can be found by
    // comparing with a single pixel.
    lane.velocities.fill (127);
    drums.drumLanes = { lane };
    t.parts.push_back (drums);
    installTemplate (processor(), t);
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    editor->refreshStructure();
    auto& panel = EditorAccess::drumPatternPanel (*editor);
    ASSERT_TRUE (panel.isVisible());
    // The pixel positions further down are counted from this place, so a moved panel stops the
    // test here instead of giving misleading colour results.
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (865, 496, 360, 202));

    // Along the middle of the lane's row: sixteen lit cells, the last as wide as the first and
    // kept off the body's outline (at x 1225) by a gap like the one between two cells.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const int y = 496 + 26 + 10;
    // The reference is taken from the middle of the first cell, which starts 86 px into the panel
    // and is part of a 17 px column. Colours whose red, green and blue differ from it by less than
    // 30 in total count as lit.
    const auto lit = image.getPixelAt (865 + 94, y);
    const auto isLit = [&] (int x)
    {
        const auto c = image.getPixelAt (x, y);
        return std::abs (c.getRed() - lit.getRed()) + std::abs (c.getGreen() - lit.getGreen()) + std::abs (c.getBlue() - lit.getBlue()) < 30;
    };
    std::vector<std::pair<int, int>> cells; // first and last lit column of each run
    // The scan runs on beyond the panel's right edge at 865 + 360 = 1225, so a cell painted over
    // the outline would be counted at its full width.
    for (int x = 865 + 86; x < 1240; ++x)
        if (isLit (x))
        {
            if (cells.empty() || cells.back().second != x - 1)
                cells.push_back ({ x, x });
            else
                cells.back().second = x;
        }
    ASSERT_EQ (cells.size(), 16u);
    EXPECT_EQ (cells.back().second - cells.back().first, cells.front().second - cells.front().first);
    // Counts the dark columns between two runs: a cell ending at 965 and the next starting at 968
    // leave 968 - 965 - 1 = 2. The check below counts the columns before the outline in the same
    // way.
    const int gapBetweenCells = cells[1].first - cells[0].second - 1;
    EXPECT_GE (1225 - 1 - cells.back().second, gapBetweenCells) << "the last cell ends at " << cells.back().second;

    // With the page button too, every box, slider and button shows its longest text whole.
    for (int steps : { 16, 32 })
    {
        SCOPED_TRACE (juce::String (steps) + " steps");
        processor().templateEdits.editLiveTemplate ([steps] (GenerativeTemplate& live) { live.parts[0].drumSteps = steps; });
        panel.refresh();
        ASSERT_EQ (PA::pageButton (panel).isVisible(), steps > 16);

        for (auto* box : { &PA::resolution (panel), &PA::swingUnit (panel) })
            for (int i = 0; i < box->getNumItems(); ++i)
            {
                // No notification is sent, so trying out the texts does not change the part or the
                // number of steps being tested. The same holds for the slider values below.
                box->setSelectedItemIndex (i, juce::dontSendNotification);
                EXPECT_TRUE (showsTextInFull (textLabelOf (*box))) << box->getItemText (i) << " in " << box->getWidth();
            }

        for (auto [slider, widest] : { std::pair { &PA::steps (panel), 32.0 }, std::pair { &PA::swing (panel), 100.0 } })
        {
            slider->setValue (widest, juce::dontSendNotification);
            auto& text = textLabelOf (*slider);
            EXPECT_TRUE (showsTextInFull (text)) << text.getText() << " in " << slider->getWidth();
        }

        if (steps > 16)
        {
            // Button text keeps an indent on each side, as LookAndFeel_V4 draws it.
            auto& page = PA::pageButton (panel);
            const auto font = page.getLookAndFeel().getTextButtonFont (page, page.getHeight());
            // Must match the look and feel's own indent. For example, a font 12 high on a wide
            // button 20 high gives min (7, 2 + 5) = 7 px on each side.
            const int indent = std::min (juce::roundToInt (font.getHeight() * 0.6f), 2 + std::min (page.getWidth(), page.getHeight()) / 4);
            for (auto text : { "1-16", "17-32" })
                EXPECT_LE (font.getStringWidthFloat (text), (float) (page.getWidth() - 2 * indent)) << text;
        }

        // The row's controls stay inside the panel and apart.
        std::vector<juce::Component*> row;
        // Takes the visible children from the panel instead of naming them, so a control added
        // later is checked as well and a hidden page button is left out.
        for (auto* child : panel.getChildren())
            if (child->isVisible())
                row.push_back (child);
        for (size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_TRUE (panel.getLocalBounds().contains (row[i]->getBounds())) << row[i]->getBounds().toString();
            // Starting at i + 1 compares each pair once and no control with itself, which would of
            // course overlap.
            for (size_t j = i + 1; j < row.size(); ++j)
                EXPECT_FALSE (row[i]->getBounds().intersects (row[j]->getBounds())) << row[i]->getBounds().toString() << " / " << row[j]->getBounds().toString();
        }
    }
}
} // namespace drumpatternpaneltest
