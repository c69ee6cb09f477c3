/*
 * Lets the user go through the results of the last auto-map, one row per sound file, and move,
 * compare, shift, save or cancel them. The rows are only a view: the results live in the sampler
 * engine, and a note edit changes them there, settles duplicates, reapplies the map and then
 * rebuilds the rows. A row knows its position in the results and reports clicks through callbacks.
 * Original files play through an auditioner whose state is guarded by a spin lock, and a timer
 * follows that state and the results. Saving, cancelling, closing and lighting a key are left to
 * callbacks set by the owner.
 */
#include "editor/instruments/ImportResultsDialogContent.h"

#include "processor/LiveTemplateEdits.h"
#include "processor/OutputStages.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "ui/LabelStyle.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
const juce::Colour settledGreen { 0xff4fd3ac };
const juce::Colour notPlacedRed { 0xffff7a7a };

// Limits the memory and decoding time of one Play click: at 44100 Hz at most 1,323,000 frames are
// read, however long the file is.
constexpr double maxAuditionSeconds = 30.0;

// Both word forms must bring their own leading space: 1 with " file is" gives "1 file is".
juce::String filesAre (int count, const char* singular, const char* plural)
{
    return juce::String (count) + (count == 1 ? singular : plural);
}

/** The note menu of a row: "Not on the keyboard", then the 128 notes in octave submenus. */
void fillNoteMenu (juce::ComboBox& box, int placedNote)
{
    // Item ids are the note plus 2, because a ComboBox reserves id 0 for "nothing selected" and -1
    // stands for a file off the keyboard. So -1 becomes 1, note 0 becomes 2 and note 127 becomes
    // 129; the row's onChange subtracts the 2 again.
    box.addItem ("Not on the keyboard", 1);

    for (int first = 0; first < 128; first += 12)
    {
        // 128 is not a multiple of 12, so the last submenu starts at 120 and is cut to eight
        // notes, 120 to 127.
        const int last = juce::jmin (127, first + 11);
        juce::PopupMenu octave;
        for (int n = first; n <= last; ++n)
            octave.addItem (n + 2, ImportResultsDialogContent::noteName (n) + "   MIDI " + juce::String (n), true, n == placedNote);
        box.getRootMenu()->addSubMenu (ImportResultsDialogContent::noteName (first) + " to " + ImportResultsDialogContent::noteName (last), octave);
    }

    box.setSelectedId (placedNote >= 0 ? placedNote + 2 : 1, juce::dontSendNotification);
}
} // namespace

//==============================================================================
ImportResultsDialogContent::Row::Row (const AutoMapper::FileResult& result, int resultIndex)
    : index (resultIndex), statusColour (rowColour (result))
{
    LabelStyle::apply (fileNameLabel, 14.0f, true, OrvoLookAndFeel::textLight);
    fileNameLabel.setText (result.file.getFileName(), juce::dontSendNotification);
    // Lets clicks on the text fall through to the row, whose mouseDown selects it.
    fileNameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (fileNameLabel);

    LabelStyle::apply (statusLabel, 12.5f, false, statusColour);
    statusLabel.setMinimumHorizontalScale (1.0f);
    statusLabel.setText (rowText (result), juce::dontSendNotification);
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);

    fillNoteMenu (noteMenu, result.rootNote);
    // A file without audio would sound as silence on any key it was put on; it can only stay off.
    noteMenu.setEnabled (result.outcome != AutoMapper::Unreadable);
    playButton.setEnabled (result.outcome != AutoMapper::Unreadable);
    // Selecting comes before the note change, so the rebuild that follows marks this row and
    // lights its new key. "Not on the keyboard" has id 1 and is reported as -1.
    noteMenu.onChange = [this]
    {
        if (onSelected != nullptr)
            onSelected (index);
        if (onNoteChosen != nullptr)
            onNoteChosen (index, noteMenu.getSelectedId() - 2);
    };
    addAndMakeVisible (noteMenu);

    playButton.setTooltip ("Play the original file, exactly as it is on disk, so you can compare it with the lit key on the keyboard.");
    playButton.onClick = [this]
    {
        if (onSelected != nullptr)
            onSelected (index);
        if (onPlay != nullptr)
            onPlay (index);
    };
    addAndMakeVisible (playButton);
}

ImportResultsDialogContent::Row::~Row() = default;

