// The lane commands of the automation rings in the editor: the lane editor they open, and the
// clear of a volume or pan lane that asks where the knob should stay first.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/structure/AutomationLaneEditor.h"
#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace automationringcommandstest
{
AutomationLane playingLoop()
{
    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.chance = 0.6f;
    lane.points = { { 0.0f, 0.2f }, { 0.5f, 0.9f } };
    return lane;
}

/** The call-outs the editor holds, with the lane editor each shows. */
std::vector<std::pair<juce::CallOutBox*, AutomationLaneEditor*>> openCallOuts (Editor& editor)
{
    std::vector<std::pair<juce::CallOutBox*, AutomationLaneEditor*>> found;
    // Only boxes that are still modal count, because a box told to close stays a child of the
    // editor until the message loop runs. The argument false also accepts a modal box that is not
    // the front one.
    for (auto* child : editor.getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isCurrentlyModal (false))
            for (auto* content : box->getChildren())
                if (auto* panel = dynamic_cast<AutomationLaneEditor*> (content))
                    found.emplace_back (box, panel);
    return found;
}

class RingCommandsTest : public EditorTest
{
protected:
    /** How many menus the prompts had shown when the last ring menu was answered. */
    std::size_t menusWhenChosen = 0;

    void SetUp() override
    {
        // Two parts let a test select index 1 and see that a command follows the selection. They
        // are installed before the editor opens.
        installParts (harness, { GenerativePart::Generative, GenerativePart::Generative });
        editor = openEditor();
    }

    /** Answers the newest menu the editor showed through its prompts. */
    void promptChoice (int item) { prompts.choose (item); }

    void TearDown() override
    {
        // The loop runs over a collected list, not over the editor's children, so closing a box
        // cannot disturb it.
        for (auto [box, panel] : openCallOuts (*editor))
            box->exitModalState (0);
        runMessageLoopFor (50); // the modal manager deletes the closed call-outs
    }

    /** Right-clicks the ring and picks an item of its menu. */
    void choose (AutomationChanceRingSlider& ring, int item)
    {
        // The count before the press proves that this right-click opened exactly one menu,
        // whatever was shown earlier in the test.
        const auto menusBefore = prompts.menus.size();
        const auto centre = ring.getLocalBounds().toFloat().getCentre();
        // The press lands straight above the centre, halfway through the ring's band: with radii
        // of 20 and 30 it is 25 pixels up.
        SyntheticMouse (ring).press (centre.translated (0.0f, -(ring.innerRadius + ring.outerRadius) * 0.5f),
                                     juce::ModifierKeys::rightButtonModifier);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ (prompts.menus.size(), menusBefore + 1);
        for (juce::PopupMenu::MenuItemIterator it (prompts.menus.back().menu); it.next();)
        {
            if (it.getItem().itemID == AutomationChanceRingSlider::editItem)
            {
                EXPECT_TRUE (it.getItem().isEnabled) << "every ring opens its lane editor";
            }
        }
        // Taken before the answer, because answering can itself show another menu. The clear test
        // expects exactly one more than this number.
        menusWhenChosen = prompts.menus.size();
        prompts.choose (item);
    }

    /** The title of an open lane editor. */
    static juce::String titleOf (AutomationLaneEditor& panel)
    {
        // The title is recognised by its text, so it must go on starting with "Part ". With no
        // such label the result is empty and the comparison in the test fails.
        for (auto* child : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("Part "))
                return label->getText();
        return {};
    }

    const AutomationLane& laneOf (int part, AutomationTarget target)
    {
        return partAt (harness, part).automation[(size_t) target];
    }
};
} // namespace automationringcommandstest

using namespace automationringcommandstest;

