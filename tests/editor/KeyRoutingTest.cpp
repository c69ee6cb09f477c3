// The editor's keyboard shortcuts and the selected part's Solo, Mute and + Part buttons.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

using namespace orvo::test;

// Gives the tests the buttons as plain juce::Button references, plus two commands called directly.
// In clearPartSwitches true clears the mutes and false the solos, and item 1 of addPartChosen adds
// a generative part.
struct KeyRoutingAccess
{
    static juce::Button& playStop (Editor& e)  { return e.headerBar().playStopButton(); }
    static juce::Button& solo (Editor& e)      { return e.partStrip().soloButton(); }
    static juce::Button& mute (Editor& e)      { return e.partStrip().muteButton(); }
    static juce::Button& addPart (Editor& e)   { return e.partStrip().addPartButton(); }
    static void clearPartSwitches (Editor& e, bool mutes) { e.partStrip().clearPartSwitches (mutes); }
    static void addPartChosen (Editor& e, int item)       { e.parts().addPartChosen (item); }
};

namespace keyrouting
{
// JUCE's command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the same tests cover
// the shortcuts of each platform.
constexpr int ctrl = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
constexpr int alt = juce::ModifierKeys::altModifier;

// The text character is left at 0, so a shortcut has to be recognised from its key code and
// modifiers alone.
juce::KeyPress keyOf (int code, int modifiers) { return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0); }

void clickSwitch (juce::Button& button)
{
    // The click is posted and handled while the loop runs. JUCE drops it when the button is
    // disabled by then, which the check of a soloed part's mute depends on.
    button.triggerClick();
    runMessageLoopFor (30);
}
} // namespace keyrouting

using namespace keyrouting;

class KeyRoutingTest : public EditorTest
{
protected:
    int historyChanges = 0;

    void SetUp() override
    {
        // The hooks are read, changed in one member and set back, so the others keep working. The
        // counter takes the place of whatever onChange held. Clearing the history afterwards makes
        // each test begin with nothing to undo.
        auto hooks = processor().undoHistory.getHooks();
        hooks.onChange = [this] { ++historyChanges; };
        processor().undoHistory.setHooks (hooks);
        processor().undoHistory.clear();
    }
};

TEST_F (KeyRoutingTest, UndoAndRedoKeysStepThroughAGainChange)
{
    const float start = plainValue (ParamIDs::masterGain);
    editor->masterDial().nudgeGain (1.0f);
    editor->masterDial().nudgeGain (1.0f);
    ASSERT_NEAR (plainValue (ParamIDs::masterGain), start + 2.0f, 1.0e-3f);

    struct Step { int code; int modifiers; float expected; };
    // The expected gain goes from start + 2 down to start + 1 and start, then up again through
    // both redo keys. The first two rows send z in lower and upper case, as both must work without
    // Shift being held.
    const Step steps[] = {
        { 'z', ctrl, start + 1.0f },
        { 'Z', ctrl, start },
        { 'Z', ctrl | shift, start + 1.0f },
        { 'y', ctrl, start + 2.0f },
    };
    for (const auto& s : steps)
    {
        const int changesBefore = historyChanges;
        EXPECT_TRUE (editor->keyPressed (keyOf (s.code, s.modifiers))) << (char) s.code << " " << s.modifiers;
        EXPECT_NEAR (plainValue (ParamIDs::masterGain), s.expected, 1.0e-3f) << (char) s.code << " " << s.modifiers;
        EXPECT_GT (historyChanges, changesBefore) << (char) s.code << " " << s.modifiers;
    }
    const int changesAfterSteps = historyChanges;

    // Nothing left to redo: still handled, nothing changes and nobody is told.
    EXPECT_TRUE (editor->keyPressed (keyOf ('Y', ctrl)));
    EXPECT_NEAR (plainValue (ParamIDs::masterGain), start + 2.0f, 1.0e-3f);
    EXPECT_EQ (historyChanges, changesAfterSteps);
}