void ImportResultsDialogContent::Row::mouseDown (const juce::MouseEvent&)
{
    if (onSelected != nullptr)
        onSelected (index);
}

// The bar on the left keeps the colour worked out when the row was built, which is enough because
// a changed result gets a new row. Only the selection outline changes during a row's life, and
// rowSelected repaints for it.
void ImportResultsDialogContent::Row::paint (juce::Graphics& g)
{
    const auto card = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    g.setColour (OrvoLookAndFeel::panelBg.brighter (0.08f));
    g.fillRoundedRectangle (card, 5.0f);
    g.setColour (statusColour);
    g.fillRoundedRectangle (1.0f, 1.0f, 5.0f, (float) getHeight() - 2.0f, 2.5f);

    if (selected)
    {
        g.setColour (settledGreen);
        g.drawRoundedRectangle (card, 5.0f, 1.5f);
    }
}

// With the 58 pixels layoutRows gives a row, 50 remain inside the margin: 22 for the file name and
// 28 for the status text. The button and the menu must be cut off first, since the labels take
// whatever width is left.
void ImportResultsDialogContent::Row::resized()
{
    auto area = getLocalBounds().reduced (4);
    area.removeFromLeft (8);
    playButton.setBounds (area.removeFromLeft (54).withSizeKeepingCentre (50, 28));
    area.removeFromLeft (8);
    noteMenu.setBounds (area.removeFromRight (190).withSizeKeepingCentre (190, 26));
    fileNameLabel.setBounds (area.removeFromTop (22));
    statusLabel.setBounds (area);
}

//==============================================================================
ImportResultsDialogContent::ImportResultsDialogContent (SamplerEngine& s, const LiveTemplateEdits& edits, OutputStages& out)
    : sampler (s), templateEdits (edits), output (out)
{
    LabelStyle::apply (titleLabel, 16.0f, true, OrvoLookAndFeel::textLight);
    LabelStyle::apply (helpLabel, 13.0f, false, OrvoLookAndFeel::textDim);
    helpLabel.setMinimumHorizontalScale (1.0f);
    LabelStyle::apply (pitchShiftLabel, 12.5f, false, OrvoLookAndFeel::textDim);
    pitchShiftLabel.setMinimumHorizontalScale (0.8f);
    LabelStyle::apply (keysPlayLabel, 13.0f, false, OrvoLookAndFeel::textLight);
    keysPlayLabel.setJustificationType (juce::Justification::centredRight);

    // Each id is one more than the mode given to setKeysPlayMode: "Sine tone" is 2 for mode 1,
    // "Saw tone" is 4 for mode 3, and "The import" is 1 for mode 0. A new item has to keep that
    // offset, because keysPlayChosen relies on it.
    keysPlayMenu.addItem ("Sine tone", 2);
    keysPlayMenu.addItem ("Square tone", 3);
    keysPlayMenu.addItem ("Saw tone", 4);
    keysPlayMenu.addItem ("The import", 1);
    keysPlayMenu.setTooltip ("What the keys of the on-screen keyboard play while this window is open. A tone sounds the exact pitch "
                             "of the key, so you can hold it against a file's Play to hear whether the file is on the right key.");
    keysPlayMenu.setSelectedId (2, juce::dontSendNotification);
    keysPlayMenu.onChange = [this] { keysPlayChosen(); };

    onlyToCheckToggle.setColour (juce::ToggleButton::textColourId, OrvoLookAndFeel::textLight);
    onlyToCheckToggle.setTooltip ("Hide the files that are settled (green) and list just the ones worth a look.");
    onlyToCheckToggle.onClick = [this] { rebuildRows(); };

    // The false keeps ownership here: the container is a member, and the viewport must not delete
    // it.
    viewport.setViewedComponent (&rowsContainer, false);
    viewport.setScrollBarsShown (true, false);

    useFileNamesButton.setTooltip ("Put every file that has a note in its name on the note its name says (notes you set by hand are "
                                   "kept). \"Use the Audio\" goes back.");
    useAudioButton.setTooltip ("Put every file on the note the audio sounds like (notes you set by hand are kept; a file the audio "
                               "could not hear stays where it is). \"Use the File Names\" goes back.");
    pitchDownButton.setTooltip ("Move every file down one semitone together. The notes in the rows stay as they are; the keyboard "
                                "plays the shifted result.");
    pitchUpButton.setTooltip ("Move every file up one semitone together. The notes in the rows stay as they are; the keyboard plays "
                              "the shifted result.");
    // Always lit, so the way out of the review stands out.
    saveButton.setColour (juce::TextButton::buttonOnColourId, settledGreen);
    saveButton.setToggleState (true, juce::dontSendNotification);
    saveButton.setClickingTogglesState (false);

    useFileNamesButton.onClick = [this] { useFileNames(); };
    useAudioButton.onClick = [this] { useAudio(); };
    pitchDownButton.onClick = [this] { shiftPitch (-1); };
    pitchUpButton.onClick = [this] { shiftPitch (1); };
    cancelImportButton.onClick = [this] { if (onCancelImport != nullptr) onCancelImport(); };
    saveButton.onClick = [this] { if (onSave != nullptr) onSave (saveButton); };

    // The list type is spelled out because the pointers are of different component classes and
    // have to be converted to their common base.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &titleLabel, &helpLabel, &pitchShiftLabel, &keysPlayLabel,
                                                                        &keysPlayMenu, &onlyToCheckToggle, &viewport,
                                                                        &useFileNamesButton, &useAudioButton, &pitchDownButton,
                                                                        &pitchUpButton, &cancelImportButton, &saveButton })
        addAndMakeVisible (c);

    // Matches the menu's preselected "Sine tone".
    output.setKeysPlayMode (1);

    // Sizing runs resized while there are no rows yet; rebuildRows then fills and lays them out.
    // The owner can set its callbacks only after construction, so the calls made from here rely on
    // the null checks.
    setSize (760, 520);
    rebuildRows();
    startTimer (100);
}

