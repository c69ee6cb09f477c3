/*
 * Draws the saved states as rows and turns buttons, the Return and Delete keys and a double click
 * into calls on the named states. Saving, recalling and deleting work on a copy of the states in
 * rows, with the outcome shown in the status label, while reloadRows is the one place that renews
 * that copy, the signature, the row height and the list together. A timer compares a fresh
 * signature with the stored one, so changes made elsewhere come in through the same reload.
 * Measuring and painting share the same fonts, name text and row areas, which keeps the computed
 * row height right for what is drawn.
 */
#include "editor/templates/StatesDialogContent.h"

#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/NamedStates.h"
#include "ui/LabelStyle.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/WrappedText.h"

#include <cmath>

namespace
{
constexpr int statesPollIntervalMs = 250;
// Upper end of the clamp in recallSelected: the six characters of the fade field allow 999999,
// which is then recalled with 600 seconds.
constexpr double longestFadeSeconds = 600.0;

const juce::Colour listBackground { 0xff1a1a1a };
const juce::Colour listOutline { 0xff3a3a3a };
const juce::Colour selectedRowColour { 0xff2c4a7a };
const juce::Colour currentStateColour { 0xff7fd0ff };

juce::String quotedStateName (const juce::String& name)
{
    return "\"" + name + "\"";
}

// Both fonts are used to measure in fitRowHeight and to draw in paintListBoxItem. A font changed
// in just one of those places would make the measured lines differ from the drawn ones.
juce::Font nameFont()    { return juce::Font (14.0f, juce::Font::bold); }
juce::Font detailsFont() { return juce::Font (13.0f); }
constexpr int shortestRowHeight = 28;
constexpr int rowMargin = 10;       // left and right of a row, and between its name and its details
constexpr int rowLinesMargin = 8;   // above and below the lines of a row that needs more than one

// A row breaks its details between two facts ("120 BPM", "1 of 5 parts muted") before it breaks
// inside one.
const char* const detailsSeparator = "   ";

/** Where a row of the given width draws its name and its details. */
struct RowAreas
{
    juce::Rectangle<float> name, details;
};

/** The name keeps the width it needs, up to half the row; the details take the rest. */
RowAreas rowAreas (const juce::String& name, int width, int height)
{
    // Half the row less one margin is the most a name may take. In a row 520 wide that is 250: an
    // 80 wide name puts the details at 100 with 410 left for them, and a 400 wide name is cut to
    // 250 and wraps, with the details at 270 and 240 wide.
    const auto half = (float) (width / 2 - rowMargin);
    // Rounded up, so that a name whose width has a fraction is not wrapped for want of part of a
    // pixel.
    const auto nameWidth = juce::jmin (half, std::ceil (nameFont().getStringWidthFloat (name)));
    const auto detailsLeft = (float) rowMargin + nameWidth + (float) rowMargin;
    return { { (float) rowMargin, 0.0f, nameWidth, (float) height },
             { detailsLeft, 0.0f, (float) (width - rowMargin) - detailsLeft, (float) height } };
}
} // namespace