TEST_F (KeyRoutingTest, UndoKeyCommitsADragStillInProgress)
{
    auto* gain = processor().parameters.getParameter (ParamIDs::masterGain);
    const float start = plainValue (ParamIDs::masterGain);
    // The gesture is left open, as in the middle of a drag. The undo key has to close off the
    // change of -5 as a step of its own before stepping back, or there would be nothing to undo.
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (gain->convertTo0to1 (start - 5.0f));

    EXPECT_TRUE (editor->keyPressed (keyOf ('Z', ctrl)));
    EXPECT_NEAR (plainValue (ParamIDs::masterGain), start, 1.0e-3f);
    // Ends the gesture begun above, since JUCE expects each begin to be matched by an end, even
    // with the undo in between.
    gain->endChangeGesture();
}

TEST_F (KeyRoutingTest, SpacePlaysAndStopsOnlyWithoutModifiers)
{
    const auto& transport = processor().transport;
    ASSERT_FALSE (transport.isPlaying());

    for (int modifiers : { shift, ctrl, alt })
    {
        EXPECT_FALSE (editor->keyPressed (keyOf (juce::KeyPress::spaceKey, modifiers))) << modifiers;
        // Playing may be started by a posted click, so the loop runs before the button is read.
        // Without the wait, a key that was wrongly accepted could go unnoticed.
        runMessageLoopFor (30);
        EXPECT_FALSE (KeyRoutingAccess::playStop (*editor).getToggleState()) << modifiers;
    }

    EXPECT_TRUE (editor->keyPressed (keyOf (juce::KeyPress::spaceKey, 0)));
    runMessageLoopFor (100);
    EXPECT_TRUE (KeyRoutingAccess::playStop (*editor).getToggleState());
}

TEST_F (KeyRoutingTest, OtherModifierMixesAndKeysAreLeftToTheToolkit)
{
    // Leaves one step in the history, so a key wrongly taken for undo would show as a changed
    // gain. On an empty history it would change nothing and pass.
    editor->masterDial().nudgeGain (1.0f);
    const float changed = plainValue (ParamIDs::masterGain);

    const std::pair<int, int> keys[] = { { 'Y', ctrl | shift }, { 'Z', ctrl | alt }, { 'Z', 0 }, { 'S', ctrl | shift }, { 'A', ctrl } };
    for (auto [code, modifiers] : keys)
        EXPECT_FALSE (editor->keyPressed (keyOf (code, modifiers))) << (char) code << " " << modifiers;

    EXPECT_NEAR (plainValue (ParamIDs::masterGain), changed, 1.0e-3f);
    // The count starts before SetUp clears the history, so neither that clear nor the nudge is
    // expected to be reported.
    EXPECT_EQ (historyChanges, 0);
}

TEST_F (KeyRoutingTest, SaveKeyRunsTheSaveCommand)
{
    installParts (harness, { GenerativePart::Generative });
    editor = openEditor();
    // The same reply answers the save question whenever no other is queued, so the save can run to
    // its end without a person.
    prompts.saveOptionsAnswers.whenEmpty = ScriptedPrompts::SaveOptionsReply { 1, {}, {} };
    const auto overwriteQuestions = [this] { return (int) prompts.saveOptions.size(); };

    const TemporaryFolder folder;
    juce::String error;
    ASSERT_TRUE (processor().liveTemplate.saveGenerativeTemplateAs (folder.getChildFile ("Keys"), error)) << error;
    // The path is taken from the template and not put together from "Keys", so the test follows
    // whatever file name the save really used.
    const juce::File saved (processor().liveTemplate.getCurrentTemplateFile());
    // Puts a marker in the file. The key press must replace it, which shows that the file was
    // written again and not just that the question was asked.
    ASSERT_TRUE (saved.replaceWithText ("old"));

    EXPECT_TRUE (editor->keyPressed (keyOf ('S', ctrl)));
    EXPECT_EQ (overwriteQuestions(), 1);
    EXPECT_NE (saved.loadFileAsString(), "old");
    EXPECT_EQ (processor().liveTemplate.getCurrentTemplateFile(), saved.getFullPathName());
}