// Mode 0 gives the on-screen keys back to the import; without it they would go on playing the
// reference tone after the window has closed. A file still being auditioned is stopped for the
// same reason.
ImportResultsDialogContent::~ImportResultsDialogContent()
{
    stopTimer();
    output.getFileAuditioner().stop();
    output.setKeysPlayMode (0);
}

// Returns the engine's own list, not a copy, so writes through it are the edit itself. It can be
// empty or shorter than when the rows were built, so row indexes are checked against its size
// before use.
std::vector<AutoMapper::FileResult>& ImportResultsDialogContent::results()
{
    return sampler.getLastAutoMapResultsForReview();
}

//==============================================================================
juce::String ImportResultsDialogContent::noteName (int note)
{
    // Sharps, octave number, and middle C as octave 4: note 60 reads "C4" and note 0 reads "C-1".
    return note < 0 ? juce::String ("no note") : juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

// A note set by hand settles a file whatever the name and the audio say, but only while it is on
// the keyboard. A file the user took off still counts as one to check.
bool ImportResultsDialogContent::isToCheck (const AutoMapper::FileResult& r) noexcept
{
    return r.outcome != AutoMapper::Agreed && (! r.placedByUser || r.rootNote < 0);
}

// Red is tested first, so a file the user took off the keyboard is red and not green. That keeps
// the colours in step with isToCheck: a placed file is green exactly when it needs no check.
juce::Colour ImportResultsDialogContent::rowColour (const AutoMapper::FileResult& r)
{
    if (r.rootNote < 0)
        return notPlacedRed;
    return r.outcome == AutoMapper::Agreed || r.placedByUser ? settledGreen : OrvoLookAndFeel::accentAmber;
}

// Explains the outcome in words, then adds the layer and the take in brackets if the file has
// them. The wording must fit what outcomeOnNote returns, because files placed by hand pass through
// the same outcomes as automatic ones.
juce::String ImportResultsDialogContent::rowText (const AutoMapper::FileResult& r)
{
    const auto n = noteName (r.noteFromName), d = noteName (r.detectedNote);
    juce::String text;

    switch (r.outcome)
    {
        case AutoMapper::Agreed:
            text = "the name and the audio agree";
            break;
        case AutoMapper::UsedDetected:
            // outcomeOnNote gives this outcome to any note that differs from the name, including
            // one picked by hand that matches neither source. The long text would then credit the
            // audio with the user's choice.
            text = r.placedByUser ? juce::String ("placed by you")
                                  : "the name says " + n + ", the audio sounds like " + d + " - placed on " + noteName (r.rootNote);
            break;
        case AutoMapper::KeptName:
            text = "the name says " + n + ", the audio sounds like " + d + " - placed by the name";
            break;
        case AutoMapper::NameUnchecked:
            text = "the name says " + n + "; the audio gave no confident pitch to check it - placed by the name";
            break;
        case AutoMapper::DetectedOnly:
            text = r.placedByUser ? juce::String ("placed by you") : "no note in the name - the audio sounds like " + d;
            break;
        case AutoMapper::NotPlaced:
            text = r.detectedNote >= 0 ? "left off the keyboard (the audio sounds like " + d + ")"
                                       : juce::String ("no note in the name and the audio gave no confident pitch - NOT placed");
            break;
        case AutoMapper::Unreadable:
            text = "couldn't be read as audio - NOT placed";
            break;
        case AutoMapper::Duplicate:
        {
            // A duplicate has lost its place, so the text goes by the automatic note, the one it
            // was meant for.
            const auto w = noteName (r.autoRootNote);
            // True when the audio had overruled the name. With a name of 60 and an automatic note
            // of 62, the text gives both and says that 62 is the key already taken.
            if (r.noteFromName >= 0 && r.autoRootNote >= 0 && r.autoRootNote != r.noteFromName)
            {
                text = "the name says " + n + ", the audio sounds like " + w + ", and another file already sits on " + w + " - NOT placed";
            }
            else
            {
                // With a layer or a take, sharing a key is normal; the clash is that another file
                // has the same layer and take on it.
                text = r.velocityRank >= 0 || r.roundRobin > 0 ? "another file is already the same layer and take on "
                                                               : "another file already sits on ";
                text += r.autoRootNote >= 0 ? w : n;
                text += " - NOT placed";
            }
            break;
        }
        default:
            break;
    }

    juce::StringArray pieces;
    // A negative rank means no velocity layer and a round robin of 0 means no take. A file with
    // token "p" and take 2 ends in " [p layer, rr2]".
    if (r.velocityRank >= 0)
        pieces.add (r.velocityToken + " layer");
    if (r.roundRobin > 0)
        pieces.add ("rr" + juce::String (r.roundRobin));
    if (! pieces.isEmpty())
        text += " [" + pieces.joinIntoString (", ") + "]";

    return text;
}

//==============================================================================
void ImportResultsDialogContent::rebuildRows()
{
    // This destroys the row components, so it must not run inside a callback of one of them;
    // noteChosen puts it off for that reason.
    rows.clear();
    rowsContainer.removeAllChildren();

    auto& stored = results();
    auto& auditioner = output.getFileAuditioner();
    juce::String playing;
    {
        // The flag and the path are read under one lock so that they belong to the same sound. The
        // path is copied out to keep the lock short.
        const juce::SpinLock::ScopedLockType sl (auditioner.lock);
        if (auditioner.isPlaying.load())
            playing = auditioner.filePath;
    }

    int placed = 0, notPlaced = 0, toCheck = 0;
    bool nameDiffers = false, audioDiffers = false;

    for (int i = 0; i < (int) stored.size(); ++i)
    {
        const auto& r = stored[(size_t) i];
        (r.rootNote >= 0 ? placed : notPlaced)++;
        const bool check = isToCheck (r);
        toCheck += check ? 1 : 0;

        // Follows the skip rules of placeEveryFileOn, so a bulk button is lit only if it would
        // move something. A file on 62 whose name says 60 lights "Use the File Names"; the same
        // file placed by hand does not.
        if (! r.placedByUser && r.outcome != AutoMapper::Unreadable)
        {
            nameDiffers = nameDiffers || (r.noteFromName >= 0 && r.noteFromName != r.rootNote);
            audioDiffers = audioDiffers || (r.detectedNote >= 0 && r.detectedNote != r.rootNote);
        }

        // Skipped only after counting, so the title, the help text and the buttons cover hidden
        // files too.
        if (onlyToCheckToggle.getToggleState() && ! check)
            continue;

        // Rows carry their position in the results, not among the visible rows. With the filter
        // showing only results 3 and 7, the first row still reports 3.
        auto row = std::make_unique<Row> (r, i);
        row->selected = i == selectedIndex;
        row->playButton.setButtonText (playing.isNotEmpty() && playing.equalsIgnoreCase (r.file.getFullPathName()) ? "Stop" : "Play");
        row->onSelected = [this] (int index) { rowSelected (index); };
        row->onPlay = [this] (int index) { playOrStop (index); };
        row->onNoteChosen = [this] (int index, int note) { noteChosen (index, note); };
        rowsContainer.addAndMakeVisible (*row);
        rows.push_back (std::move (row));
    }

    auto title = "Import Results: " + filesAre (placed, " file is", " files are") + " on the keyboard";
    if (notPlaced > 0)
        title += ", " + juce::String (notPlaced) + " not placed";
    // A single layer is the plain case and is not worth a mention in the title.
    const int layers = sampler.getInstrumentFactsForChannel (templateEdits.getSelectedChannel()).velocityLayers;
    if (layers >= 2)
        title += ", " + juce::String (layers) + " velocity layers";
    titleLabel.setText (title, juce::dontSendNotification);

    const juce::String listenHint = "Press Play on a row to hear the original file, then click the lit key (it plays a reference tone) to compare.";
    helpLabel.setText (toCheck == 0 ? "Every file agrees with its name or is placed by you. " + listenHint + " Save when it sounds right."
                                    : filesAre (toCheck, " file is", " files are") + " worth a look (red or amber). " + listenHint
                                          + " For a file on the wrong key, choose the right note in its menu. If it is all far off, press Cancel Import.",
                       juce::dontSendNotification);

    useFileNamesButton.setEnabled (nameDiffers);
    useAudioButton.setEnabled (audioDiffers);
    saveButton.setEnabled (placed > 0);
    // Stays usable while it is on. Otherwise settling the last file would leave an empty list and
    // no way to show the rest again.
    onlyToCheckToggle.setEnabled (toCheck > 0 || onlyToCheckToggle.getToggleState());

    const int shift = sampler.getLastAutoMapTranspose();
    if (shift == 0)
    {
        pitchShiftLabel.setText ("Pitch shift: none", juce::dontSendNotification);
        pitchShiftLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    }
    else
    {
        // The number brings its own minus sign, so only the plus is added: "+2 semitones", "-1
        // semitone".
        pitchShiftLabel.setText ("Pitch shift: " + juce::String (shift > 0 ? "+" : "") + juce::String (shift)
                                     + (std::abs (shift) == 1 ? " semitone" : " semitones") + " on every file",
                                 juce::dontSendNotification);
        pitchShiftLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::accentAmber);
    }

    layoutRows();

    // Sent after each rebuild because the edit behind it may have moved the selected file to
    // another key. -1 means no key, for no selection or a file off the keyboard.
    if (onHighlightKey != nullptr)
        onHighlightKey (selectedIndex >= 0 && selectedIndex < (int) stored.size() ? stored[(size_t) selectedIndex].rootNote : -1);
}