// Sets up the controls, then fills the list, and starts the poll last, when there is a stored
// signature to compare with. The callbacks capture this, which holds because the controls are
// members and go with the window.
StatesDialogContent::StatesDialogContent (LiveTemplateEdits& edits, NamedStates& states) : templateEdits (edits), namedStates (states)
{
    LabelStyle::explanation (explanationLabel,
                             "A state is a saved sound of this template: its key, scale, tempo, and each part's mute and volume. "
                             "Set the music up the way you want it to feel, give the state a name, and Save. A game recalls a "
                             "state by name over OSC (/orvo/state \"danger\" 3 = the \"danger\" state, fading over 3 seconds), "
                             "so one template can morph as the player moves. States are saved with the template.");
    addAndMakeVisible (explanationLabel);

    // From here the list asks this object for its rows; rows is still empty, so getNumRows answers
    // 0 until reloadRows below.
    listBox.setModel (this);
    listBox.setRowHeight (shortestRowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, listBackground);
    listBox.setColour (juce::ListBox::outlineColourId, listOutline);
    listBox.setOutlineThickness (1);
    addAndMakeVisible (listBox);

    nameField.setTextToShowWhenEmpty ("State name, e.g. Danger", juce::Colours::grey);
    nameField.setFont (juce::Font (14.0f));
    // At most 40 characters; no set of allowed characters is given, so any can be typed.
    nameField.setInputRestrictions (40);
    nameField.onReturnKey = [this] { saveCurrent(); };
    addAndMakeVisible (nameField);

    saveButton.setTooltip ("Saves what the template sounds like right now under this name. A state with the same name is replaced.");
    saveButton.onClick = [this] { saveCurrent(); };
    addAndMakeVisible (saveButton);

    recallButton.setTooltip ("Plays the selected state the way a game's /orvo/state message does (with the fade time beside it).");
    recallButton.onClick = [this] { recallSelected(); };
    addAndMakeVisible (recallButton);

    fadeLabel.setText ("Fade (seconds)", juce::dontSendNotification);
    fadeLabel.setFont (juce::Font (13.0f));
    fadeLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    addAndMakeVisible (fadeLabel);

    fadeField.setText ("0", false);
    // With digits and a dot only, no minus sign can be typed.
    fadeField.setInputRestrictions (6, "0123456789.");
    fadeField.setTooltip ("How long the part volumes glide to the state. 0 = at once. Key, scale and tempo always change at once.");
    addAndMakeVisible (fadeField);

    deleteButton.onClick = [this] { deleteSelected(); };
    addAndMakeVisible (deleteButton);

    statusLabel.setFont (juce::Font (12.5f));
    statusLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    addAndMakeVisible (statusLabel);

    // The rows come before setSize, because setSize runs resized, which fits the row height again
    // at the list's real width; the fit made here still sees a list without bounds.
    reloadRows();
    setSize (560, 470);
    startTimer (statesPollIntervalMs);
}

StatesDialogContent::~StatesDialogContent()
{
    // No poll may reach the list or the rows once they start to go.
    stopTimer();
    listBox.setModel (nullptr);
}

//==============================================================================
juce::String StatesDialogContent::makeSignature() const
{
    // For the states Calm and Danger with Danger current the text is Calm|Danger|Danger; when Calm
    // becomes current it ends in Calm instead, and the poll sees a difference. Settings other than
    // the names are not part of it.
    juce::String text;

    templateEdits.readLiveTemplate ([&text] (const GenerativeTemplate& t)
    {
        for (const auto& state : t.states)
            text << state.name << "|";
    });

    return text + namedStates.getCurrentTemplateStateName();
}

// Order matters: the height is worked out from the new rows, and the list is told about them last.
void StatesDialogContent::reloadRows()
{
    templateEdits.readLiveTemplate ([this] (const GenerativeTemplate& t) { rows = t.states; });
    signature = makeSignature();
    fitRowHeight();
    listBox.updateContent();
    // The number of rows can stay the same while a name or the current state changed, so the list
    // is also asked to draw again.
    listBox.repaint();
}

int StatesDialogContent::selectedRow() const
{
    // The list can still hold a selection from before the rows shrank, so the index is checked
    // against rows; callers may use any result that is not -1 as an index.
    const int row = listBox.getSelectedRow (0);
    return row >= 0 && row < (int) rows.size() ? row : -1;
}

void StatesDialogContent::timerCallback()
{
    // The template is read on each poll, but the rows are copied and the list redrawn only after a
    // difference, so an unchanged list is left alone.
    if (makeSignature() != signature)
        reloadRows();
}

