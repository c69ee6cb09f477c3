/*
 * Puts the editor's requests on the screen as alert windows, file choosers, menus and helper
 * windows, and hands back what the user answered. A question or chooser method builds or forwards
 * to a window and returns before the answer exists; the answer arrives later through the
 * std::function passed in, so callbacks copy what they need from the request. Alert windows made
 * here go away by themselves once dismissed, while file choosers live in member slots and are
 * replaced by the next one in the same slot. The saving notice is the one window the caller takes
 * down, by passing the pointer from showSavingNotice to closeSavingNotice.
 */
#include "editor/EditorPrompts.h"

#include "editor/instruments/InstrumentAboutForm.h"
#include "editor/parts/ConfirmationQuestion.h"
#include "ui/FileChooserWithOptions.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoAlert.h"
#include "ui/SaveFileChooser.h"

#include <algorithm>

// Sets no buttons and no field, so the struct's defaults stand: a single "OK" and no text editor.
// Through askPartDialog that lone button answers 1.
PartDialog PartDialog::alert (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
{
    PartDialog dialog;
    dialog.title = title;
    dialog.message = message;
    dialog.icon = icon;
    return dialog;
}

// Builds on alert and replaces its "OK". The order matters, because askPartDialog answers by
// position: yes gives 1 and no gives 0.
PartDialog PartDialog::question (const juce::String& title, const juce::String& message, const juce::String& yes, const juce::String& no)
{
    auto dialog = alert (title, message, juce::MessageBoxIconType::QuestionIcon);
    dialog.buttons = { yes, no };
    return dialog;
}

//==============================================================================
DefaultEditorPrompts::DefaultEditorPrompts() = default;
// Defined here rather than in the header, where FileChooserWithOptions is only forward declared:
// destroying folderChooser needs the complete type.
DefaultEditorPrompts::~DefaultEditorPrompts() = default;

void DefaultEditorPrompts::showMessage (const PromptMessage& message)
{
    OrvoAlert::showMessage (message.icon, message.title, message.message, message.parent);
}

void DefaultEditorPrompts::showAlert (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
{
    OrvoAlert::showAsync (options, std::move (answer));
}

// Numbers the buttons by position, with 0 kept for the last one, so a caller can treat 0 as the
// way out however many choices come before it.
void DefaultEditorPrompts::askQuestion (const TemplateAlert& alert, std::function<void (int)> answer)
{
    auto* window = new juce::AlertWindow (alert.title, alert.message, alert.icon, alert.parent);
    if (alert.detail.isNotEmpty())
        window->addTextBlock (alert.detail);

    const int count = alert.buttons.size();
    for (int i = 0; i < count; ++i)
    {
        const bool last = i == count - 1;
        // Three buttons answer 1, 2 and 0; two answer 1 and 0; a lone button is also the last and
        // answers 0.
        const int result = last ? 0 : i + 1;
        juce::KeyPress key;
        // Last is tested before first, so a lone button takes Escape rather than Return. With four
        // buttons, the second and third get no key.
        if (last)
            key = juce::KeyPress (juce::KeyPress::escapeKey);
        else if (i == 0)
            key = juce::KeyPress (juce::KeyPress::returnKey);
        window->addButton (alert.buttons[i], result, key);
    }

    OrvoAlert::fitToScreen (*window, alert.message);
    OrvoAlert::highlightReturnButton (*window);
    // The final true makes JUCE delete the window when it is dismissed, so nothing here keeps the
    // pointer. The answer is captured by value because this method has long returned when it runs.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([answer] (int result)
    {
        if (answer != nullptr)
            answer (result);
    }), true);
}