// Changes only the button captions, so a row can call it through playOrStop without being
// destroyed. It also records the playing file, which the timer compares against.
void ImportResultsDialogContent::refreshPlayButtons()
{
    auto& auditioner = output.getFileAuditioner();
    {
        const juce::SpinLock::ScopedLockType sl (auditioner.lock);
        playingFile = auditioner.isPlaying.load() ? auditioner.filePath : juce::String();
    }

    const auto& stored = results();
    for (auto& row : rows)
    {
        // The results may have shrunk since the rows were built, hence the check on the index.
        const bool isPlaying = playingFile.isNotEmpty() && row->index < (int) stored.size()
                               && playingFile.equalsIgnoreCase (stored[(size_t) row->index].file.getFullPathName());
        const juce::String text (isPlaying ? "Stop" : "Play");
        if (row->playButton.getButtonText() != text)
            row->playButton.setButtonText (text);
    }
}

//==============================================================================
void ImportResultsDialogContent::noteChosen (int index, int note)
{
    auto& stored = results();

    // The results may be gone by the time a menu choice arrives; then nothing is edited or
    // reapplied, and only the rebuild follows.
    if (! stored.empty())
    {
        // An empty menu selection has id 0 and arrives as -2; the limit turns it into -1, off the
        // keyboard.
        note = juce::jlimit (-1, 127, note);

        if (index >= 0 && index < (int) stored.size() && stored[(size_t) index].outcome != AutoMapper::Unreadable)
        {
            auto& r = stored[(size_t) index];
            // From here on the two bulk buttons leave this file where the user put it.
            r.placedByUser = true;
            r.rootNote = note;
            r.outcome = outcomeOnNote (r, note);

            // Takes the whole list, because moving one file can create a clash with another or end
            // one.
            AutoMapper::settleDuplicatesInResults (stored);
        }

        SamplerEngineAutoMap::reapplyAutoMapResults (sampler);
    }

    // The row whose menu called here is still on the stack; it is replaced once it has returned.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ImportResultsDialogContent> (this)]
    {
        if (safeThis != nullptr)
            safeThis->rebuildRows();
    });
}

