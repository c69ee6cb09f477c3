/*
 * Lists drum keys, sounds a key when its row is clicked and hands the chosen key to a callback
 * that edits the pattern's lanes. open() collects the rows with entriesFor() and wraps chooseKey()
 * in a handler, which choose() later calls through onChoose. A preview lives in previewNote, the
 * running timer and the held key of the keyboard state, and stopPreview() brings these back to
 * rest. The rows are a snapshot taken on opening, so the lanes are checked again when the choice
 * is applied.
 */
#include "editor/parts/DrumChooser.h"

#include "editor/parts/DrumPatternPanel.h"
#include "ui/OrvoLookAndFeel.h"

#include <algorithm>

namespace
{
/** The keys the chooser offers: General MIDI's percussion keys. */
constexpr int firstChooserKey = 35;
// Both ends are included, so a kit without names gives 84 - 35 + 1 = 50 rows.
constexpr int lastChooserKey = 84;
} // namespace

DrumChooser::DrumChooser (juce::MidiKeyboardState& state, std::weak_ptr<bool> stateAlive, int midiChannel, std::vector<Entry> rows,
                          int current, const juce::String& chooseButtonText, std::function<void (int)> choice)
    : keyboardState (state), keyboardStateAlive (std::move (stateAlive)), channel (midiChannel), entries (std::move (rows)), currentNote (current),
      onChoose (std::move (choice)), chooseButton (chooseButtonText)
{
    list.setModel (this);
    list.setRowHeight (22);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff15161b));
    addAndMakeVisible (list);

    hint.setText ("Click a drum to hear it.", juce::dontSendNotification);
    hint.setFont (juce::Font (12.0f));
    hint.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    addAndMakeVisible (hint);

    // Nothing is selected at first, so nothing can be chosen before the user picks a row.
    chooseButton.setEnabled (false);
    chooseButton.onClick = [this] { choose(); };
    addAndMakeVisible (chooseButton);

    closeButton.onClick = [this]
    {
        // JUCE only posts the dismissal, so without this the note would sound on until the chooser
        // is deleted.
        stopPreview();
        dismissCallOut();
    };
    addAndMakeVisible (closeButton);
}

DrumChooser::~DrumChooser()
{
    // Covers closing without either button, such as a click outside the call-out.
    stopPreview();
    // The list is a member and is destroyed after this body, so it lets go of the model while the
    // chooser is still whole.
    list.setModel (nullptr);
}

void DrumChooser::resized()
{
    auto area = getLocalBounds().reduced (8);
    hint.setBounds (area.removeFromTop (20));
    // The button strip and its gap come off before the list takes the rest. At 250 x 340 the inner
    // area is 234 wide, giving two buttons of 234 / 2 - 3 = 114 with 6 between them, and a list
    // 270 high.
    auto buttons = area.removeFromBottom (28);
    area.removeFromBottom (6);
    list.setBounds (area);
    chooseButton.setBounds (buttons.removeFromLeft (buttons.getWidth() / 2 - 3));
    buttons.removeFromLeft (6);
    closeButton.setBounds (buttons);

    // The drum being replaced is in view from the start.
    for (size_t row = 0; row < entries.size(); ++row)
        if (entries[row].note == currentNote)
            list.scrollToEnsureRowIsOnscreen ((int) row);
}

//==============================================================================
int DrumChooser::getNumRows()
{
    return (int) entries.size();
}

void DrumChooser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A JUCE list may ask for rows past the last one while filling its view.
    if (row < 0 || row >= (int) entries.size())
        return;

    const auto& entry = entries[(size_t) row];
    const bool isCurrent = entry.note == currentNote;

    if (rowIsSelected)
        g.fillAll (juce::Colour (0xff2b4f8f));

    // Dims exactly the rows that canChoose() refuses, so the colour and the button agree.
    g.setColour (entry.used || isCurrent ? OrvoLookAndFeel::textLight.withAlpha ((juce::uint8) 0x73) : OrvoLookAndFeel::textLight);
    g.setFont (juce::Font (14.0f));
    g.drawText (getRowText (row), 8, 0, width - 12, height, juce::Justification::centredLeft, true);
}

juce::String DrumChooser::getRowText (int row) const
{
    if (row < 0 || row >= (int) entries.size())
        return {};

    const auto& entry = entries[(size_t) row];
    // The drum being replaced is tested first, so its mark wins if an entry is also flagged used.
    return entry.name + (entry.note == currentNote ? "  (this drum)" : entry.used ? "  (in the pattern)" : "");
}

void DrumChooser::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row < 0 || row >= (int) entries.size())
        return;

    // Even a row that cannot be chosen plays: the user may want to hear what the pattern holds.
    stopTimer();
    if (previewNote >= 0)
        keyboardState.noteOff (channel, previewNote, 0.0f);

    // Remembered so that the timer, the next click or the destructor releases the same key that
    // was pressed.
    previewNote = entries[(size_t) row].note;
    keyboardState.noteOn (channel, previewNote, 0.85f);
    // A JUCE timer repeats; timerCallback() stops it through stopPreview(), so it fires once per
    // preview.
    startTimer (previewMilliseconds);
}