//==============================================================================
void StatesDialogContent::saveCurrent()
{
    juce::String error;

    // On failure the typed name stays in the field, to be corrected and tried again, and the list
    // is not touched.
    if (! namedStates.captureTemplateState (nameField.getText(), error))
    {
        statusLabel.setText (error, juce::dontSendNotification);
        return;
    }

    // Read before the field is cleared, and trimmed so that it can be compared with the names in
    // rows.
    const auto name = nameField.getText().trim();
    nameField.clear();
    reloadRows();

    // Searches after the reload, since a new state is not in rows before it. Case is ignored, so
    // typing danger also finds a row named Danger.
    for (int row = 0; row < (int) rows.size(); ++row)
    {
        if (rows[(size_t) row].name.equalsIgnoreCase (name))
        {
            // The first true keeps the list from scrolling to the row, the second drops any other
            // selection.
            listBox.selectRow (row, true, true);
            break;
        }
    }

    statusLabel.setText ("Saved " + quotedStateName (name) + ". Save the template to keep it.", juce::dontSendNotification);
}

void StatesDialogContent::recallSelected()
{
    const int row = selectedRow();

    if (row < 0)
    {
        statusLabel.setText ("Pick a state first.", juce::dontSendNotification);
        return;
    }

    const auto name = rows[(size_t) row].name;
    // An empty field reads as 0, which recalls at once.
    const auto fade = juce::jlimit (0.0, longestFadeSeconds, fadeField.getText().getDoubleValue());
    // An empty error means the recall worked; otherwise it holds the reason, shown after the name.
    // The rows are not reloaded here: if the current state changed, the next poll moves the mark.
    const auto error = namedStates.recallTemplateState (name, fade);

    statusLabel.setText (error.isEmpty() ? "Playing " + quotedStateName (name) + "." : quotedStateName (name) + ": " + error,
                         juce::dontSendNotification);
}

void StatesDialogContent::deleteSelected()
{
    const int row = selectedRow();

    if (row < 0)
        return;

    // A copy, not a reference: reloadRows replaces rows before the messages below use the name.
    const auto name = rows[(size_t) row].name;
    const bool deleted = namedStates.deleteTemplateState (name);
    // Runs whether or not the deletion worked, so a row whose state was already gone leaves the
    // list too.
    reloadRows();

    // The row may have outlived its state (deleted over OSC or undone since the last poll):
    // reporting a deletion then would claim a change that never happened.
    statusLabel.setText (deleted ? "Deleted " + quotedStateName (name) + "."
                                 : "There is no state named " + quotedStateName (name) + " any more.",
                         juce::dontSendNotification);
}

//==============================================================================
int StatesDialogContent::getNumRows()
{
    return (int) rows.size();
}

// Joins the facts with the same three spaces as detailsSeparator, which is where a row that is too
// narrow breaks first. A change to one needs the same change to the other.
juce::String StatesDialogContent::detailsText (const GenerativeTemplate::TemplateState& state)
{
    const auto muted = std::count_if (state.parts.begin(), state.parts.end(), [] (const auto& part) { return part.muted; });

    juce::String text;
    // The key is used as an array index, so it is held within the table: -1 gives the first name,
    // and a key past the end gives the last.
    text << pitchClassNames[juce::jlimit (0, numPitchClasses - 1, state.key)] << " "
         << clampedName ((int) state.mode, modeNames, numModes) << "   "
         << juce::roundToInt (state.tempoBpm) << " BPM   "
         << (int) muted << " of " << (int) state.parts.size() << " parts muted";

    // A restart measure of 0 or less means none and adds nothing to the text.
    if (state.restartAtMeasure > 0)
        text << "   restarts at m." << state.restartAtMeasure;

    return text;
}

void StatesDialogContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for rows past the end of the list, and those have no state to draw.
    if (row < 0 || row >= (int) rows.size())
        return;

    const auto& state = rows[(size_t) row];

    if (selected)
        g.fillAll (selectedRowColour);

    const bool current = state.name == namedStates.getCurrentTemplateStateName();
    const auto name = nameText (state, current);
    // The areas come from the text with its mark or indent, just as in fitRowHeight; measuring the
    // bare name would make it too narrow.
    const auto areas = rowAreas (name, width, height);

    g.setColour (current ? currentStateColour : juce::Colours::white);
    g.setFont (nameFont());
    WrappedText::draw (g, name, areas.name, juce::Justification::centredLeft);

    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (detailsFont());
    WrappedText::draw (g, detailsText (state), areas.details, juce::Justification::centredRight, detailsSeparator);
}

