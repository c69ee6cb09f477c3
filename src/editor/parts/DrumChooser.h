#pragma once

#include "model/DrumLane.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class DrumPatternPanel;

/**
    The list from which a drum lane's key is chosen: the key of a new lane ("Add") or a new key for
    a lane ("Replace"). It lists the keys 35..84 by name (only those the part's kit names, when it
    names any), marks the keys the pattern already plays, which cannot be chosen, and plays a key
    through the part's own kit when its row is clicked, so that the drum is heard before it is
    chosen.

    A preview is a note-on on the part's channel in the processor's keyboard state, ended after
    1.2 s, by the next preview, or when the chooser goes; the call-out box that owns the chooser
    deletes it when it closes in any way, so no preview note is left hanging.

    The chooser knows neither the panel nor the lane: it hands the chosen key to its callback, which
    open() builds around the part and drum key of the lane, so a choice that arrives after the part
    was switched or the lane removed is dropped, and a key some other lane took meanwhile is refused.

    Message thread only.
*/
class DrumChooser : public juce::Component,
                    public juce::ListBoxModel,
                    public juce::Timer
{
public:
    /** One row of the list. */
    struct Entry
    {
        int note = 0;
        juce::String name;
        bool used = false;  // another lane of the part plays this key already
    };

    /** A chooser that previews on the keyboard state while the lifetime token of its owner (the
        processor's) has not expired. */
    DrumChooser (juce::MidiKeyboardState& keyboardState, std::weak_ptr<bool> keyboardStateAlive, int channel,
                 std::vector<Entry> entries, int currentNote, const juce::String& chooseButtonText,
                 std::function<void (int note)> onChoose);
    ~DrumChooser() override;

    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    /** Plays the row's key for 1.2 s, ending the previous preview at once. */
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    /** Ends the sounding preview. */
    void timerCallback() override;

    /** The text of a row: the drum's name, marked when it is the drum being replaced or one the
        pattern plays already. */
    juce::String getRowText (int row) const;
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getCurrentNote() const noexcept                   { return currentNote; }

    /** The rows for the selected drum part: the keys 35..84 its kit names, or all of them when it
        names none, each marked used when a lane other than the one of currentNote plays it. */
    static std::vector<Entry> entriesFor (const DrumPatternPanel& panel, int currentNote);

    /** Opens the chooser for a lane of the panel's selected drum part (lane -1 adds a lane) in a
        call-out pointing at the screen area; nothing without a drum part. */
    static void open (DrumPatternPanel& panel, int lane, juce::Rectangle<int> screenArea);

    /** The edit a choice makes: a new default lane with the key (lane -1) or the lane's key
        replaced, then the lanes sorted by key. Refused (false, lanes untouched) when another
        lane plays the key or the lane is not there. */
    static bool chooseKey (std::vector<DrumLane>& lanes, int lane, int key);

    static constexpr int width = 250;
    static constexpr int height = 340;
    static constexpr int previewMilliseconds = 1200;

private:
    friend struct DrumChooserAccess; // the chooser's tests select rows and press its buttons

    bool canChoose (int row) const;
    void choose();
    void stopPreview();
    void dismissCallOut();

    juce::MidiKeyboardState& keyboardState;
    // The call-out lives on the desktop and may outlast the processor and its keyboard state when
    // the application quits: the last note-off is sent only while they are there.
    std::weak_ptr<bool> keyboardStateAlive;
    const int channel;
    const std::vector<Entry> entries;
    const int currentNote;
    std::function<void (int)> onChoose;
    int previewNote = -1;

    juce::ListBox list;
    juce::Label hint;
    juce::TextButton chooseButton;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumChooser)
};
