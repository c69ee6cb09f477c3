// The Loudness window: the gain slider and its undo steps, the measurement with its cancel and
// its result, and the window's own undo keys.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/templates/LoudnessDialogContent.h"

using namespace orvo::test;

// Static accessors to the content's own controls and fitter. All but status() hand out references
// into the content, so none of them may be kept after it is destroyed.
struct LoudnessDialogAccess
{
    // Shortens the render that a measurement plays. The finished-fit test calls it before
    // measureClicked(), with 3 seconds and one pass, and then waits at most 60 seconds for the
    // end.
    static void shortenRender (LoudnessDialogContent& c, double seconds, int passes) { c.renderSeconds = seconds; c.passes = passes; }
    static juce::Slider& slider (LoudnessDialogContent& c)              { return c.gainSlider; }
    static juce::TextButton& measureButton (LoudnessDialogContent& c)   { return c.measureButton; }
    static juce::ProgressBar& progressBar (LoudnessDialogContent& c)    { return c.progressBar; }
    static juce::String status (const LoudnessDialogContent& c)         { return c.statusLabel.getText(); }
    static LoudnessFitter& fitter (LoudnessDialogContent& c)            { return c.fitter; }
};

namespace loudness_dialog_test
{
using Access = LoudnessDialogAccess;

// commandModifier is Cmd on macOS and Ctrl elsewhere. The text character 0 leaves the typed
// character out of the comparison, so key code and modifiers decide.
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

/** One Generative part that plays a looped sine, as the loudness fitter's own tests set it up. */
class LoudnessDialogTest : public EditorTest
{
protected:
    // The members below are built before this body runs, so the content already exists when the
    // template is installed and has to follow the live template rather than a copy taken at its
    // construction.
    LoudnessDialogTest()
    {
        auto part = partOnChannel ("Lead", 1);
        part.scaleRule = GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Major);
        part.nextNoteRule = { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 };
        part.harmonyRule = { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 };
        part.rhythmRule = { 10, 15, 30, 25, 70, 20, 60, 15, 25 };

        GenerativeTemplate t;
        t.parts.push_back (part);
        {
            // The inner braces end the suspension as soon as the template is in, before the part
            // is selected and the instrument is set.
            const ScopedProcessingSuspend suspend (processor());
            processor().generativeEngine.installTemplate (t);
        }
        processor().parameterMirror.selectGenerativePartAndLoad (0);
        // The measurement loads the instrument the channel is recorded to play.
        processor().channelInstruments.setInstrumentFile (1, writeSineInstrument (folder.getFolder(), "Sine", 69, 0.5f, 44100.0, 1.0)
                                                                  .getFullPathName());
        // Whatever the setup recorded is dropped, so the first undo step a test sees is its own.
        processor().undoHistory.clear();
    }

    // Reads the gain stored in the template, not the slider's value, so a test can tell an edit
    // that reached the template from one that only moved the slider.
    float gain() { return LoudnessDialogContent::getTemplateGain (processor().templateEdits); }

    juce::UndoManager& undoManager() { return processor().undoHistory.getUndoManager(); }

    // Finds the text box as the first Label among the slider's direct children, since juce::Slider
    // has no accessor for it. It returns a reference and so throws when there is none.
    juce::Label& textBox()
    {
        for (auto* child : Access::slider (content).getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (child))
                return *box;

        throw std::logic_error ("the gain slider has no text box");
    }

    /** Types into the slider's text box and presses Return. */
    void type (const juce::String& text) { textBox().setText (text, juce::sendNotificationSync); }

    // Declared before the content, so it is destroyed after it: the folder with the instrument
    // file is still there while the content shuts down.
    TemporaryFolder folder;
    LoudnessDialogContent content { processor().liveTemplate, processor().templateEdits, processor().templateJobs,
                                     processor().undoHistory };
};

