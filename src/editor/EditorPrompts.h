#pragma once

#include "editor/SaveOptionsDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** A question or note of the template flows. Buttons answer 1, 2, ... in order, except the last
    of two or more, which answers 0 and Escape; a single button answers 0. */
struct TemplateAlert
{
    juce::String title, message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::QuestionIcon;
    juce::StringArray buttons { "OK" };
    juce::String detail;               // a second text block below the message, when not empty
    juce::Component* parent = nullptr; // the window the alert opens over, when it shows
};

/** A question, note or warning of the part and instrument operations, with at most one text
    field. Buttons answer 1 for the first (bound to Return) and 0 for the second (bound to Escape). */
struct PartDialog
{
    juce::String title, message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::StringArray buttons { "OK" };
    juce::String fieldName, fieldText; // no field while fieldName is empty

    /** A note or warning with one "OK" button. */
    static PartDialog alert (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    /** A question with two answers, the first bound to Return. */
    static PartDialog question (const juce::String& title, const juce::String& message, const juce::String& yes, const juce::String& no);
};

/** A message with one "OK" button: a warning, a note or an information. */
struct PromptMessage
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon;
    juce::String title, message;
    juce::Component* parent = nullptr;
};

/** A question for a name: a field holding the proposed name selected, at most maxLength
    characters (no limit for 0), the confirm button on Return and "Cancel" on Escape. */
struct NameQuestion
{
    juce::String title, message, proposedName;
    int maxLength = 0;
    juce::String confirmText { "OK" };
    juce::String fieldLabel { "Name" };
    juce::Component* parent = nullptr;
};

/** A yes-or-cancel question: the confirm button answers and "Cancel" does not; Return confirms
    only where returnConfirms is set, so a question that destroys something defaults to "Cancel". */
struct Confirmation
{
    juce::String title, message, confirmText;
    bool returnConfirms = true;
    juce::Component* parent = nullptr;
};

/** The name, description and sample conversion of an instrument that is about to be saved. */
struct InstrumentNameQuestion
{
    juce::String title, defaultName;
};

/** What the save options dialog shows: the named state, the kind question when askGameAudio and
    the moods, with the given buttons as (text, result) pairs. */
struct SaveOptionsRequest
{
    juce::String title, message;
    std::vector<std::pair<juce::String, int>> buttons;
    bool askGameAudio = false;
    SaveOptionsDialog::Start start;    // what the dialog starts from
    juce::Component* parent = nullptr;
};

/** What a file chooser asks for. Saves start at the proposed file, the others in startFolder. */
struct FileRequest
{
    enum class Kind { openTemplate, saveTemplate, libraryFolder, instrumentFile, midiFile, sampleFolder, saveRecording, savePlayerExport, saveOscReference };
    Kind kind = Kind::openTemplate;
    juce::String title;
    juce::File startFolder;
    juce::String patterns;
    juce::FilePreviewComponent* options = nullptr; // beside the list: a sampleFolder's options, or a midiFile's
};

/** A popup menu and where it opens; target is the component it belongs to. */
struct MenuRequest
{
    juce::PopupMenu menu;
    juce::Component* target = nullptr;
    juce::PopupMenu::Options options;
};

/**
    Every window the editor and its panels open to ask or tell the user something, or to show a
    tool: messages and questions, name questions, the save options, file choosers, the file
    manager, popup menus, tool windows and the instrument saving notice.

    Each prompt returns at once; its answer comes later, at most once (a dismissed question,
    menu or chooser answers as described with each request). The editor takes one by reference;
    DefaultEditorPrompts shows the real windows.

    Message thread only.
*/
class EditorPrompts
{
public:
    using SaveOptionsAnswer = std::function<void (int result, const std::vector<juce::String>& moods, const StateSaveChoice& choice)>;
    using InstrumentNameAnswer = std::function<void (const juce::String& name, const juce::String& about, bool convert)>;

    virtual ~EditorPrompts() = default;

    //==============================================================================
    // Messages and questions.

