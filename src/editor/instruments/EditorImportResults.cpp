// The review window of a melodic auto-map: opening and closing it, what its callbacks do in the
// editor, and the rule that decides what the on-screen keys play while it is open.

#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "editor/instruments/ImportResultsDialogContent.h"
#include "sampler/SamplerEngineAutoMap.h"

#include "ui/ModelessToolWindow.h"

// Sets the channel the keys send on and the channels they light up for from the keys' play mode,
// so call it after each change of that mode. With part 3 selected, mode 0 sends on channel 3 and
// shows bit 2 alone; another mode sends on 16 and shows bits 15 and 2. Limiting the part to 1 to
// 16 keeps the shift from going negative.
void OrvoSamplerAudioProcessorEditor::applyImportKeyboardRule()
{
    const bool tone = audioProcessor.output.getKeysPlayMode() != 0;
    const int selected = juce::jlimit (1, 16, audioProcessor.liveTemplate.getSelectedChannel());
    keyboard.setMidiChannel (tone ? 16 : selected);
    keyboard.setMidiChannelsToDisplay ((tone ? 1 << 15 : 0) | (1 << (selected - 1)));
}

void OrvoSamplerAudioProcessorEditor::showImportResultsWindow (const juce::File& folder)
{
    // One review window at a time: an open one is closed, and its audition, highlighted key and
    // play mode are reset before the new content is built.
    closeImportResultsWindow();

    auto content = std::make_unique<ImportResultsDialogContent> (audioProcessor);
    // The callbacks belong to the window's content, which can outlive the editor, so each tests
    // this pointer before it touches anything.
    const auto safeThis = juce::Component::SafePointer (this);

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
        safeThis->audioProcessor.liveTemplate.cancelAutoMapImport();
        safeThis->updateInstrumentLabel();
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
            safeThis->keyboard.setAuditionNote (note);
    };
    content->onKeysPlayChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->applyImportKeyboardRule();
    };

    applyImportKeyboardRule();

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "Auto-Map Import Results", OrvoLookAndFeel::panelBg, std::move (content), this, true);
    // Escape does not close the window, so a stray key press cannot end the review.
    options.escapeKeyTriggersCloseButton = false;

    juce::DialogWindow* window = prompts.openToolWindow (options);

    importResultsWindow = window;
    // Remembers that a window did open, so that keepImportResultsAboveOrvo can tell a window that
    // has since closed from one that never existed.
    importResultsWereOpen = window != nullptr;

    if (window != nullptr)
    {
        window->setResizeLimits (720, 320, 1400, 1000);
        keepImportResultsAboveOrvo();
    }
}

void OrvoSamplerAudioProcessorEditor::closeImportResultsWindow()
{
    if (auto* window = importResultsWindow.getComponent())
    {
        // Cleared before the close, so that a call coming back here through onClose finds no
        // window and does not press the button twice.
        importResultsWindow = nullptr;
        window->closeButtonPressed();
    }

    // These resets also run when no window was open. The mode must be back at 0 before the
    // keyboard rule is applied, because the rule reads it.
    keyboard.setAuditionNote (-1);
    audioProcessor.output.getFileAuditioner().stop();
    audioProcessor.output.setKeysPlayMode (0);
    applyImportKeyboardRule();
}

void OrvoSamplerAudioProcessorEditor::keepImportResultsAboveOrvo()
{
    auto* window = importResultsWindow.getComponent();

    if (window == nullptr)
    {
        // Closed by its own close button: the content has stopped the audition and the tones, and
        // the keys go back to the selected part here.
        if (importResultsWereOpen)
        {
            // Dropping the flag makes this reset run once, on the first call after the window has
            // gone, and not on every later call.
            importResultsWereOpen = false;
            keyboard.setAuditionNote (-1);
            applyImportKeyboardRule();
        }
        return;
    }

    // In an app extension sandbox the window stays on top throughout. Elsewhere it does so only
    // while this process is in the foreground, so it does not cover other applications.
    static const bool sandboxed = juce::SystemStats::isRunningInAppExtensionSandbox();
    const bool wanted = sandboxed || juce::Process::isForegroundProcess();
    if (window->isAlwaysOnTop() != wanted)
        window->setAlwaysOnTop (wanted);
}

void OrvoSamplerAudioProcessorEditor::showAutoMapTransposeErrorAlert (const juce::String& text)
{
    instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't Adjust Pitch", text);
}
