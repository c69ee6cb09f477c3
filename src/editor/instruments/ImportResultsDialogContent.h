#pragma once

#include "sampler/AutoMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class LiveTemplateEdits;
class OutputStages;
class SamplerEngine;

/**
    The review of a melodic auto-map: one row per sample file of the map saying where the file was
    placed and why, with a note menu to move it and a Play button that sounds the file as it is on
    disk, so the user can hold it against the lit key on the on-screen keyboard.

    The window edits the sampler's stored results of the last auto-map in place and has the sampler
    build the instrument again from them; it keeps no copy, and row i always stands for stored
    result i. It never lists more than those results, and closes itself (through onClose) once they
    are gone, because the channel was unloaded or given another instrument.

    While it is open the keys of the on-screen keyboard play a reference tone at the exact pitch of
    the key (the keys-play menu), or the import itself; the processor reads that choice on every
    block. The audition shares the processor's file auditioner with the audio thread, which is only
    touched under its spin lock and never while decoding.

    Message thread only; the instruments controller sets the callbacks and opens the window around it.
*/
class ImportResultsDialogContent : public juce::Component,
                                   private juce::Timer
{
public:
    /** One file of the map: its name, its placement and why, its note menu and Play button. */
    class Row : public juce::Component
    {
    public:
        /** The row of stored result `index`; its Play button's text is set by the owner. */
        Row (const AutoMapper::FileResult& result, int index);
        ~Row() override;

        /** A press on the row itself selects it. */
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        std::function<void (int index, int note)> onNoteChosen;
        std::function<void (int index)> onSelected;
        std::function<void (int index)> onPlay;

        const int index;
        const juce::Colour statusColour;
        bool selected = false;

        juce::Label fileNameLabel, statusLabel;
        juce::ComboBox noteMenu;
        juce::TextButton playButton { "Play" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    /** Builds the window's controls, switches the keys to the sine tone, lists the stored results
        and starts the 100 ms watch. */
    ImportResultsDialogContent (SamplerEngine& sampler, const LiveTemplateEdits& templateEdits, OutputStages& output);
    /** Stops the audition and gives the keys back to the instrument. */
    ~ImportResultsDialogContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Lists the stored results again, with the title, the help line, the buttons' states and the
        pitch shift, and lights the selected row's key. */
    void rebuildRows();
    /** Shows "Stop" on the row whose file the auditioner plays and "Play" on the others. */
    void refreshPlayButtons();

    // What each action does, as the controls trigger it.
    void noteChosen (int index, int note);
    void useFileNames();
    void useAudio();
    void rowSelected (int index);
    void playOrStop (int index);
    void keysPlayChosen();
    void shiftPitch (int semitones);

    /** The text a row shows for a result: why it sits where it is, then its layer and take. */
    static juce::String rowText (const AutoMapper::FileResult& result);
    /** Red for a file left off the keyboard, green for an agreed or hand-placed one, else amber. */
    static juce::Colour rowColour (const AutoMapper::FileResult& result);
    /** A file worth a look: the name and the audio disagree, unless the user placed it. */
    static bool isToCheck (const AutoMapper::FileResult& result) noexcept;
    /** "C4" for 60, "no note" below 0. */
    static juce::String noteName (int note);

    std::function<void()> onClose;
    std::function<void (juce::Component& pressed)> onSave;
    std::function<void()> onCancelImport;
    std::function<void()> onKeysPlayChanged;
    std::function<void (int note)> onHighlightKey;
    std::function<void (const juce::String& message)> onError;

    juce::Label titleLabel, helpLabel, pitchShiftLabel;
    juce::Label keysPlayLabel { {}, "Keys play:" };
    juce::ComboBox keysPlayMenu;
    juce::ToggleButton onlyToCheckToggle { "Only files to check" };
    const std::vector<std::unique_ptr<Row>>& getRows() const noexcept { return rows; }
    int getSelectedIndex() const noexcept { return selectedIndex; }

    juce::TextButton useFileNamesButton { "Use the File Names" }, useAudioButton { "Use the Audio" },
        pitchDownButton { "Pitch -1" }, pitchUpButton { "Pitch +1" }, cancelImportButton { "Cancel Import" },
        saveButton { "Save..." };

    /** The 100 ms watch: closes the window once the results are gone, and follows an audition
        that ended by itself. */
    void timerCallback() override;

private:
    std::vector<AutoMapper::FileResult>& results();
    /** Puts every file not placed by hand on the note of the given field, when it has one. */
    void placeEveryFileOn (int AutoMapper::FileResult::*note);
    /** How a file on a note reads against its name and its audio. */
    static int outcomeOnNote (const AutoMapper::FileResult& result, int note) noexcept;
    void layoutRows();

    SamplerEngine& sampler;
    const LiveTemplateEdits& templateEdits;
    OutputStages& output;
    int selectedIndex = -1;
    juce::String playingFile;
    juce::Viewport viewport;
    juce::Component rowsContainer;
    std::vector<std::unique_ptr<Row>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportResultsDialogContent)
};
