#pragma once

#include "editor/EditorPrompts.h"
#include "editor/MidiImportOptionsComponent.h"
#include "model/GenerativePart.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GenerativeEngine;
class LiveTemplateEdits;
class LiveTemplateJobs;
class PartListEdits;
class PartParameterMirror;
class PartStrip;
class UndoHistory;
struct GenerativeTemplate;

/**
    The parts workflow of the window: the part list that opens at the part readout with the part
    actions (duplicate, the four moves, naming, another MIDI file), the "+ Part" menu, the "- Part"
    question, new MIDI parts from a file with the import options beside the file list, another
    file for the selected MIDI part, and reading the selected MIDI part's file again a moment after
    its import options changed.

    Every answer that comes later was asked about the parts as they were: the list's number and the
    selected part are taken when a menu or question opens, and an answer given after the parts
    moved, another template came or another part was selected acts on nothing. A completion after
    the controller has gone does nothing.

    It owns the import options panel, the re-import timer and what the imports remember (the last
    replacement file, whether the template's key came from a MIDI file); the parts themselves live
    in the processor's topics it takes by reference, the menus and questions go through the prompts
    and belong to the window component it is given, and what the window shows afterwards goes
    through Host.

    Message thread only.
*/
class PartsController
{
public:
    /** What the workflow needs of the window it runs in. */
    struct Host
    {
        virtual ~Host() = default;
        /** The kind of part the shown page lists (the page "- Part" removes from). */
        virtual GenerativePart::PartKind shownPartKind() const = 0;
        /** Selects the part at index and shows the page of its kind. */
        virtual void selectPartAndShowIt (int index) = 0;
        /** A part of kind was added and selected: its page (leaving the Arrange view) and labels. */
        virtual void showAddedPart (GenerativePart::PartKind kind) = 0;
        /** Parts were duplicated, moved or removed: the labels and the page follow. */
        virtual void showChangedParts() = 0;
        /** What shows the selected part changed: the readout and what follows it. */
        virtual void showSelectedPart() = 0;
    };

    /** The processor topics the workflow reads and changes; all must outlive it. */
    struct Topics
    {
        LiveTemplateEdits& templateEdits;
        LiveTemplateJobs& templateJobs;
        PartListEdits& partListEdits;
        const GenerativeEngine& engine;
        PartParameterMirror& parameterMirror;
        UndoHistory& undoHistory;
    };

    /** window is where the menus and questions belong; strip holds the controls they open at. */
    PartsController (Topics topics, PartStrip& strip, EditorPrompts& prompts, juce::Component& window, Host& host);
    ~PartsController();

    //==============================================================================
    // The part list and the part actions.

    /** One item per part, ID 100 + its index, the selected part ticked, then the part actions. */
    juce::PopupMenu buildPartListMenu() const;
    /** Opens the part list at the part readout; nothing without parts. */
    void showPartListMenu();
    /** Selects the part of a chosen part list item, or carries out a chosen part action; a
        dismissed menu, the selected part or a part that is gone change nothing. */
    void partListItemChosen (int itemId);
    /** Asks for the selected part's name; a name that changes becomes the undo step "Part Name". */
    void renameSelectedPart();
    /** Appends the part actions for the selected part: duplicate, the four moves (those that
        would change nothing disabled), naming, and for a MIDI part the file replacement. */
    void addPartActionItems (juce::PopupMenu& menu) const;
    /** The part actions alone, at the mouse; nothing without parts. */
    void showPartActionsMenu();
    /** Carries out part action 1..7 on the selected part (duplicate, move up, down, to top, to
        bottom, name, replace the MIDI file); other IDs do nothing. Duplicating and moving clear
        the undo history; a full template says so instead of duplicating. */
    void doPartAction (int actionId);

    //==============================================================================
    // Adding and removing parts.

