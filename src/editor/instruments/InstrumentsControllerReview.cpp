// The review window of a melodic auto-map: opening and closing it, what its callbacks do in the
// window, and the rule that decides what the on-screen keys play while it is open.

#include "editor/instruments/InstrumentsController.h"
#include "editor/instruments/ImportResultsDialogContent.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/OutputStages.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoKeyboardComponent.h"
#include "ui/OrvoLookAndFeel.h"

// Shows the results of an auto-map in a tool window and keeps the on-screen keyboard in step with
// it. The content's callbacks lead back to the controller through weak references, for saving,
// cancelling, errors and key lighting. applyImportKeyboardRule derives the keyboard's channel from
// the output's play mode, so it has to run after each change of that mode. Closing through the
// controller resets the keyboard at once, while a window closed by its own button is noticed at
// the next refresh.
void InstrumentsController::applyImportKeyboardRule()
{
    const bool tone = output.getKeysPlayMode() != 0;
    // Clamped so that the shift below stays within the sixteen channel bits.
    const int selected = juce::jlimit (1, 16, templateEdits.getSelectedChannel());
    auto& keys = window.onScreenKeyboard();
    keys.setMidiChannel (tone ? 16 : selected);
    // Channel n is bit n - 1. With part 3 selected the mask is 0x0004, and 0x8004 while tones
    // sound, so the part's own notes stay visible beside channel 16.
    keys.setMidiChannelsToDisplay ((tone ? 1 << 15 : 0) | (1 << (selected - 1)));
}

void InstrumentsController::showImportResultsWindow (const juce::File& folder)
{
    // Besides closing an older review, this sets the play mode back to 0, so the new one starts
    // with the keys on the selected part.
    closeImportResultsWindow();

    auto content = std::make_unique<ImportResultsDialogContent> (sampler, templateEdits, output);
    const auto safeThis = juce::WeakReference<InstrumentsController> (this);

    content->onSave = [safeThis, folder] (juce::Component& pressed)
    {
        if (safeThis != nullptr)
            safeThis->showAutoMapSaveOrOverwriteMenu (folder, &pressed);
    };
    content->onCancelImport = [safeThis]
    {
        if (safeThis == nullptr)
            return;
        safeThis->closeImportResultsWindow();
        safeThis->templateJobs.cancelAutoMapImport();
        safeThis->window.instrumentChanged();
    };
    content->onError = [safeThis] (const juce::String& message)
    {
        if (safeThis == nullptr)
            return;
        // The pitch steps' refusals keep the title they have on the banner too.
        if (message == SamplerEngineAutoMap::nothingToTransposeText || message == SamplerEngineAutoMap::outOfRangeText)
            safeThis->showAutoMapTransposeErrorAlert (message);
        else
            safeThis->instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't play file", message);
    };
    content->onClose = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->closeImportResultsWindow();
    };
    content->onHighlightKey = [safeThis] (int note)
    {
        if (safeThis != nullptr)
            safeThis->window.onScreenKeyboard().setAuditionNote (note);
    };
    content->onKeysPlayChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->applyImportKeyboardRule();
    };

    applyImportKeyboardRule();

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "Auto-Map Import Results", OrvoLookAndFeel::panelBg, std::move (content),
                                      &windowComponent, true);
    // Escape must not close the review by accident; it goes through its buttons or callbacks.
    options.escapeKeyTriggersCloseButton = false;

    juce::DialogWindow* review = prompts.openToolWindow (options);

    reviewWindow = review;
    // Stays false when no window was opened, so the refresh has nothing to tidy up.
    importResultsWereOpen = review != nullptr;

    if (review != nullptr)
    {
        review->setResizeLimits (720, 320, 1400, 1000);
        keepImportResultsAboveOrvo();
    }
}

void InstrumentsController::closeImportResultsWindow()
{
    if (auto* review = reviewWindow.getComponent())
    {
        // Cleared before the close, so that a call coming back here from the closing window finds
        // no review and doesn't close it twice.
        reviewWindow = nullptr;
        review->closeButtonPressed();
    }

    window.onScreenKeyboard().setAuditionNote (-1);
    output.getFileAuditioner().stop();
    // Has to come before the keyboard rule, which reads this mode; the other way round the keys
    // would stay on channel 16. These resets run even when no review was open.
    output.setKeysPlayMode (0);
    applyImportKeyboardRule();
}

void InstrumentsController::keepImportResultsAboveOrvo()
{
    auto* review = reviewWindow.getComponent();

    if (review == nullptr)
    {
        // Closed by its own close button: the content has stopped the audition and the tones, and
        // the keys go back to the selected part here.
        if (importResultsWereOpen)
        {
            // Clearing the flag makes this tidying happen once per closed review, not at every
            // tick.
            importResultsWereOpen = false;
            window.onScreenKeyboard().setAuditionNote (-1);
            applyImportKeyboardRule();
        }
        return;
    }

    static const bool sandboxed = juce::SystemStats::isRunningInAppExtensionSandbox();
    const bool wanted = sandboxed || juce::Process::isForegroundProcess();
    // Called at every refresh, so the window is touched only when the state has to change.
    if (review->isAlwaysOnTop() != wanted)
        review->setAlwaysOnTop (wanted);
}

void InstrumentsController::showAutoMapTransposeErrorAlert (const juce::String& text)
{
    instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't Adjust Pitch", text);
}