TEST_F (RingCommandsTest, EditAutomationOpensTheSelectedPartsLaneInACallOutAtTheRing)
{
    // Parts are counted from 0 here but from 1 in the title, so selecting 1 must give "Part 2".
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    auto& ring = EditorAccess::cutoffRing (*editor);
    choose (ring, AutomationChanceRingSlider::editItem);

    auto open = openCallOuts (*editor);
    ASSERT_EQ (open.size(), 1u);
    EXPECT_EQ (titleOf (*open[0].second), "Part 2  -  Cutoff automation");
    // The ring's bounds are relative to its parent, while the call-out is a child of the editor,
    // so they are converted before the two are compared.
    const auto ringInWindow = editor->getLocalArea (ring.getParentComponent(), ring.getBounds());
    EXPECT_TRUE (open[0].first->getBounds().intersects (ringInWindow.expanded (40))) << "the call-out points at the ring";

    // A second editor replaces the first; without parts none opens.
    editor->automationKnobs().showLaneEditor (AutomationPan, EditorAccess::panKnob (*editor).slider);
    EXPECT_EQ (openCallOuts (*editor).size(), 1u);
    // The call-out still open is closed after the parts are removed, so an empty list at the end
    // means that the last call opened nothing.
    installParts (harness, {});
    for (auto [box, p] : openCallOuts (*editor))
        box->exitModalState (0);
    editor->automationKnobs().showLaneEditor (AutomationPan, EditorAccess::panKnob (*editor).slider);
    EXPECT_TRUE (openCallOuts (*editor).empty());
}

TEST_F (RingCommandsTest, ClearingAVolumeOrPanRingAsksWhereTheKnobStaysFirst)
{
    for (auto [ring, target, chanceId] : { std::tuple (&EditorAccess::volumeRing (*editor), AutomationVolume, ParamIDs::generativeVolumeAutomationChance),
                                           std::tuple (&EditorAccess::panRing (*editor), AutomationPan, ParamIDs::generativePanAutomationChance) })
    {
        // The loop is written again for each target, so the clear starts from a playing lane at
        // chance 0.6.
        processor().automation.setAutomationLane (0, target, playingLoop());

        choose (*ring, AutomationChanceRingSlider::clearItem);
        // The clear item must not act yet: it first shows the question as a second menu.
        ASSERT_EQ (prompts.menus.size(), menusWhenChosen + 1);
        promptChoice (4); // Cancel
        // Cancel has to leave both the lane's mode and the chance parameter as they were.
        EXPECT_EQ (laneOf (0, target).mode, AutomationLane::Loop);
        EXPECT_NEAR (plainValue (chanceId), 0.6f, 1.0e-6f);

        choose (*ring, AutomationChanceRingSlider::clearItem);
        promptChoice (2); // Lowest: level 0.2
        EXPECT_EQ (laneOf (0, target).mode, AutomationLane::Off);
        EXPECT_EQ (laneOf (0, target).points.size(), 2u) << "the points stay for the lane editor";
        // Turning the lane off also takes the chance from 0.6 to 0, and the ring must show the
        // same value as the parameter.
        EXPECT_EQ (plainValue (chanceId), 0.0f);
        EXPECT_EQ (ring->getValue(), 0.0);
        const auto* knob = processor().parameters.getParameter (target == AutomationVolume ? ParamIDs::generativePartGain
                                                                                              : ParamIDs::generativePartPan);
        // The knob is compared in its normalised range of 0 to 1, the same scale as the lane's
        // points: of 0.2 and 0.9, Lowest leaves 0.2.
        EXPECT_NEAR (knob->getValue(), 0.2f, 1.0e-6f);
    }
}

TEST_F (RingCommandsTest, TheKnobsControlMenuOpensTheSameLaneEditorAtTheKnob)
{
    auto& knob = EditorAccess::volumeKnob (*editor).slider;
    const auto now = juce::Time::getCurrentTime();
    // A right-button press built by hand, with the knob as both the event's component and its
    // origin, so that the listener can tell which knob was meant.
    const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::rightButtonModifier,
                                   1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, {}, now, 1, false };
    // The listener is called directly, so the test needs neither a real pointer nor the knob's own
    // mouse handling.
    editor->controlMenus().automationKnobListener().mouseDown (press);
    ASSERT_FALSE (prompts.menus.empty());
    promptChoice (1); // Edit Automation...

    const auto open = openCallOuts (*editor);
    ASSERT_EQ (open.size(), 1u);
    // The test selects no part, so the editor's initial selection, the first part, names the
    // title.
    EXPECT_EQ (titleOf (*open[0].second), "Part 1  -  Volume automation");
}