TEST_F (LoudnessDialogTest, TypedAndResetGainsAreRoundedClampedAndOneUndoStepEach)
{
    struct Case
    {
        const char* typed;
        float gain;
        const char* shown;
    };
    // Each case starts from the gain the one before left: 0, 24, -3.1, 3.5, -2. Neighbouring gains
    // must differ by at least 0.05 dB, or typing would record no step. 30 is clamped to 24, and
    // -3.14 is rounded to -3.1.
    const Case cases[] = {
        { "30", 24.0f, "+24.0 dB" },
        { "-3.14", -3.1f, "-3.1 dB" },
        { "+3.5 dB", 3.5f, "+3.5 dB" },
        { "-2", -2.0f, "-2.0 dB" },
    };

    EXPECT_EQ (textBox().getText(), "0.0 dB");

    for (const auto& c : cases)
    {
        const auto before = gain();
        type (c.typed);
        EXPECT_FLOAT_EQ (gain(), c.gain) << c.typed;
        EXPECT_EQ (textBox().getText(), c.shown) << c.typed;
        EXPECT_EQ (undoManager().getUndoDescription(), "Template Gain") << c.typed;

        undoManager().undo();
        EXPECT_FLOAT_EQ (gain(), before) << c.typed;
        // The redo also leaves the typed gain in place as the next case's starting point; after
        // the last case that is -2, which the double-click check below relies on.
        undoManager().redo();
        EXPECT_FLOAT_EQ (gain(), c.gain) << c.typed;
    }

    // A double-click puts 0 dB back as one more step.
    SyntheticMouse mouse (Access::slider (content));
    Access::slider (content).mouseDoubleClick (mouse.event ({ 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, false, 2));
    EXPECT_EQ (gain(), 0.0f);
    EXPECT_EQ (textBox().getText(), "0.0 dB");
    EXPECT_EQ (undoManager().getUndoDescription(), "Template Gain");
    undoManager().undo();
    EXPECT_FLOAT_EQ (gain(), -2.0f);

    // Changes smaller than 0.05 dB are made but not recorded.
    const auto steps = undoManager().getUndoDescriptions().size();
    // The difference is 0.04 dB. The steps are counted because the newest description would read
    // "Template Gain" whether or not a step was added.
    content.pushUndo (1.0f, 1.04f, "Template Gain");
    EXPECT_EQ (undoManager().getUndoDescriptions().size(), steps);
}

TEST_F (LoudnessDialogTest, TheSliderFollowsUndoAndTheUndoKeysStepTheHistory)
{
    type ("6");
    type ("-1");

    // The window's own keys: consumed, and the slider follows within a tick.
    EXPECT_TRUE (content.keyPressed (undoKey));
    EXPECT_FLOAT_EQ (gain(), 6.0f);
    // The template's gain changes within the key press, but the slider catches up only once the
    // message loop runs, hence the wait here and not for gain().
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::slider (content).getValue() == 6.0; }, 1000));
    EXPECT_TRUE (content.keyPressed (redoKey));
    EXPECT_FLOAT_EQ (gain(), -1.0f);
    // Without the command modifier the key is not consumed, so JUCE can offer it to the parent
    // components.
    EXPECT_FALSE (content.keyPressed (juce::KeyPress ('z', {}, 0)));
}

TEST_F (LoudnessDialogTest, CancelStopsTheMeasurementAndLeavesTheGain)
{
    type ("2");
    const auto steps = undoManager().getUndoDescriptions().size();

    // The same call starts a measurement and, while one is running, cancels it.
    content.measureClicked();
    EXPECT_TRUE (content.isMeasuring());
    EXPECT_EQ (Access::measureButton (content).getButtonText(), "Cancel");
    EXPECT_FALSE (Access::slider (content).isEnabled());
    EXPECT_TRUE (Access::progressBar (content).isVisible());
    // Read straight after the click, before the message loop has run again, so the text still
    // shows 0%.
    EXPECT_EQ (Access::status (content), "Measuring... 0%  The template is being played silently in the background; "
                                         "the music you hear is not interrupted.");
    // Waits for real progress, so that the Cancel below meets a fitter in the middle of its work
    // and not one that has yet to begin.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::fitter (content).getProgress() > 0.0; }, 30000));

    // Undo keys do nothing while measuring, and go no further.
    EXPECT_TRUE (content.keyPressed (undoKey));
    // The step from 0 to 2 dB is there to be undone, so an unchanged gain shows that the key was
    // swallowed.
    EXPECT_FLOAT_EQ (gain(), 2.0f);

    content.measureClicked();
    // No message loop runs between the click and these checks: the cancel has to be complete when
    // measureClicked() returns.
    EXPECT_FALSE (content.isMeasuring());
    EXPECT_FALSE (Access::fitter (content).isRunning());
    EXPECT_EQ (Access::status (content), "Cancelled. The gain was not changed.");
    EXPECT_EQ (Access::measureButton (content).getButtonText(), "Set gain for -21 LUFS");
    EXPECT_TRUE (Access::slider (content).isEnabled());
    EXPECT_FALSE (Access::progressBar (content).isVisible());
    EXPECT_FLOAT_EQ (gain(), 2.0f);
    EXPECT_EQ (undoManager().getUndoDescriptions().size(), steps);

    // A fresh start measures again; closing the window stops it without changing the gain.
    content.measureClicked();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return Access::fitter (content).getProgress() > 0.0; }, 30000));
    {
        // A second content over the same template, destroyed at the closing brace right after its
        // click, while the fixture's own content is still measuring.
        LoudnessDialogContent closing (processor().liveTemplate, processor().templateEdits, processor().templateJobs,
                                       processor().undoHistory);
        closing.measureClicked();
    }
    EXPECT_FLOAT_EQ (gain(), 2.0f);
}