    /** The "+ Part" menu: a generative part, a MIDI part from a file or a drum part. */
    void showAddPartMenu();
    /** Adds the kind of part chosen in the add menu (1 generative, 2 MIDI from a file, 3 drum). */
    void addPartChosen (int itemId);
    /** "- Part": asks which part of the shown page's kind to remove, and removes it. */
    void chooseRemoveGenerativePart();
    /** The number typed into the remove dialog: leading blanks, a sign and the digits up to the
        first other character; 0 without digits. */
    static int parsePartNumber (const juce::String& text);

    //==============================================================================
    // MIDI files.

    /** Chooses a MIDI file with the quantise grid beside the file list and makes a new MIDI part
        of it; melodyOnly is the "Melody Only" switch as it stood when the add menu was used. */
    void chooseImportedMidiFile (bool melodyOnly);
    /** A new MIDI part of the chosen file (nothing for a file that does not exist). */
    void newMidiPartFileChosen (const juce::File& file, int grid, bool melodyOnly);
    /** Offers another file for the selected MIDI part at the MIDI file label. */
    void showReplaceMidiFileMenu();
    /** Chooses another file for the selected MIDI part. */
    void replaceSelectedPartMidiFile();
    /** The chosen replacement, for the part selected when the chooser opened. */
    void replacementMidiFileChosen (const juce::File& file, int selectedAtOpen);
    /** Imports the selected MIDI part's file again, a moment later, with the options now set. */
    void reimportSelectedMidiFile();
    /** True from an option change until the file is read again. */
    bool isReimportPending() const noexcept { return reimportTimer.isTimerRunning(); }

    /** True once a MIDI import gave the template its key. */
    bool keyTakenFromMidiFile() const noexcept { return midiFileImported; }
    /** Another template took the place of the last: its key no longer comes from a MIDI file. */
    void templateReplaced() noexcept { midiFileImported = false; }

private:
    /** Reads the selected MIDI part's file again once its options have settled. */
    struct ReimportTimer : juce::Timer
    {
        explicit ReimportTimer (PartsController& c) : controller (c) {}
        void timerCallback() override { stopTimer(); controller.reimportSelectedMidiFileNow(); }
        PartsController& controller;
    };

    const GenerativeTemplate& partList() const noexcept;
    int selectedPartIndex() const;
    /** Shows a menu through the prompts, at target unless options places it elsewhere. */
    void showMenuAt (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen,
                     std::optional<juce::PopupMenu::Options> options = std::nullopt);
    /** The remove dialog's answer: positions are the parts of the dialog's kind when it opened,
        generation the part list's number then. */
    void removeDialogAnswered (int result, const juce::String& typed, const std::vector<int>& positions,
                               const juce::String& noun, uint64_t generation);
    void openPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer);
    /** The import of a new MIDI part ended; partIndex and generation are those of the new part. */
    void newMidiPartImported (int partIndex, uint64_t generation, bool ok, const juce::String& error,
                              const juce::String& notes, int fileKey, bool fileMinor);
    /** Switches "Snap To Scale" on for a part the import made, if the parts have not moved since. */
    void snapImportedPartToScale (int partIndex, uint64_t generation);
    void midiFileReplaced (bool ok, const juce::String& error, const juce::String& notes, int fileKey, bool fileMinor);
    void setKeyFromMidiFile (int fileKey, bool fileMinor);
    void showMidiFileNotes (const juce::String& notes);
    void reimportSelectedMidiFileNow();

    Topics topics;
    PartStrip& strip;
    EditorPrompts& prompts;
    juce::Component& window;
    Host& host;

    // The options panel beside the file list and what the imports remember.
    std::unique_ptr<MidiImportOptionsComponent> midiImportOptions;
    juce::File lastMidiReplacementFile;
    bool midiFileImported = false;
    ReimportTimer reimportTimer { *this };

    /** A new MIDI part whose first import has not answered yet, as that import was asked for. */
    struct NewMidiPartImport
    {
        int partIndex = -1;
        uint64_t generation = 0;
        juce::File file;
    };

    // The processor calls back only for the latest import, so a re-import that overtakes the
    // first one answers in its place: the key, the notes and a failure still reach the user.
    std::optional<NewMidiPartImport> unansweredNewMidiPart;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PartsController)
    JUCE_DECLARE_NON_COPYABLE (PartsController)
};