// Unlike askQuestion, the first button answers 1 even when it stands alone, so the answer to a
// plain "OK" note differs between the two.
void DefaultEditorPrompts::askPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer)
{
    auto* window = new juce::AlertWindow (dialog.title, dialog.message, dialog.icon);
    // The field's name is also the key its text is read back with, so an empty name means both no
    // field and an empty text in the answer.
    if (dialog.fieldName.isNotEmpty())
        window->addTextEditor (dialog.fieldName, dialog.fieldText);

    for (int i = 0; i < dialog.buttons.size(); ++i)
        window->addButton (dialog.buttons[i], i == 0 ? 1 : 0,
                           i == 0 ? juce::KeyPress (juce::KeyPress::returnKey)
                                  : juce::KeyPress (juce::KeyPress::escapeKey));
    OrvoAlert::fitToScreen (*window, dialog.message);

    // The window is deleted only after its callbacks have run, so the field can still be read.
    const auto fieldName = dialog.fieldName;
    // fieldName is a copy because dialog is only a reference and may be gone by the time the user
    // answers.
    OrvoAlert::runModal (*window, [window, fieldName, answer] (int result)
    {
        if (answer != nullptr)
            answer (result, fieldName.isNotEmpty() ? window->getTextEditorContents (fieldName) : juce::String());
    });
}

void DefaultEditorPrompts::askToConfirm (const Confirmation& question, std::function<void()> onConfirm)
{
    ConfirmationQuestion::askToConfirm (question.parent, question.title, question.message, question.confirmText,
                                        question.returnConfirms, std::move (onConfirm));
}

void DefaultEditorPrompts::askForName (const NameQuestion& question, std::function<void (const juce::String&)> onNamed)
{
    OrvoAlert::askForName (question.parent, question.title, question.message, question.proposedName, question.maxLength,
                           question.confirmText, std::move (onNamed), question.fieldLabel);
}

void DefaultEditorPrompts::askInstrumentName (const InstrumentNameQuestion& question, InstrumentNameAnswer save)
{
    const juce::String message ("What would you like to call the instrument?");
    auto* window = new juce::AlertWindow (question.title, message, juce::MessageBoxIconType::QuestionIcon);
    window->addTextEditor ("instrumentName", question.defaultName);
    window->addTextBlock ("About this instrument (all optional):");

    // The window does not own custom components; they go with its callback.
    auto form = std::make_shared<InstrumentAboutForm>();
    // Shared ownership lets the lambda below keep both panels alive for as long as the window
    // shows them.
    auto convert = std::make_shared<ConvertSamplesOption>();
    window->addCustomComponent (form.get());
    window->addCustomComponent (convert.get());
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    OrvoAlert::fitToScreen (*window, message);

    OrvoAlert::runModal (*window, [window, form, convert, save] (int result)
    {
        // The name, text and switch are read first, while the window and its panels are still
        // whole.
        const auto name = window->getTextEditorContents ("instrumentName");
        const auto about = form->composeAboutText();
        const bool shouldConvert = convert->toggle.getToggleState();
        // The window deletes itself after this; the panels are not its to delete. Fitting the
        // window to the screen may have put a panel of its own before them.
        for (auto* panel : std::initializer_list<juce::Component*> { form.get(), convert.get() })
            for (int i = window->getNumCustomComponents(); --i >= 0;)
                if (window->getCustomComponent (i) == panel)
                    window->removeCustomComponent (i);

        // Cancel arrives as 0 and saves nothing, but the panels have been taken out by then either
        // way.
        if (result == 1 && save != nullptr)
            save (name, about, shouldConvert);
    });
}

void DefaultEditorPrompts::askSaveOptions (const SaveOptionsRequest& request, SaveOptionsAnswer completion)
{
    SaveOptionsDialog::show (request.title, request.message, request.buttons, request.start, request.askGameAudio,
                             request.parent, std::move (completion));
}