juce::String StatesDialogContent::nameText (const GenerativeTemplate::TemplateState& state, bool current)
{
    // The mark is not ASCII, so its bytes must go through CharPointer_UTF8; the plain text
    // constructor of juce::String expects ASCII.
    return (current ? juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f ")) : juce::String ("   ")) + state.name;
}

// Depends on the list's width, the rows and the current state, so it runs both after a reload and
// after a resize.
void StatesDialogContent::fitRowHeight()
{
    // Every row is as tall as the one with the most lines, and one line tall while all fit.
    const int width = listBox.getVisibleRowWidth();
    const auto current = namedStates.getCurrentTemplateStateName();
    int height = shortestRowHeight;
    for (const auto& state : rows)
    {
        const auto name = nameText (state, state.name == current);
        // Only the widths matter here, so the height passed in has no effect on the line counts.
        const auto areas = rowAreas (name, width, shortestRowHeight);
        const int nameLines = WrappedText::lines (name, nameFont(), areas.name.getWidth()).size();
        const int detailsLines = WrappedText::lines (detailsText (state), detailsFont(), areas.details.getWidth(), detailsSeparator).size();
        // The taller of the two texts decides. A name of two lines at 14 gives 28 plus twice the
        // margin of 8, so 44; details of two lines at 13 beside a name of one line give 26 + 16 =
        // 42. One long row thus raises the whole list.
        if (nameLines > 1 || detailsLines > 1)
            height = juce::jmax (height, (int) std::ceil (juce::jmax ((float) nameLines * nameFont().getHeight(),
                                                                      (float) detailsLines * detailsFont().getHeight()))
                                             + 2 * rowLinesMargin);
    }

    // Sets the height only when it differs, which spares the list a new layout.
    if (listBox.getRowHeight() != height)
        listBox.setRowHeight (height);
}

void StatesDialogContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // recallSelected works on the selection, so the clicked row has to be selected first.
    listBox.selectRow (row, true, true);
    recallSelected();
}

void StatesDialogContent::deleteKeyPressed (int)
{
    // The row passed in is ignored; deleteSelected reads and checks the selection itself.
    deleteSelected();
}

//==============================================================================
void StatesDialogContent::resized()
{
    // At the initial 560 by 470 this leaves 528 by 438. The explanation and its gap take 86 and
    // the controls 110, so the list gets the remaining 242 and takes up any change in height.
    auto area = getLocalBounds().reduced (16);

    explanationLabel.setBounds (area.removeFromTop (78));
    area.removeFromTop (8);

    auto bottom = area.removeFromBottom (110);
    listBox.setBounds (area);
    // A narrower list can wrap more text, so the height is fitted once the list has its new
    // bounds.
    fitRowHeight();

    // The gaps and rows below add up to 106 of the 110 set aside; a taller or additional row needs
    // a larger share above.
    bottom.removeFromTop (10);
    auto saveRow = bottom.removeFromTop (28);
    saveButton.setBounds (saveRow.removeFromRight (210));
    saveRow.removeFromRight (8);
    nameField.setBounds (saveRow);

    bottom.removeFromTop (10);
    auto recallRow = bottom.removeFromTop (28);
    recallButton.setBounds (recallRow.removeFromLeft (90));
    deleteButton.setBounds (recallRow.removeFromRight (90));
    recallRow.removeFromLeft (14);
    fadeLabel.setBounds (recallRow.removeFromLeft (100));
    fadeField.setBounds (recallRow.removeFromLeft (60));

    bottom.removeFromTop (8);
    statusLabel.setBounds (bottom.removeFromTop (22));
}