    /** A message with one "OK" button. */
    virtual void showMessage (const PromptMessage& message) = 0;
    /** A message box with the options' buttons; answer gets the pressed button's result as
        juce::AlertWindow::showAsync gives it (1, 2, ... and 0 for the last of several). */
    virtual void showAlert (const juce::MessageBoxOptions& options, std::function<void (int result)> answer) = 0;
    virtual void askQuestion (const TemplateAlert& alert, std::function<void (int result)> answer) = 0;
    /** answer gets the result and the field's text (empty without a field). */
    virtual void askPartDialog (const PartDialog& dialog, std::function<void (int result, const juce::String& fieldText)> answer) = 0;
    /** onConfirm runs only for the confirm button. */
    virtual void askToConfirm (const Confirmation& question, std::function<void()> onConfirm) = 0;
    /** onNamed runs with the typed text only when the question is confirmed. */
    virtual void askForName (const NameQuestion& question, std::function<void (const juce::String& typed)> onNamed) = 0;
    /** save runs only for "Save". */
    virtual void askInstrumentName (const InstrumentNameQuestion& question, InstrumentNameAnswer save) = 0;
    /** completion runs with the pressed button's result. */
    virtual void askSaveOptions (const SaveOptionsRequest& request, SaveOptionsAnswer completion) = 0;

    //==============================================================================
    // Files.

    /** chosen gets the file or folder picked, an empty File when the chooser is cancelled. */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File& chosen)> chosen) = 0;
    /** Opens a folder in the file manager. */
    virtual void revealFolder (const juce::File& folder) = 0;

    //==============================================================================
    // Menus and windows.

    /** chosen gets the chosen item's ID, 0 when the menu is dismissed. */
    virtual void showMenu (MenuRequest request, std::function<void (int chosen)> chosen) = 0;
    /** Shows a tool window built from the options and returns it, or nullptr. */
    virtual juce::DialogWindow* openToolWindow (juce::DialogWindow::LaunchOptions& options) = 0;
    /** Shows the content in a call-out box pointing at an area in screen coordinates; the box
        owns the content and deletes it when it closes. */
    virtual void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) = 0;
    /** Shows the modal "Saving Instrument" notice with the message; returns its window, if any. */
    virtual juce::AlertWindow* showSavingNotice (const juce::String& message) = 0;
    /** Takes down a notice showSavingNotice put up (notice is what it returned, possibly gone). */
    virtual void closeSavingNotice (juce::AlertWindow* notice) = 0;

    /** True while a message, question, menu or chooser on the screen waits for the user's answer. */
    virtual bool isWaitingForAnAnswer() const = 0;
};

/**
    The real windows: alert windows with the Return button marked, the save options dialog, the
    system's file choosers (one slot for the template, library and instrument choosers, one each
    for recordings, exports, the OSC address list and sample folders), xdg-open, popup menus and modeless tool windows.
*/
class DefaultEditorPrompts : public EditorPrompts
{
public:
    DefaultEditorPrompts();
    ~DefaultEditorPrompts() override;

    void showMessage (const PromptMessage& message) override;
    void showAlert (const juce::MessageBoxOptions& options, std::function<void (int result)> answer) override;
    void askQuestion (const TemplateAlert& alert, std::function<void (int result)> answer) override;
    void askPartDialog (const PartDialog& dialog, std::function<void (int result, const juce::String& fieldText)> answer) override;
    void askToConfirm (const Confirmation& question, std::function<void()> onConfirm) override;
    void askForName (const NameQuestion& question, std::function<void (const juce::String& typed)> onNamed) override;
    void askInstrumentName (const InstrumentNameQuestion& question, InstrumentNameAnswer save) override;
    void askSaveOptions (const SaveOptionsRequest& request, SaveOptionsAnswer completion) override;
    void chooseFile (const FileRequest& request, std::function<void (const juce::File& chosen)> chosen) override;
    void revealFolder (const juce::File& folder) override;
    void showMenu (MenuRequest request, std::function<void (int chosen)> chosen) override;
    juce::DialogWindow* openToolWindow (juce::DialogWindow::LaunchOptions& options) override;
    void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea) override;
    juce::AlertWindow* showSavingNotice (const juce::String& message) override;
    void closeSavingNotice (juce::AlertWindow* notice) override;
    bool isWaitingForAnAnswer() const override;

private:
    // A new chooser in a slot replaces (and closes) the one before.
    std::unique_ptr<juce::FileChooser> fileChooser, recordingChooser, exportChooser, referenceChooser;
    std::unique_ptr<class FileChooserWithOptions> folderChooser;
};