TEST_F (KeyRoutingTest, SoloAndMuteSwitchTheSelectedPartAndExcludeEachOther)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Generative });
    editor = openEditor();
    // Selects the second part after the editor has opened, so the buttons must follow the current
    // selection. Part 0 stays untouched and shows whether a click reached the wrong part.
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    auto& engine = processor().generativeEngine;
    auto& solo = KeyRoutingAccess::solo (*editor);
    auto& mute = KeyRoutingAccess::mute (*editor);

    clickSwitch (mute);
    EXPECT_TRUE (engine.isPartMuted (1));
    EXPECT_FALSE (engine.isPartMuted (0));
    EXPECT_TRUE (mute.getToggleState());

    clickSwitch (solo); // soloing un-mutes
    EXPECT_TRUE (engine.isPartSoloed (1));
    EXPECT_FALSE (engine.isPartMuted (1));
    EXPECT_TRUE (solo.getToggleState());
    EXPECT_FALSE (mute.getToggleState());

    EXPECT_FALSE (mute.isEnabled()); // a soloed part plays whatever its mute says
    // The button is disabled, so this click is dropped and both switches stay as they were.
    clickSwitch (mute);
    EXPECT_FALSE (engine.isPartMuted (1));
    EXPECT_TRUE (engine.isPartSoloed (1));

    clickSwitch (solo); // un-soloing leaves it unmuted
    EXPECT_FALSE (engine.isPartSoloed (1));
    EXPECT_TRUE (mute.isEnabled());
    clickSwitch (mute);
    EXPECT_TRUE (engine.isPartMuted (1));
    clickSwitch (mute);
    EXPECT_FALSE (engine.isPartMuted (1));
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_FALSE (engine.isPartSoloed (0));
}

TEST_F (KeyRoutingTest, ClearAllTakesOnlyItsOwnSwitchOffEveryPart)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    editor = openEditor();
    auto& engine = processor().generativeEngine;
    // Set directly in the engine, on parts 0, 1 and 2. A clear that reached just the selected
    // part, or took off both kinds of switch at once, would fail one of the checks below.
    engine.setPartMuted (0, true);
    engine.setPartMuted (2, true);
    engine.setPartSoloed (1, true);

    KeyRoutingAccess::clearPartSwitches (*editor, true);
    EXPECT_FALSE (engine.isPartMuted (0));
    EXPECT_FALSE (engine.isPartMuted (2));
    EXPECT_TRUE (engine.isPartSoloed (1));

    KeyRoutingAccess::clearPartSwitches (*editor, false);
    EXPECT_FALSE (engine.isPartSoloed (1));
}

TEST_F (KeyRoutingTest, AddingAGenerativePartAppendsAndSelectsUntilTheTemplateIsFull)
{
    const auto partCount = [this] { return (int) processor().templateEdits.copyLiveTemplate().parts.size(); };
    // The count before adding is also the index of the new part: with one part present, the added
    // one gets index 1.
    const int before = partCount();

    KeyRoutingAccess::addPartChosen (*editor, 1);
    EXPECT_EQ (partCount(), before + 1);
    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), before);

    while (partCount() < 15)
        KeyRoutingAccess::addPartChosen (*editor, 1);
    EXPECT_FALSE (KeyRoutingAccess::addPart (*editor).isEnabled());
    // Calls the command directly, past the disabled button, so the limit of 15 must be kept by the
    // command itself as well.
    KeyRoutingAccess::addPartChosen (*editor, 1);
    EXPECT_EQ (partCount(), 15);
    EXPECT_TRUE (prompts.messages.empty() && prompts.partDialogs.empty()); // a full template simply takes no more
}