TEST_F (LoudnessDialogTest, AFinishedFitSetsTheGainAsOneStepThatUndoTakesBack)
{
    type ("-5");
    Access::shortenRender (content, 3.0, 1);
    content.measureClicked();
    // The wait ends on any outcome, failure included, so the status has to be checked before the
    // gain is compared.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! content.isMeasuring(); }, 60000));

    const auto status = Access::status (content);
    ASSERT_TRUE (status.startsWith ("Measured ")) << status;
    const auto fitted = gain();
    EXPECT_NE (fitted, -5.0f);
    EXPECT_EQ (fitted, Access::fitter (content).getResult().suggestedTrimDb);
    // The message prints a positive gain without a plus sign, 3.5 as "3.5 dB", where the slider's
    // text box shows "+3.5 dB".
    EXPECT_TRUE (status.contains (" at the Player's default volume.\nGain set to " + juce::String (fitted, 1) + " dB: about "))
        << status;
    // Which ending appears depends on what was measured, so both are accepted.
    EXPECT_TRUE (status.endsWith ("dB of headroom.\nUndo (Ctrl+Z) puts the old gain back.")
                 || status.endsWith ("stays.\nUndo (Ctrl+Z) puts the old gain back.")) << status;
    EXPECT_EQ (Access::slider (content).getValue(), (double) fitted);
    EXPECT_EQ (undoManager().getUndoDescription(), "Set Gain for -21 LUFS");

    EXPECT_TRUE (content.keyPressed (undoKey));
    EXPECT_FLOAT_EQ (gain(), -5.0f);

    // A template replaced during the measurement keeps its own gain.
    content.measureClicked();
    // Replaced before the message loop runs again, so the running measurement cannot have
    // delivered its result yet.
    processor().liveTemplate.newGenerativeTemplate();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! content.isMeasuring(); }, 60000));
    EXPECT_EQ (Access::status (content), "The template was replaced while it was measured, so the gain was not changed.");
    // 0 dB is the new template's gain; neither the old -5 dB nor the fitted value may show up in
    // it.
    EXPECT_EQ (gain(), 0.0f);
}

TEST_F (LoudnessDialogTest, OneWindowPerEditorAndNoneWithoutParts)
{
    // A reference to the tracker's own entry, so the checks below see a window being opened and
    // deleted.
    auto& window = editor->toolWindows().window (ToolWindowTracker::Kind::loudness);
    editor->headerMenus().showLoudnessWindow();
    ASSERT_NE (window, nullptr);
    auto* first = window.getComponent();
    EXPECT_EQ (window->getName(), "Loudness");
    editor->headerMenus().showLoudnessWindow();
    EXPECT_EQ (window.getComponent(), first);
    window->closeButtonPressed();
    // The window is deleted through the message loop, not inside closeButtonPressed(), so the loop
    // has to run before the entry is null.
    runMessageLoopFor (50);
    EXPECT_EQ (window, nullptr);

    // With no parts in the template, the three menu commands must open nothing. The Loudness
    // window was closed above, so a non-null entry could only be a new one.
    installParts (harness, {});
    editor->headerMenus().showLoudnessWindow();
    editor->headerMenus().showStatesWindow();
    editor->headerMenus().showCheckTemplateWindow();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (editor->toolWindows().window (ToolWindowTracker::Kind::states), nullptr);
    EXPECT_EQ (editor->toolWindows().window (ToolWindowTracker::Kind::checkTemplate), nullptr);
}
} // namespace loudness_dialog_test