//==============================================================================
void DefaultEditorPrompts::chooseFile (const FileRequest& request, std::function<void (const juce::File&)> chosen)
{
    using Kind = FileRequest::Kind;

    // Recordings, exports and the OSC address list keep choosers of their own: the shared slot
    // may be replaced by another chooser while theirs is still open.
    if (request.kind == Kind::saveRecording || request.kind == Kind::savePlayerExport || request.kind == Kind::saveOscReference)
    {
        // Bound by reference, so launch works on the member slot itself and each of the three
        // kinds leaves the other two slots alone.
        auto& slot = request.kind == Kind::saveRecording ? recordingChooser : request.kind == Kind::savePlayerExport ? exportChooser : referenceChooser;
        SaveFileChooser::launch (slot, request.title, request.startFolder, request.patterns, std::move (chosen));
        return;
    }

    if (request.kind == Kind::sampleFolder)
    {
        // A sampleFolder request must bring its options, since they are dereferenced just below.
        jassert (request.options != nullptr);
        folderChooser = std::make_unique<FileChooserWithOptions> (
            request.title, request.startFolder,
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, *request.options);
        folderChooser->launchAsync (std::move (chosen));
        return;
    }

    // These flags serve the kinds that open an existing file; saving a template and picking the
    // library folder replace them whole.
    int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (request.kind == Kind::saveTemplate)
        flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
              | juce::FileBrowserComponent::warnAboutOverwriting;
    else if (request.kind == Kind::libraryFolder)
        flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    // With options beside the list, the toolkit's own dialog, which can show them.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.patterns, request.options == nullptr);
    // The chooser has to outlive this call, which is why it sits in a member. Cancelling still
    // runs chosen, with an empty File, so callers must check for that.
    fileChooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& chooser)
    {
        if (chosen != nullptr)
            chosen (chooser.getResult());
    }, request.options);
}

void DefaultEditorPrompts::revealFolder (const juce::File& folder)
{
    // xdg-open started with an argument vector: JUCE's revealToUser builds a shell command line on
    // Linux, where a folder name could carry shell syntax. Openers are kept until they end, so
    // that each finished one is reaped rather than left a zombie.
    static std::vector<std::unique_ptr<juce::ChildProcess>> openers;
    // Finished openers are dropped on the next call, so the list holds those still running plus
    // any that ended since. It is static and therefore shared by all instances.
    openers.erase (std::remove_if (openers.begin(), openers.end(), [] (const auto& p) { return ! p->isRunning(); }),
                   openers.end());

    auto opener = std::make_unique<juce::ChildProcess>();
    // The path is one argument of its own, so spaces in it need no quoting. The 0 asks for neither
    // output stream to be captured, and an opener that fails to start is not kept.
    if (opener->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        openers.push_back (std::move (opener));
}

//==============================================================================
void DefaultEditorPrompts::showMenu (MenuRequest request, std::function<void (int)> chosen)
{
    request.menu.showMenuAsync (request.options, std::move (chosen));
}

juce::DialogWindow* DefaultEditorPrompts::openToolWindow (juce::DialogWindow::LaunchOptions& options)
{
    return ModelessToolWindow::showInFront (options);
}

void DefaultEditorPrompts::showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea)
{
    // With no parent component the box goes on the desktop, which is why the area must be in
    // screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::move (content), screenArea, nullptr);
}

juce::AlertWindow* DefaultEditorPrompts::showSavingNotice (const juce::String& message)
{
    // Modal while the file is written, so that no second save can start meanwhile.
    auto* notice = new juce::AlertWindow ("Saving Instrument", message, juce::MessageBoxIconType::NoIcon);
    OrvoAlert::fitToScreen (*notice, message);
    // The window deletes itself when its modal state ends, so the caller gets a pointer to close
    // it with, not ownership.
    notice->enterModalState (true, nullptr, true);
    return notice;
}

// Ending the modal state also deletes the notice, so the pointer must not be used afterwards. Null
// does nothing.
void DefaultEditorPrompts::closeSavingNotice (juce::AlertWindow* notice)
{
    if (notice != nullptr)
        notice->exitModalState (0);
}

// Asks JUCE's own count instead of keeping a flag, so modal components opened by other code count
// too, as does the saving notice, although it has no buttons.
bool DefaultEditorPrompts::isWaitingForAnAnswer() const
{
    // Every window that waits for an answer here is modal: the alerts, the choosers, the menus.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}
