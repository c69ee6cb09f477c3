// The right-click menu of a bound control: which items it offers in which view, copying a value
// on one part and pasting it on another as one undo step, and the automation shortcuts.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace controlmenutest
{
class ControlMenuTest : public EditorTest
{
protected:
    void openWithParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        EditorTest::openWithParts (kinds);
        processor().undoHistory.clear();
    }

    juce::StringArray menuOf (juce::Component& control, std::optional<AutomationTarget> target = std::nullopt)
    {
        prompts.menus.clear();
        editor->controlMenus().showControlMenu (control, target);
        return shown() ? items() : juce::StringArray { "(no menu)" };
    }

    void choose (juce::Component& control, std::optional<AutomationTarget> target, int item)
    {
        menuOf (control, target);
        ASSERT_TRUE (shown());
        prompts.choose (item);
    }

    void select (int index) { processor().parameterMirror.selectGenerativePartAndLoad (index); }

    bool shown() const { return ! prompts.menus.empty(); }
    juce::StringArray items() const { return menuItemLines (prompts.menus.back().menu); }
};

/** A lane with points that plays, for the resume item. */
AutomationLane controlMenuPlayingLane()
{
    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.points.push_back ({});
    return lane;
}
} // namespace controlmenutest

using namespace controlmenutest;

TEST_F (ControlMenuTest, AValueCopiedOnOnePartPastesOnAnotherAsOneUndoStep)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::MidiImport });
    auto& volume = EditorAccess::volumeKnob (*editor).slider;
    auto& midiVolume = EditorAccess::midiVolumeKnob (*editor).slider;
    processor().parameterMirror.writeParameter (ParamIDs::generativePartGain, -6.0f);
    const auto copiedText = volume.getTextFromValue (volume.getValue());

    EXPECT_EQ (menuOf (volume, AutomationVolume), (juce::StringArray { "1 Edit Automation...", "2 Copy Value (" + copiedText + ")",
                                                                      "3 Paste Value (off)", "4 Clear Copied Value (off)" }));
    prompts.choose (2);

    // The MIDI page's volume knob edits the same parameter, so it takes the copy.
    select (1);
    const float before = plainValue (ParamIDs::generativePartGain);
    ASSERT_NE (before, -6.0f);
    const auto menu = menuOf (midiVolume, AutomationVolume);
    EXPECT_EQ (menu[2], "3 Paste Value (" + copiedText + ", from Part 1)");
    EXPECT_EQ (menu[3], "4 Clear Copied Value (" + copiedText + ", from Part 1)");
    prompts.choose (3);

    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativePartGain), -6.0f);
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescriptions(), juce::StringArray { "Part Gain" });
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativePartGain), before);

    // Another parameter never takes the copy, and a control inside a disabled parent cannot.
    EXPECT_EQ (menuOf (EditorAccess::panKnob (*editor).slider, AutomationPan)[2], "3 Paste Value (off)");
    juce::Component parent;
    juce::Slider inside;
    parent.addAndMakeVisible (inside);
    parent.setEnabled (false);
    // The menu reads the control's binding: borrow the volume knob's parameter for the stand-in.
    EditorAccess::bindControl (*editor, inside, ParamIDs::generativePartGain);
    EXPECT_EQ (menuOf (inside)[1], "3 Paste Value (off)");
    EditorAccess::unbindControl (*editor, inside);

    // Clearing empties the clipboard.
    choose (volume, AutomationVolume, 4);
    EXPECT_EQ (menuOf (volume, AutomationVolume)[3], "4 Clear Copied Value (off)");
}