void ImportResultsDialogContent::useFileNames()
{
    placeEveryFileOn (&AutoMapper::FileResult::noteFromName);
}

void ImportResultsDialogContent::useAudio()
{
    placeEveryFileOn (&AutoMapper::FileResult::detectedNote);
}

// One loop serves both buttons; the member pointer says whether the note from the name or from the
// audio is used. Files without that note, files placed by hand and unreadable files stay as they
// are.
void ImportResultsDialogContent::placeEveryFileOn (int AutoMapper::FileResult::*note)
{
    auto& stored = results();

    for (auto& r : stored)
    {
        if (r.placedByUser || r.*note < 0 || r.outcome == AutoMapper::Unreadable)
            continue;
        r.rootNote = r.*note;
        r.outcome = outcomeOnNote (r, r.rootNote);
        // The new place also becomes the automatic one, so that if the file turns out to be a
        // duplicate, rowText names the key it was just meant for.
        r.autoRootNote = r.rootNote;
        r.autoOutcome = r.outcome;
    }

    if (! stored.empty())
    {
        AutoMapper::settleDuplicatesInResults (stored);
        SamplerEngineAutoMap::reapplyAutoMapResults (sampler);
    }
    // Can run at once, unlike in noteChosen, because the click came from a button of this window
    // and not from a row.
    rebuildRows();
}

