// The automation rings around the cutoff, resonance, volume and pan knobs: where they sit, what
// they edit, the chance shown in the knob's text box while a ring is dragged, and the lane
// commands they offer.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace
{
// One ring with the knob it surrounds. The references point at components of the open editor, so a
// case is valid only until that editor is replaced; call `rings()` again afterwards.
struct RingCase
{
    const char* name;
    AutomationChanceRingSlider& ring;
    juce::Slider& knob;
    AutomationTarget target;
    juce::String chanceId, knobId;
};

/** What the knob's text box shows. */
juce::String boxText (juce::Slider& knob)
{
    // A JUCE slider shows its value in a child label, and the first label found is taken as the
    // box. This reads what is on display now, whereas `getTextFromValue` works the text out
    // afresh, so the two differ while a box has not been refreshed. The fallback text makes a
    // comparison fail readably when there is no label.
    for (auto* child : knob.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return "(no text box)";
}

// A lane with something to play: looping, with two points. Its chance of 0.6 lets a test tell it
// from a cleared lane, whose chance is 0.
AutomationLane playingLane()
{
    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.length = 1.0f;
    lane.chance = 0.6f;
    lane.points = { { 0.0f, 0.2f }, { 0.5f, 0.9f } };
    return lane;
}
} // namespace

class AutomationRingTest : public EditorTest
{
protected:
    // The part is installed before the editor opens, so the editor starts on a generative part, at
    // index 0.
    void SetUp() override
    {
        installParts (harness, { GenerativePart::Generative });
        editor = openEditor();
    }

    // The order is relied on by tests that pick a ring by index: 0 cutoff, 1 resonance, 2 volume,
    // 3 pan.
    std::vector<RingCase> rings()
    {
        return {
            { "cutoff", EditorAccess::cutoffRing (*editor), EditorAccess::cutoffKnob (*editor).slider, AutomationCutoff,
              ParamIDs::generativeFilterCutoffAutomationChance, ParamIDs::generativeFilterCutoff },
            { "resonance", EditorAccess::resonanceRing (*editor), EditorAccess::resonanceKnob (*editor).slider, AutomationResonance,
              ParamIDs::generativeFilterResonanceAutomationChance, ParamIDs::generativeFilterResonance },
            { "volume", EditorAccess::volumeRing (*editor), EditorAccess::volumeKnob (*editor).slider, AutomationVolume,
              ParamIDs::generativeVolumeAutomationChance, ParamIDs::generativePartGain },
            { "pan", EditorAccess::panRing (*editor), EditorAccess::panKnob (*editor).slider, AutomationPan,
              ParamIDs::generativePanAutomationChance, ParamIDs::generativePartPan },
        };
    }

    /** A point of the ring's band straight above its centre, in the ring's coordinates. */
    static juce::Point<float> onBand (AutomationChanceRingSlider& ring)
    {
        // Halfway between the two radii, so the point is as far as possible from both edges of the
        // band. With radii of 20 and 26 it would lie 23 above the centre; y grows downwards, hence
        // the minus.
        const auto centre = ring.getLocalBounds().toFloat().getCentre();
        return centre.translated (0.0f, -(ring.innerRadius + ring.outerRadius) * 0.5f);
    }

    static void pressRing (SyntheticMouse& mouse, AutomationChanceRingSlider& ring) { mouse.press (onBand (ring)); }

    // Takes the value in the parameter's own unit, such as -12 dB, and converts it to the 0 to 1
    // range that `setValueNotifyingHost` expects. The id must exist, since `getParameter` returns
    // null for an unknown one.
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor().parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

TEST_F (AutomationRingTest, EachRingSitsOnItsKnobsDialAndDragsItsChanceParameter)
{
    const auto& ids = editor->getControlParameterIds();
    editor->setVisible (true); // only a visible component finds what lies under a point

    for (const auto& c : rings())
    {
        ASSERT_TRUE (c.ring.isVisible()) << c.name;
        EXPECT_EQ (ids.count (&c.ring), 0u) << c.name << ": the knob, not its ring, is the control of a parameter";
        EXPECT_TRUE (c.ring.getTooltip().startsWith ("Automation % - how often")) << c.name;

        // The dial's middle turns the knob; the band around it turns the ring (in window coordinates).
        const auto ringBounds = editor->getLocalArea (c.ring.getParentComponent(), c.ring.getBounds());
        const auto ringCentre = ringBounds.getCentre();
        EXPECT_EQ (editor->getComponentAt (ringCentre), &c.knob) << c.name;
        const auto band = ringBounds.getPosition() + onBand (c.ring).toInt();
        EXPECT_EQ (editor->getComponentAt (band), &c.ring) << c.name;
        // Two pixels above the outer edge, where the ring must no longer take the mouse.
        const auto outside = ringBounds.getPosition() + juce::Point<int> (c.ring.getWidth() / 2, c.ring.getHeight() / 2 - (int) c.ring.outerRadius - 2);
        EXPECT_NE (editor->getComponentAt (outside), &c.ring) << c.name;

        // Both values are read before the drag, so the checks can show that the chance moved and
        // the knob did not.
        const float knobBefore = plainValue (c.knobId);
        const float before = plainValue (c.chanceId);
        SyntheticMouse mouse (c.ring);
        mouse.press (onBand (c.ring));
        // Dragging 200 pixels upwards has to raise the chance by more than 0.5, so the test needs
        // a starting chance below that.
        mouse.dragTo (onBand (c.ring).translated (0.0f, -200.0f));
        mouse.release();
        EXPECT_GT (plainValue (c.chanceId), before + 0.5f) << c.name;
        EXPECT_NEAR (c.ring.getValue(), plainValue (c.chanceId), 1.0e-4) << c.name;
        EXPECT_EQ (plainValue (c.knobId), knobBefore) << c.name;
    }

    // The volume and pan rings belong to the part page and go with its knobs.
    installParts (harness, { GenerativePart::Drum });
    editor = openEditor();
    EXPECT_FALSE (EditorAccess::volumeRing (*editor).isVisible());
    EXPECT_FALSE (EditorAccess::panRing (*editor).isVisible());
    EXPECT_TRUE (EditorAccess::cutoffRing (*editor).isVisible());
}

TEST_F (AutomationRingTest, TheKnobShowsTheChanceWhileItsRingIsDraggedAndItsOwnTextASecondAfter)
{
    struct Case
    {
        int ring;
        float knobValue;
        juce::String ownText;
    };
    // Each row gives a ring's index, a value for its knob and the text the knob shows by itself.
    // Resonance has two rows, for the two ends of its display: 10.0 reads "100" and 0.1 reads "0".
    const Case cases[] = {
        { 0, 1000.0f, "1000 Hz" },
        { 1, 10.0f, "100" },
        { 1, 0.1f, "0" },
        { 2, -6.0f, "-6.0 dB" },
        { 3, 0.5f, "5R" },
    };

    for (const auto& c : cases)
    {
        const auto r = rings()[(size_t) c.ring];
        setPlain (r.knobId, c.knobValue);
        // Confirms the knob's own text before the drag, so that finding it again at the end shows
        // a real return.
        ASSERT_EQ (r.knob.getTextFromValue (r.knob.getValue()), c.ownText) << r.name;

        SyntheticMouse mouse (r.ring);
        pressRing (mouse, r.ring);
        for (const auto& [chance, text] : { std::pair (0.75, "75 %"), std::pair (0.0, "0 %"), std::pair (1.0, "100 %") })
        {
            // The synchronous notification runs the listeners before `setValue` returns, so the
            // text can be checked at once. 0 and 1 are included to cover both ends of the chance.
            r.ring.setValue (chance, juce::sendNotificationSync);
            EXPECT_EQ (r.knob.getTextFromValue (r.knob.getValue()), text) << r.name;
        }
        r.ring.setValue (0.4, juce::sendNotificationSync);
        // Read before the release, so it can't be later than the moment the knob records.
        const auto firstRelease = juce::Time::getMillisecondCounter();
        mouse.release (false);

        // A second drag within the second keeps the chance; the first release's restore is void.
        pressRing (mouse, r.ring);
        // Five seconds after the first release its restore would be long due. The chance stays
        // because the second press has started a new drag.
        editor->automationKnobs().restoreRingTextsDue (firstRelease + 5000);
        EXPECT_EQ (r.knob.getTextFromValue (r.knob.getValue()), "40 %") << r.name;

        const auto secondRelease = juce::Time::getMillisecondCounter();
        mouse.release (false);
        // One millisecond short of the delay. As `secondRelease` was read before the release, this
        // time can't reach the real deadline, however slowly the test runs.
        editor->automationKnobs().restoreRingTextsDue (secondRelease + AutomatableKnob::textRestoreDelayMs - 1);
        EXPECT_EQ (r.knob.getTextFromValue (r.knob.getValue()), "40 %") << r.name;

        // Here the clock is read after the release, so adding the full delay lands on or past the
        // deadline.
        editor->automationKnobs().restoreRingTextsDue (juce::Time::getMillisecondCounter() + AutomatableKnob::textRestoreDelayMs);
        EXPECT_EQ (r.knob.getTextFromValue (r.knob.getValue()), c.ownText) << r.name;
        EXPECT_EQ (boxText (r.knob), c.ownText) << r.name << ": the text box is refreshed";
    }
}

// Gives the test the knob's clock and its restore timer, so it can move time by hand and run a
// tick itself instead of waiting.
struct AutomatableKnobAccess
{
    static void setClock (AutomatableKnob& k, std::function<double()> clock)       { k.clock.replace (std::move (clock)); }
    static juce::Timer& restoreTimer (AutomatableKnob& k)                         { return k.restoreTimer; }
};

TEST_F (AutomationRingTest, TheRestoreTimerPutsTheKnobTextBack)
{
    // The knob's clock stands still while the test runs the timer's ticks, so that a loaded
    // machine that delays the timer cannot decide what the tick finds.
    auto& knob = EditorAccess::volumeRingKnob (*editor);
    // Counts milliseconds. The lambda holds a reference, so adding to this variable moves the
    // knob's time forward.
    juce::uint32 clock = 50000;
    AutomatableKnobAccess::setClock (knob, [&clock] { return clock; });
    auto& timer = AutomatableKnobAccess::restoreTimer (knob);

    // Index 2 is the volume ring, which belongs to the knob whose clock was just replaced.
    const auto r = rings()[2];
    // Has to be read before the press, because pressing the ring puts the chance in the box.
    const auto ownText = boxText (r.knob);
    SyntheticMouse mouse (r.ring);
    pressRing (mouse, r.ring);
    mouse.release (false);
    EXPECT_TRUE (boxText (r.knob).endsWith (" %"));
    ASSERT_TRUE (timer.isTimerRunning());
    // The interval may be shorter than the delay but not longer, or the text would come back late.
    EXPECT_LE (timer.getTimerInterval(), (int) AutomatableKnob::textRestoreDelayMs);

    // A tick that comes early waits on for the rest of the delay.
    clock += AutomatableKnob::textRestoreDelayMs - 10;
    timer.timerCallback();
    EXPECT_TRUE (boxText (r.knob).endsWith (" %"));
    EXPECT_TRUE (timer.isTimerRunning());
    // The clock stands 10 ms before the deadline, so the tick must set the timer to just those 10
    // ms and not to the full delay again.
    EXPECT_EQ (timer.getTimerInterval(), 10);

    // Now exactly the full delay has passed, which must already be enough: the text returns and
    // the timer stops.
    clock += 10;
    timer.timerCallback();
    EXPECT_EQ (boxText (r.knob), ownText);
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST_F (AutomationRingTest, TheRingsFollowTheLaneStateAndHandATakenOverKnobBack)
{
    auto& output = processor().generativeEngine.getPartState (0).automation[AutomationVolume];
    auto& ring = EditorAccess::volumeRing (*editor);
    // Updates the rings on demand before reading, so the test doesn't depend on when the editor
    // refreshes by itself. The states expected below are 0 without a lane, 1 with a lane that
    // isn't active, 2 while it is active and 3 while the knob is held.
    auto stateNow = [&]
    {
        EditorAccess::updateAutomationRingStates (*editor);
        return ring.state;
    };

    EXPECT_EQ (stateNow(), 0) << "no lane";
    processor().automation.setAutomationLane (0, AutomationVolume, playingLane());
    EXPECT_EQ (stateNow(), 1);
    // Set by hand, so the test reaches the active state without playing.
    output.active = true;
    EXPECT_EQ (stateNow(), 2);
    // Changing the gain while the lane is active counts as the user moving the knob, which sets
    // `held`.
    setPlain (ParamIDs::generativePartGain, -12.0f);
    EXPECT_EQ (stateNow(), 3) << "the user's hand took the knob over";

    // A click on the dot hands it back, without touching the chance.
    const float chance = plainValue (ParamIDs::generativeVolumeAutomationChance);
    SyntheticMouse mouse (ring);
    mouse.press (ring.getLocalBounds().toFloat().getCentre().translated (0.0f, ring.dotOffset));
    mouse.release (false);
    EXPECT_FALSE (output.held.load());
    EXPECT_EQ (stateNow(), 2);
    // Compared exactly, because a click on the dot must not also act as a drag that shifts the
    // chance.
    EXPECT_EQ (plainValue (ParamIDs::generativeVolumeAutomationChance), chance);

    // So does the menu's "Resume Automation" on a filter ring.
    processor().automation.setAutomationLane (0, AutomationCutoff, playingLane());
    auto& cutoffOutput = processor().generativeEngine.getPartState (0).automation[AutomationCutoff];
    cutoffOutput.active = true;
    // Sets the flag directly instead of moving the knob, since this half is about the menu.
    cutoffOutput.held = true;
    auto& cutoff = EditorAccess::cutoffRing (*editor);
    // The comma operator runs the update first and then yields the state, which does for this ring
    // what `stateNow` does for the volume ring.
    EXPECT_EQ ((EditorAccess::updateAutomationRingStates (*editor), cutoff.state), 3);
    // Counting the menus before the click proves that the click opened exactly one, and that the
    // choice below is made in a new menu.
    const auto menusBefore = prompts.menus.size();
    SyntheticMouse (cutoff).press (onBand (cutoff), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (prompts.menus.size(), menusBefore + 1);
    prompts.choose (AutomationChanceRingSlider::resumeItem);
    EXPECT_FALSE (cutoffOutput.held.load());
}

TEST_F (AutomationRingTest, ClearingAFilterRingSwitchesItsLaneOffAndKeepsThePoints)
{
    for (const auto& c : { rings()[0], rings()[1] })
    {
        processor().automation.setAutomationLane (0, c.target, playingLane());
        // The lane's chance of 0.6 has to reach the parameter first; otherwise finding 0 after the
        // clearing would prove nothing.
        ASSERT_GT (plainValue (c.chanceId), 0.5f) << c.name;

        const auto menusBefore = prompts.menus.size();
        SyntheticMouse (c.ring).press (onBand (c.ring), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
        ASSERT_EQ (prompts.menus.size(), menusBefore + 1) << c.name << ": Ctrl-click opens the menu";
        EXPECT_EQ (prompts.menus.back().target, &c.ring) << c.name;

        // Stays false if the menu has no edit item, so a missing item fails the check just as a
        // disabled one does.
        bool editEnabled = false;
        for (juce::PopupMenu::MenuItemIterator it (prompts.menus.back().menu); it.next();)
            if (it.getItem().itemID == AutomationChanceRingSlider::editItem)
                editEnabled = it.getItem().isEnabled;
        EXPECT_TRUE (editEnabled) << c.name << ": the ring opens its lane editor";

        prompts.choose (AutomationChanceRingSlider::clearItem);
        // Looked up after the command, in the live template. Clearing sets the mode to Off and the
        // chance to 0 but leaves both points, so the drawn shape isn't lost.
        const auto& lane = processor().generativeEngine.getLiveTemplate().parts[0].automation[(size_t) c.target];
        EXPECT_EQ (lane.mode, AutomationLane::Off) << c.name;
        EXPECT_EQ (lane.points.size(), 2u) << c.name;
        EXPECT_EQ (plainValue (c.chanceId), 0.0f) << c.name;
        // The ring must follow its parameter down to 0 without being dragged.
        EXPECT_EQ (c.ring.getValue(), 0.0) << c.name;
    }
}
