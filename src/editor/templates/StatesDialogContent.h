#pragma once

#include "model/GenerativeTemplate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class LiveTemplateEdits;
class NamedStates;

/**
    The content of the States window: the named states of the live template in a list, a field
    and a button to save what plays now as a state, and the recall (with a fade) and delete of
    the selected state.

    Saving and recalling go through the processor's named states, which match names trimmed and
    ignoring case; the list marks the current state with a dot. The rows are a copy of the
    template's states, renewed after each change the window makes and by a 250 ms poll whenever
    the names or the current state changed elsewhere (over OSC, by undo). Between two polls a row
    may name a state that is gone: a recall then says the processor's reason, and a delete says
    that no such state exists and renews the list.

    Message thread only, like the named states themselves.
*/
class StatesDialogContent : public juce::Component,
                            private juce::ListBoxModel,
                            private juce::Timer
{
public:
    /** Copies the states of the live template into the list and starts the poll; both topics
        must outlive the window. */
    StatesDialogContent (LiveTemplateEdits& templateEdits, NamedStates& namedStates);
    /** Detaches the list from its model before anything goes. */
    ~StatesDialogContent() override;

    /** Saves the live settings under the typed name and selects that state's row. */
    void saveCurrent();
    /** Recalls the selected state with the fade typed beside the button (0..600 s). */
    void recallSelected();
    /** Deletes the selected state from the live template, without undo; nothing when no row is
        selected. */
    void deleteSelected();

    /** Every state's name followed by "|", then the current state's name: it changes whenever a
        state is added or removed or another state becomes current. */
    juce::String makeSignature() const;

    /** The right half of a row: key, mode, tempo, muted parts and the restart measure. */
    static juce::String detailsText (const GenerativeTemplate::TemplateState& state);

    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void timerCallback() override;

    /** Copies the states again, stores the signature and shows the new rows. */
    void reloadRows();
    /** Makes the rows tall enough for the row whose name or details need the most lines at the
        list's width. */
    void fitRowHeight();
    /** A row's name as it is drawn: a dot before the current state, an indent before the others. */
    static juce::String nameText (const GenerativeTemplate::TemplateState& state, bool current);
    /** The row the actions work on, or -1 when none is selected. */
    int selectedRow() const;

    LiveTemplateEdits& templateEdits;
    NamedStates& namedStates;
    std::vector<GenerativeTemplate::TemplateState> rows;
    juce::String signature;

    juce::Label explanationLabel;
    juce::ListBox listBox;
    juce::TextEditor nameField;
    juce::TextButton saveButton { "Save Current Sound As State" };
    juce::TextButton recallButton { "Recall" };
    juce::Label fadeLabel;
    juce::TextEditor fadeField;
    juce::TextButton deleteButton { "Delete" };
    juce::Label statusLabel;

    friend struct StatesDialogAccess; // the window's tests read its controls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatesDialogContent)
};