// With a name of 60 and audio of 62, note 60 gives KeptName, while 62 and 65 both give
// UsedDetected. Duplicate and Unreadable do not come from here: callers leave unreadable files out
// and settle duplicates afterwards.
int ImportResultsDialogContent::outcomeOnNote (const AutoMapper::FileResult& result, int note) noexcept
{
    if (note < 0)
        return AutoMapper::NotPlaced;

    // On the note its name says: agreed, or kept against the audio, or unchecked without one.
    if (note == result.noteFromName)
        return result.detectedNote == note ? AutoMapper::Agreed
             : result.detectedNote < 0     ? AutoMapper::NameUnchecked
                                           : AutoMapper::KeptName;

    return result.noteFromName < 0 ? AutoMapper::DetectedOnly : AutoMapper::UsedDetected;
}

// Updates the existing rows in place, since it is called from inside their own click handlers,
// where a rebuild would delete the caller.
void ImportResultsDialogContent::rowSelected (int index)
{
    selectedIndex = index;

    for (auto& row : rows)
    {
        const bool isSelected = row->index == index;
        if (row->selected != isSelected)
        {
            row->selected = isSelected;
            row->repaint();
        }
    }

    const auto& stored = results();
    if (onHighlightKey != nullptr)
        onHighlightKey (index >= 0 && index < (int) stored.size() ? stored[(size_t) index].rootNote : -1);
}

// Acts as a toggle on the file's path: the file already playing is stopped, and any other file
// replaces the current sound.
void ImportResultsDialogContent::playOrStop (int index)
{
    const auto& stored = results();
    if (index < 0 || index >= (int) stored.size())
        return;

    const auto file = stored[(size_t) index].file;
    auto& auditioner = output.getFileAuditioner();

    juce::String playing;
    {
        const juce::SpinLock::ScopedLockType sl (auditioner.lock);
        if (auditioner.isPlaying.load())
            playing = auditioner.filePath;
    }

    if (playing.isNotEmpty() && playing.equalsIgnoreCase (file.getFullPathName()))
    {
        auditioner.stop();
    }
    else
    {
        std::unique_ptr<juce::AudioFormatReader> reader (auditioner.formatManager.createReaderFor (file));

        // The negated comparison also turns away a sample rate that is not a number, which a plain
        // "<= 0.0" would let through.
        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels <= 0 || ! (reader->sampleRate > 0.0))
        {
            if (onError != nullptr)
                onError ("Could not play \"" + file.getFileName() + "\".");
        }
        else
        {
            // Decoded here, before the lock, and bounded: the audio thread gets a finished buffer.
            const auto frames = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (maxAuditionSeconds * reader->sampleRate));
            // Mono stays mono, and from files with more than two channels only the first two are
            // read.
            juce::AudioBuffer<float> decoded ((int) juce::jmin (2u, reader->numChannels), frames);
            reader->read (&decoded, 0, frames, 0, true, decoded.getNumChannels() > 1);

            {
                const juce::SpinLock::ScopedLockType sl (auditioner.lock);
                // Swapping exchanges the buffers without copying samples, so the lock is held only
                // briefly. Rate, position, path and flag change under the same lock, so a reader
                // that takes it cannot see a new buffer with an old position.
                std::swap (auditioner.buffer, decoded);
                auditioner.fileSampleRate = reader->sampleRate;
                auditioner.position = 0.0;
                auditioner.filePath = file.getFullPathName();
                auditioner.isPlaying = true;
            }
            // `decoded` holds the previous sound now and is freed here, on the message thread.
        }
    }

    refreshPlayButtons();
}