TEST_F (ControlMenuTest, WhichControlsGetWhichItems)
{
    openWithParts ({});
    auto& cutoff = EditorAccess::cutoffKnob (*editor).slider;
    auto& reverbMix = EditorAccess::reverbMixKnob (*editor).slider;
    auto& rest = EditorAccess::restKnob (*editor).slider;

    // A template-wide setting never has value items; without parts no part knob has them either.
    EXPECT_EQ (menuOf (EditorAccess::masterGainKnob (*editor).slider), juce::StringArray { "(no menu)" });
    EXPECT_EQ (menuOf (cutoff, AutomationCutoff), juce::StringArray { "1 Edit Automation..." });

    // The master effects: their controls copy, the part knobs keep only their automation item.
    processor().parameterMirror.setMasterFxMode (true);
    processor().parameterMirror.loadSelectedPartIntoParameters();
    EXPECT_EQ (menuOf (reverbMix).size(), 3);
    EXPECT_EQ (menuOf (cutoff, AutomationCutoff), juce::StringArray { "1 Edit Automation..." });
    EXPECT_EQ (menuOf (rest), juce::StringArray { "(no menu)" });
    processor().parameterMirror.setMasterFxMode (false);

    // A right-click on an automatable knob itself reaches the menu through the knob's listener.
    openWithParts ({ GenerativePart::Generative });
    auto& knob = EditorAccess::cutoffKnob (*editor).slider;
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::rightButtonModifier,
                                   1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, {}, now, 1, false };
    prompts.menus.clear();
    editor->controlMenus().automationKnobListener().mouseDown (press);
    ASSERT_TRUE (shown());
    EXPECT_EQ (items()[0], "1 Edit Automation...");
    EXPECT_TRUE (items()[1].startsWith ("2 Copy Value ("));

    // Value texts: a button says On or Off, a box the item it shows.
    auto& toggle = EditorAccess::randomLengthToggle (*editor);
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (ControlMenus::controlValueText (&toggle, nullptr), "On");
    toggle.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (ControlMenus::controlValueText (&toggle, nullptr), "Off");
    auto& box = EditorAccess::chordTypeBox (*editor);
    EXPECT_EQ (ControlMenus::controlValueText (&box, nullptr), box.getText());
}

TEST_F (ControlMenuTest, ResumeAutomationOnlyForATakenOverLaneWithPoints)
{
    openWithParts ({ GenerativePart::Generative });
    auto& cutoff = EditorAccess::cutoffKnob (*editor).slider;
    auto& held = processor().generativeEngine.getPartState (0).automation[AutomationCutoff].held;

    struct Case { const char* name; bool on; bool points; bool takenOver; };
    const Case cases[] {
        { "lane off", false, true, true },
        { "no points", true, false, true },
        { "not taken over", true, true, false },
        { "taken over", true, true, true },
    };
    for (const auto& c : cases)
    {
        auto lane = controlMenuPlayingLane();
        lane.mode = c.on ? AutomationLane::Loop : AutomationLane::Off;
        if (! c.points)
            lane.points.clear();
        partAt (harness, 0).automation[AutomationCutoff] = lane;
        held.store (c.takenOver);

        const bool offered = menuOf (cutoff, AutomationCutoff)[0] == "5 Resume Automation";
        EXPECT_EQ (offered, c.on && c.points && c.takenOver) << c.name;
    }

    prompts.choose (5);
    EXPECT_FALSE (held.load()) << "the knob goes back to its lane";
}

TEST_F (ControlMenuTest, AMenuAnsweredAfterTheWindowClosedDoesNothing)
{
    openWithParts ({ GenerativePart::Generative });
    auto& menus = editor->controlMenus();
    menus.showTabMenu ("gen.performance", "Performance");
    prompts.choose (1);

    prompts.menus.clear();
    menus.showTabMenu ("gen.performance", "Performance");
    menus.showControlMenu (EditorAccess::cutoffKnob (*editor).slider, AutomationCutoff);
    ASSERT_EQ (prompts.menus.size(), 2u);
    const auto pasteAnswer = prompts.menus[0].chosen;
    const auto editAutomationAnswer = prompts.menus[1].chosen;

    editor.reset();
    pasteAnswer (2);
    editAutomationAnswer (1);
    EXPECT_TRUE (processor().undoHistory.getUndoManager().getUndoDescriptions().isEmpty());
}