void DrumChooser::selectedRowsChanged (int lastRowSelected)
{
    // The row is -1 when the selection is cleared, which canChoose() refuses, so the button goes
    // grey again.
    chooseButton.setEnabled (canChoose (lastRowSelected));
}

void DrumChooser::timerCallback()
{
    stopPreview();
}

//==============================================================================
bool DrumChooser::canChoose (int row) const
{
    // The range tests come first because they guard the two lookups that follow.
    return row >= 0 && row < (int) entries.size() && ! entries[(size_t) row].used && entries[(size_t) row].note != currentNote;
}

void DrumChooser::choose()
{
    const int row = list.getSelectedRow();

    // Also catches the -1 of an empty selection before the row is used as an index.
    if (! canChoose (row))
        return;

    stopPreview();

    if (onChoose != nullptr)
        onChoose (entries[(size_t) row].note);

    dismissCallOut();
}

void DrumChooser::stopPreview()
{
    stopTimer();

    // An expired token means the keyboard state has gone, so the note-off is dropped and only the
    // chooser's own state is reset.
    if (previewNote >= 0 && ! keyboardStateAlive.expired())
        keyboardState.noteOff (channel, previewNote, 0.0f);

    // With -1 a repeated call, such as the destructor's after choose(), sends no second note-off.
    previewNote = -1;
}

void DrumChooser::dismissCallOut()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
std::vector<DrumChooser::Entry> DrumChooser::entriesFor (const DrumPatternPanel& panel, int currentNote)
{
    std::vector<Entry> rows;
    const auto part = panel.getSelectedDrumPart();

    if (! part)
        return rows;

    // A kit that names its sounds shows only those; an empty channel or an unnamed kit shows every key.
    std::vector<int> keys;
    for (int key = firstChooserKey; key <= lastChooserKey; ++key)
        if (panel.kitNameForKey (key).isNotEmpty())
            keys.push_back (key);

    // Reached also when the kit names only keys outside the range, since those were not looked at.
    if (keys.empty())
        for (int key = firstChooserKey; key <= lastChooserKey; ++key)
            keys.push_back (key);

    for (const int key : keys)
    {
        // With lanes on 36, 38 and 42 and 38 being replaced, 36 and 42 are used and 38 is not.
        // When adding, currentNote is -1 and matches no key, so all three are used.
        const bool used = key != currentNote
                          && std::any_of (part->drumLanes.begin(), part->drumLanes.end(), [key] (const DrumLane& l) { return l.key == key; });
        rows.push_back ({ key, panel.nameForKey (key), used });
    }

    return rows;
}

// When adding, lane is -1 and equals no index, so the scan compares the key with every lane. When
// replacing, the lane itself is skipped, so choosing its own key again succeeds. The sort can move
// the edited lane: replacing 36 by 44 in 36, 42, 46 gives 42, 44, 46, and index 0 becomes 1.
// Indices held from before the call must be looked up again.
bool DrumChooser::chooseKey (std::vector<DrumLane>& lanes, int lane, int key)
{
    // One lane per key: a key another lane plays is never taken, even when it was free when the
    // chooser opened.
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].key == key && (int) i != lane)
            return false;

    if (lane < 0)
    {
        DrumLane added;
        added.key = key;
        lanes.push_back (added);
    }
    else if (lane < (int) lanes.size())
    {
        lanes[(size_t) lane].key = key;
    }
    else
    {
        return false;
    }

    // Lanes stay in key order, the order a kit load builds too.
    std::stable_sort (lanes.begin(), lanes.end(), [] (const DrumLane& a, const DrumLane& b) { return a.key < b.key; });
    return true;
}

void DrumChooser::open (DrumPatternPanel& panel, int lane, juce::Rectangle<int> screenArea)
{
    const auto part = panel.getSelectedDrumPart();

    if (! part)
        return;

    const auto kept = panel.keepLane (lane);
    const bool replacing = kept.lane >= 0;
    // -1 lies outside the listed keys, so no row is marked as the current drum when adding.
    const int currentNote = replacing ? kept.key : -1;

    auto handler = [safePanel = juce::Component::SafePointer<DrumPatternPanel> (&panel), kept, replacing] (int key)
    {
        if (safePanel == nullptr || ! safePanel->isKeptPartSelected (kept))
            return;

        // Looked up at the time of the choice, because lanes may have been added, removed or
        // sorted while the chooser was open.
        const int index = replacing ? safePanel->findKeptLane (kept) : -1;

        if (replacing && index < 0)
            return;

        // The result of chooseKey() is not needed here: a refusal leaves the lanes as they were.
        safePanel->editLanes ([index, key] (std::vector<DrumLane>& lanes) { chooseKey (lanes, index, key); });
    };

    const auto& topics = panel.getTopics();
    auto chooser = std::make_unique<DrumChooser> (topics.keyboardState, topics.lifetimeToken, part->midiChannel,
                                                  entriesFor (panel, currentNote), currentNote, replacing ? "Replace" : "Add",
                                                  std::move (handler));
    // Sized before it is handed over, because a call-out box fits itself around its content's
    // size.
    chooser->setSize (width, height);
    panel.popUpCallOut (std::move (chooser), screenArea);
}