// The mode is set before the owner is told, so its handler already finds the new one in place.
void ImportResultsDialogContent::keysPlayChosen()
{
    const int id = keysPlayMenu.getSelectedId();
    output.setKeysPlayMode (id == 1 ? 0 : id - 1);

    if (onKeysPlayChanged != nullptr)
        onKeysPlayChanged();
}

void ImportResultsDialogContent::shiftPitch (int semitones)
{
    juce::String error;
    // The transpose must stay on the left of the &&, so that it runs whether or not an error
    // handler is set.
    if (! SamplerEngineAutoMap::transposeLastAutoMappedInstrument (sampler, semitones, error) && onError != nullptr)
        onError (error);

    // Rebuilt after a failure as well, so the pitch shift label shows the amount the engine really
    // has.
    rebuildRows();
}

void ImportResultsDialogContent::timerCallback()
{
    // Empty results leave nothing to review, so the window asks to be closed. The timer is stopped
    // first so that onClose is not called again, and the return matters because the callback may
    // have deleted this object.
    if (results().empty() && onClose != nullptr)
    {
        stopTimer();
        onClose();
        return;
    }

    auto& auditioner = output.getFileAuditioner();
    juce::String playing;
    {
        const juce::SpinLock::ScopedLockType sl (auditioner.lock);
        if (auditioner.isPlaying.load())
            playing = auditioner.filePath;
    }

    // Catches a sound that ended or changed without a click here, and turns its "Stop" back into
    // "Play".
    if (! playing.equalsIgnoreCase (playingFile))
        refreshPlayButtons();
}

//==============================================================================
void ImportResultsDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);
}

// The strips at the top and bottom are cut off first and the list gets the rest. At 760 by 520
// that leaves 352 pixels for the viewport, between five and six rows.
void ImportResultsDialogContent::resized()
{
    auto area = getLocalBounds().reduced (14, 12);
    titleLabel.setBounds (area.removeFromTop (26));
    helpLabel.setBounds (area.removeFromTop (38));
    area.removeFromTop (4);

    auto controls = area.removeFromTop (30);
    useFileNamesButton.setBounds (controls.removeFromLeft (160).reduced (3));
    useAudioButton.setBounds (controls.removeFromLeft (130).reduced (3));
    controls.removeFromLeft (10);
    keysPlayMenu.setBounds (controls.removeFromRight (130).withHeight (24).translated (0, 3));
    keysPlayLabel.setBounds (controls.removeFromRight (80));
    onlyToCheckToggle.setBounds (controls);
    area.removeFromTop (4);

    auto bottom = area.removeFromBottom (36);
    area.removeFromBottom (6);
    viewport.setBounds (area);

    saveButton.setBounds (bottom.removeFromRight (130).reduced (3));
    cancelImportButton.setBounds (bottom.removeFromRight (130).reduced (3));
    pitchDownButton.setBounds (bottom.removeFromLeft (90).reduced (3));
    pitchUpButton.setBounds (bottom.removeFromLeft (90).reduced (3));
    bottom.removeFromLeft (8);
    pitchShiftLabel.setBounds (bottom);

    layoutRows();
}

// Called after a resize and after a rebuild, since either can change the width or the number of
// rows. Each row is 58 high with a gap of 4, and the last gap is dropped: three rows give 186 - 4
// = 182. An empty list keeps a height of 10.
void ImportResultsDialogContent::layoutRows()
{
    const int width = juce::jmax (200, viewport.getMaximumVisibleWidth());
    int y = 0;
    for (auto& row : rows)
    {
        row->setBounds (0, y, width, 58);
        y += 62;
    }
    rowsContainer.setSize (width, juce::jmax (10, rows.empty() ? 0 : y - 4));
}
