/*
 * Edits the live template's key/scale plan through a local copy, current. Control handlers change
 * the copy through edit, and rowsCommitted rebuilds its list of changes from the rows; both end in
 * commit, which writes the copy to the template, records an undo action if it differs, and
 * schedules a refresh. refreshFromProcessor then reads the template back and fills the widgets
 * without notifications, so filling them starts no new edit. A timer compares template and copy,
 * which brings undo and outside changes into the panel. Row rebuilding waits while the user types,
 * unless the number of changes differs.
 */
#include "editor/structure/KeyScaleArrangementEditor.h"

#include "editor/ScaleChoices.h"
#include "model/ModelNames.h"
#include "engine/KeyScalePlanClock.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/NamedStates.h"
#include "processor/UndoHistory.h"
#include "ui/OrvoLookAndFeel.h"

#include <climits>
#include <cmath>

namespace
{
const char* const keyScaleTitle = "Key/Scale Arrangement";

const char* const oneChangeNote =
    "Template-wide: every part follows the same chord progression. The Measure 1, Beat 1 change always matches the "
    "song's starting Key/Scale and can't be moved or removed - edit its Key/Scale here, or use the \"+\" button to "
    "start a progression. \"Schedule\" above is OFF by default, so the header's own Key/Scale combo still controls "
    "the song live until you turn it on.";

const char* const progressionNote =
    "Template-wide: every part follows the same chord progression. \"Schedule\" above turns the whole progression on "
    "or off - while OFF, the header's own Key/Scale combo controls the song live and nothing below is applied, even "
    "though it's kept. Each change takes effect the instant playback reaches its Measure and Beat, and can be tagged "
    "with a Section just for your own reference. The Beat choices follow the template's current meter. \"Repeat a "
    "section\" and \"At the end\" are independent: Repeat limits how many times the inner section repeats before "
    "moving on; Loop ends at/1st ending ends at let a Chorus play once after the first pass and get skipped on the "
    "repeat; \"At the end\" decides what happens once the WHOLE progression, repeat included, is done. \"for "
    "(measures)\" sets exactly how long the last change plays first - leave it Auto to mirror the spacing before it "
    "instead.";

const char* const firstRowTip = "The chord progression always starts at Measure 1, Beat 1";

// Beats are doubles, so they are compared with a small tolerance instead of for equality.
bool samePosition (int measure, double beat, const GenerativeTemplate::KeyScaleChange& change)
{
    return change.measure == measure && std::abs (change.beat - beat) < 1.0e-6;
}

/** The id of the last change at a position, counted from firstId; 0 when none is there. */
int idOfChangeAt (const std::vector<GenerativeTemplate::KeyScaleChange>& changes, int measure, double beat, int firstId)
{
    // The loop runs to the end, so of two changes at the same position the later one wins. With
    // firstId 2, a match at index 3 gives ID 5. A result of 0 cannot be mistaken for a match,
    // because callers count from 1 or 2.
    int id = 0;
    for (size_t i = 0; i < changes.size(); ++i)
        if (changes[i].measure == measure && std::abs (changes[i].beat - beat) <= 1.0e-6)
            id = firstId + (int) i;
    return id;
}

/** Puts a loop marker (its measure and beat fields) on the change at a 0-based index, or back on
    0, its "not set" value, for an index that names no change. */
void markChangeOrNone (GenerativeTemplate::KeyScalePlan& s, int index, int GenerativeTemplate::KeyScalePlan::*measure,
                       double GenerativeTemplate::KeyScalePlan::*beat)
{
    // The pickers pass their selected ID minus 2, so their first item (ID 1) arrives as -1 and
    // resets the marker, as does an empty selection, which arrives as -2.
    const bool valid = juce::isPositiveAndBelow (index, s.keyScaleChanges.size());
    s.*measure = valid ? s.keyScaleChanges[(size_t) index].measure : 0;
    s.*beat = valid ? s.keyScaleChanges[(size_t) index].beat : 0.0;
}

void setTextIfDifferent (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

//==============================================================================
KeyScaleArrangementEditor::CommitField::CommitField()
{
    // Code that fills the field resets edited afterwards, so that a later loss of focus commits
    // only what the user typed.
    onTextChange = [this] { edited = true; };
    const auto commitIfEdited = [this]
    {
        if (edited && onCommit)
        {
            // Cleared before the callback, so that pressing Return and then leaving the field
            // commits once and not twice.
            edited = false;
            onCommit();
        }
    };
    onReturnKey = commitIfEdited;
    onFocusLost = commitIfEdited;
}

// The order is shared knowledge: the section boxes use the index plus 1 as item ID, and
// rowsCommitted turns an ID back into an entry the same way. The list holds 31 entries: four
// sections without a number, and three sections with numbers 1 to 9.
const std::vector<std::pair<GenerativeTemplate::SongSection, int>>& KeyScaleArrangementEditor::sectionEntries()
{
    static const auto entries = []
    {
        std::vector<std::pair<GenerativeTemplate::SongSection, int>> list { { GenerativeTemplate::NoSection, 0 },
                                                                            { GenerativeTemplate::Intro, 0 } };
        for (auto section : { GenerativeTemplate::Verse, GenerativeTemplate::Chorus, GenerativeTemplate::Bridge })
            for (int number = 1; number <= 9; ++number)
                list.emplace_back (section, number);
        list.emplace_back (GenerativeTemplate::Outro, 0);
        list.emplace_back (GenerativeTemplate::Coda, 0);
        return list;
    }();
    return entries;
}

// Shortens a change for the pickers. The beat is cut to a whole number, so a change at beat 2.5 is
// labelled "B2"; the label is for reading and the pickers find a change by its index.
juce::String KeyScaleArrangementEditor::entryLabel (const GenerativeTemplate::KeyScaleChange& change)
{
    // Mode and root are limited to their name tables, so a stored value out of range still gives a
    // label and does not read past the array.
    const int mode = juce::jlimit (0, numModes - 1, (int) change.mode);
    return "M" + juce::String (change.measure) + " B" + juce::String ((int) change.beat) + " - "
           + pitchClassNames[juce::jlimit (0, 11, change.root)] + " " + modeNames[mode];
}

juce::String KeyScaleArrangementEditor::durationText (double measures)
{
    auto text = juce::String (measures, 2);
    // "2.50" becomes "2.5", and "4.00" becomes "4." and then "4". The test for a point protects
    // the zeros of a whole number such as "10".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

//==============================================================================
KeyScaleArrangementEditor::KeyScaleArrangementEditor (LiveTemplateEdits& live, NamedStates& states, UndoHistory& undo, const GenerativeEngine& generativeEngine)
    : templateEdits (live), namedStates (states), undoHistory (undo), engine (generativeEngine)
{
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    addAndMakeVisible (title);

    const std::pair<juce::Label*, const char*> labels[] {
        { &endLabel, "At the end" }, { &durationLabel, "for (measures)" }, { &loopBackLabel, "Loop back to" },
        { &repeatLabel, "Repeat" }, { &loopEndsLabel, "Loop ends at" }, { &firstEndingLabel, "1st ending ends at" },
        { &measureHeader, "Measure" }, { &beatHeader, "Beat" }, { &keyHeader, "Key" }, { &scaleHeader, "Scale" },
        { &sectionHeader, "Section" },
    };
    for (auto [label, text] : labels)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (juce::Font (12.0f));
        label->setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
        addAndMakeVisible (*label);
    }
    footer.setFont (juce::Font (11.5f));
    footer.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0xd9));
    footer.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (footer);

    for (auto* toggle : { &scheduleSwitch, &repeatSwitch })
    {
        // The button flips its state before onClick runs, so the handlers below read the new state
        // and not the old one.
        toggle->setClickingTogglesState (true);
        toggle->setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentAmber);
        addAndMakeVisible (*toggle);
    }
    scheduleSwitch.setButtonText ("Off");
    scheduleSwitch.setTooltip ("Turns the whole chord progression on or off. While OFF, the header's own Key/Scale combo "
                               "controls the song live, exactly like a template with no chord progression at all - every "
                               "row below is kept, just not applied, so you can build or edit it without committing to it yet.");
    scheduleSwitch.onClick = [this]
    {
        const bool on = scheduleSwitch.getToggleState();
        setTextIfDifferent (scheduleSwitch, on ? "On" : "Off");
        edit ([on] (ScheduleSnapshot& s) { s.keyScaleScheduleEnabled = on; });
    };

    endBox.addItem ("Hold", 1);
    endBox.addItem ("Loop", 2);
    endBox.addItem ("End", 3);
    endBox.setTooltip ("Once the WHOLE chord progression is done (including any repeated section above, once it's run its "
                       "course): Hold stays on the last change forever.  Loop restarts the entire progression from its "
                       "very first entry, forever.  End stops the Generative Engine.");
    endBox.onChange = [this]
    {
        // The length field belongs to Loop and End alone. It is shown or hidden here at once,
        // ahead of the refresh that the edit schedules.
        const int id = endBox.getSelectedId();
        durationLabel.setVisible (id == 2 || id == 3);
        durationField.setVisible (id == 2 || id == 3);
        edit ([id] (ScheduleSnapshot& s)
        {
            s.keyScaleScheduleEnd = id == 2 ? GenerativeTemplate::ScheduleLoop
                                  : id == 3 ? GenerativeTemplate::ScheduleEnd
                                            : GenerativeTemplate::ScheduleHold;
        });
    };

    durationField.setJustification (juce::Justification::centred);
    durationField.setSelectAllWhenFocused (true);
    durationField.setTextToShowWhenEmpty ("Auto", OrvoLookAndFeel::textDim);
    durationField.setTooltip ("How many measures the last change plays before Loop wraps back to the first entry (or End "
                              "stops the Generative Engine). Until you type a number here, ORVO works it out itself - the "
                              "spacing before the last change - and shows that number. Type a number to set it yourself; "
                              "clear the box to go back to ORVO's own.");
    durationField.onCommit = [this]
    {
        // Empty text or text without a leading number reads as 0, and 0 or less is stored as 0.0,
        // the plan's value for a length that is worked out automatically.
        const double value = durationField.getText().getDoubleValue();
        edit ([value] (ScheduleSnapshot& s) { s.keyScaleOuterDurationMeasures = value > 0.0 ? value : 0.0; });
    };

    repeatSwitch.setButtonText ("Repeat a section: OFF");
    repeatSwitch.setTooltip ("Repeats a Verse/Bridge-shaped section of the chord progression before continuing on - "
                             "independent of \"At the end\" above, which decides what happens once everything (including "
                             "this repeat) is finished.");
    repeatSwitch.onClick = [this]
    {
        const bool on = repeatSwitch.getToggleState();
        setTextIfDifferent (repeatSwitch, juce::String ("Repeat a section: ") + (on ? "ON" : "OFF"));
        edit ([on] (ScheduleSnapshot& s) { s.keyScaleInnerLoopEnabled = on; });
    };

    loopBackBox.setTooltip ("Which change the chord progression jumps back to once it reaches the end. Changes before it "
                            "play once, as an intro; it through the end of the loop body repeat.");
    loopBackBox.onChange = [this]
    {
        // Item IDs are the change's index plus 1. An empty selection gives -1, which the range
        // check turns away, leaving the marker as it was.
        const int index = loopBackBox.getSelectedId() - 1;
        edit ([index] (ScheduleSnapshot& s)
        {
            if (juce::isPositiveAndBelow (index, s.keyScaleChanges.size()))
            {
                s.keyScaleLoopBackToMeasure = s.keyScaleChanges[(size_t) index].measure;
                s.keyScaleLoopBackToBeat = s.keyScaleChanges[(size_t) index].beat;
            }
        });
    };

    repeatBox.addItem ("Forever", 1);
    repeatBox.addItem ("1 time", 2);
    for (int times = 2; times <= 10; ++times)
        repeatBox.addItem (juce::String (times) + " times", times + 1);
    repeatBox.setTooltip ("How many times the loop body repeats before holding on its last change forever. \"Forever\" "
                          "never holds.");
    repeatBox.onChange = [this]
    {
        const int id = repeatBox.getSelectedId();
        // IDs run one ahead of the count: "Forever" is 1 and stores 0, "1 time" is 2 and stores 1,
        // "10 times" is 11 and stores 10.
        edit ([id] (ScheduleSnapshot& s) { s.keyScaleLoopRepeatCount = id < 2 ? 0 : id - 1; });
    };

    loopEndsBox.setTooltip ("Which change marks the end of the part that actually repeats - leave as \"Last change\" "
                            "unless some material after this point (like a Chorus) should play once and then be skipped "
                            "on the repeat.");
    loopEndsBox.onChange = [this]
    {
        // ID 1 is "Last change" and the change at index i has ID i + 2, so the first item becomes
        // -1 and clears the marker.
        const int index = loopEndsBox.getSelectedId() - 2;
        edit ([index] (ScheduleSnapshot& s)
        { markChangeOrNone (s, index, &ScheduleSnapshot::keyScaleLoopBodyEndMeasure, &ScheduleSnapshot::keyScaleLoopBodyEndBeat); });
    };

    firstEndingBox.setTooltip ("How far the very first time through continues before the repeat begins - no matter how "
                               "many times \"Repeat\" repeats, this is always just ONE pass. The material between \"Loop "
                               "ends at\" and here plays once (a musical \"1st ending\"), then is skipped on every repeat. "
                               "Leave as \"Same as Loop ends at\" if there's no such one-time material.");
    firstEndingBox.onChange = [this]
    {
        const int index = firstEndingBox.getSelectedId() - 2;
        edit ([index] (ScheduleSnapshot& s)
        {
            markChangeOrNone (s, index, &ScheduleSnapshot::keyScaleLoopFirstPassEndMeasure,
                              &ScheduleSnapshot::keyScaleLoopFirstPassEndBeat);
        });
    };

    // The list is left empty only until the scheduled refresh, which finds no starting change and
    // puts one back with the template's own key and mode.
    clearAllButton.onClick = [this] { edit ([] (ScheduleSnapshot& s) { s.keyScaleChanges.clear(); }); };

    for (juce::Component* c : { (juce::Component*) &endBox, (juce::Component*) &durationField, (juce::Component*) &loopBackBox,
                                (juce::Component*) &repeatBox, (juce::Component*) &loopEndsBox,
                                (juce::Component*) &firstEndingBox, (juce::Component*) &clearAllButton })
        addAndMakeVisible (*c);

    // The false leaves ownership with this panel: rowsContainer is a member, so the viewport must
    // not delete it.
    viewport.setViewedComponent (&rowsContainer, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    refreshTitle();
    // Fills the widgets and builds the rows before setSize, whose call to resized then lays out
    // rows that already exist.
    refreshFromProcessor();
    setSize (600, 640);
    // Four checks a second pick up undo, redo and edits made outside the panel.
    startTimer (250);
}

KeyScaleArrangementEditor::~KeyScaleArrangementEditor()
{
    // No tick should start a refresh while the members are being taken down.
    stopTimer();
    // A field losing the focus while it goes must not commit into a panel half taken down.
    durationField.onCommit = nullptr;
    for (auto& row : rows)
        row->measureField.onCommit = nullptr;
}

void KeyScaleArrangementEditor::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);
}

void KeyScaleArrangementEditor::resized()
{
    // The margin is 14 on both sides, so 14 + w is the right edge that the last boxes stretch to.
    // At a width of 600, w is 572 and the repeat box gets 586 - 376 = 210.
    const int w = getWidth() - 28;
    title.setBounds (14, 12, w, 24);
    scheduleSwitch.setBounds (14, 42, w, 24);

    endLabel.setBounds (14, 72, 90, 26);
    endBox.setBounds (104, 72, 150, 26);
    durationLabel.setBounds (264, 72, 94, 26);
    durationField.setBounds (358, 72, 52, 26);
    repeatSwitch.setBounds (14, 102, w, 24);

    loopBackLabel.setBounds (14, 130, 76, 26);
    loopBackBox.setBounds (90, 130, 230, 26);
    repeatLabel.setBounds (328, 130, 48, 26);
    repeatBox.setBounds (376, 130, 14 + w - 376, 26);

    loopEndsLabel.setBounds (14, 160, 104, 26);
    loopEndsBox.setBounds (118, 160, 190, 26);
    firstEndingLabel.setBounds (316, 160, 100, 26);
    firstEndingBox.setBounds (416, 160, 14 + w - 416, 26);

    // Headings start beyond the insert buttons. Their widths and the gap of 4 repeat those in
    // layoutRows, so a column changed in one place must be changed in the other too.
    int x = 14 + 32;
    for (auto [header, width] : { std::pair<juce::Label*, int> { &measureHeader, 56 }, { &beatHeader, 48 }, { &keyHeader, 60 },
                                  { &scaleHeader, 160 }, { &sectionHeader, 110 } })
    {
        header->setBounds (x, 194, width, 18);
        x += width + 4;
    }

    // The note is as tall as the longer of its two texts needs, so that switching between them
    // never moves the rows; the rows' list gives up the height.
    const int bottom = getHeight() - 12;
    clearAllButton.setBounds (14, bottom - 28, 90, 28);
    const int footerHeight = juce::jmax (58, footer.heightForWidth (w, oneChangeNote), footer.heightForWidth (w, progressionNote));
    footer.setBounds (14, bottom - 28 - 6 - footerHeight, w, footerHeight);
    // The list takes what is left between the headings and the note. At a height of 640 with a
    // note of 58, the note starts at 536 and the list is 536 - 6 - 212 = 318 high.
    viewport.setBounds (14, 212, w, footer.getY() - 6 - 212);
    layoutRows();
}

//==============================================================================
void KeyScaleArrangementEditor::refreshTitle()
{
    bool hasStates = false;
    templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t) { hasStates = ! t.states.empty(); });

    juce::String text (keyScaleTitle);
    // The state is named only for a template that has states; a blank current name is shown as
    // "-".
    if (hasStates)
    {
        const auto state = namedStates.getCurrentTemplateStateName();
        text << " - State: " << (state.isEmpty() ? juce::String ("-") : state);
    }
    if (title.getText() != text)
        title.setText (text, juce::dontSendNotification);
}

// Tells the refresh code whether a rebuild would take a field away from under the user. Passing
// true also counts focus held by a child of the field.
bool KeyScaleArrangementEditor::typingInAField() const
{
    if (durationField.hasKeyboardFocus (true))
        return true;
    for (const auto& row : rows)
        if (row->measureField.hasKeyboardFocus (true))
            return true;
    return false;
}

void KeyScaleArrangementEditor::refreshFromProcessor()
{
    int key = 0;
    GenerativeTemplate::Mode mode = GenerativeTemplate::Major;
    double beatsPerMeasure = 4.0;
    templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        // The plan, meter and key are copied in one reading, so they belong together; the rest of
        // the refresh works on these copies.
        current = t.keyScalePlan;
        meterNumerator = t.meterNumerator;
        meterDenominator = t.meterDenominator;
        key = t.key;
        mode = t.mode;
        beatsPerMeasure = engine.beatsPerMeasure();
    });
    // The plan's cycle on the engine's clock, from the copy.
    const double cycle = current.keyScaleChanges.empty() ? 0.0 : KeyScalePlanClock::cycleLength (current, beatsPerMeasure);

    auto& changes = current.keyScaleChanges;
    // The first row is shown as Measure 1, Beat 1 and is locked there, so a plan that is empty or
    // starts elsewhere is completed before anything is shown.
    if (changes.empty() || changes.front().measure != 1 || std::abs (changes.front().beat - 1.0) > 1.0e-6)
    {
        // The plan always starts with the song's own key; writing it changes nothing the user
        // hears, so it is no undo step.
        GenerativeTemplate::KeyScaleChange start;
        start.root = key;
        start.mode = mode;
        changes.insert (changes.begin(), start);
        // Writes directly instead of through commit, which would record an undo action. The
        // widgets are left to the refresh this call schedules, which reads the completed plan.
        applyToProcessor();
        return;
    }

    const int n = (int) changes.size();
    // Silent like the other setters here: a notification would run the handlers and write the plan
    // again on each refresh.
    scheduleSwitch.setToggleState (current.keyScaleScheduleEnabled, juce::dontSendNotification);
    setTextIfDifferent (scheduleSwitch, current.keyScaleScheduleEnabled ? "On" : "Off");

    const auto end = current.keyScaleScheduleEnd;
    endBox.setSelectedId (end == GenerativeTemplate::ScheduleLoop ? 2 : end == GenerativeTemplate::ScheduleEnd ? 3 : 1,
                          juce::dontSendNotification);
    durationLabel.setVisible (end != GenerativeTemplate::ScheduleHold);
    durationField.setVisible (end != GenerativeTemplate::ScheduleHold);

    // A number the user is still typing must not be overwritten.
    if (! durationField.hasKeyboardFocus (true))
    {
        double value = current.keyScaleOuterDurationMeasures;
        // Without a length of its own, the plan's automatic length is worked out for display only;
        // the stored value stays as it is. Written with a negation, the test also catches a value
        // that is not a number.
        if (! (value > 0.0))
        {
            const auto& last = changes.back();
            // Quarter notes in a measure: 4/4 gives 4 and 6/8 gives 6 * 4 / 8 = 3. The lower
            // limits keep both divisions away from zero.
            const double q = juce::jmax ((double) meterNumerator * 4.0 / (double) juce::jmax (meterDenominator, 1), 0.01);
            // Position in measures counted from 0. In 4/4, measure 5, beat 3 lies at 4 + 2 / 4 =
            // 4.5, so a cycle of 8 measures leaves 3.5 for the last change.
            const double lastPosition = (juce::jmax (last.measure, 1) - 1) + (juce::jmax (last.beat, 1.0) - 1.0) / q;
            value = cycle - lastPosition;
        }
        // A length that is not positive leaves the field blank, which brings up "Auto". The dim
        // colour marks a number that was worked out and not typed.
        durationField.setText (value > 0.0 ? durationText (value) : juce::String(), juce::dontSendNotification);
        durationField.applyColourToAllText (current.keyScaleOuterDurationMeasures > 0.0 ? OrvoLookAndFeel::textLight
                                                                                        : OrvoLookAndFeel::textDim);
        // Without this, passing through the field could commit the displayed number and turn an
        // automatic length into a fixed one.
        durationField.edited = false;
    }

    repeatSwitch.setToggleState (current.keyScaleInnerLoopEnabled, juce::dontSendNotification);
    repeatSwitch.setEnabled (n >= 2);
    setTextIfDifferent (repeatSwitch, juce::String ("Repeat a section: ") + (current.keyScaleInnerLoopEnabled ? "ON" : "OFF")
                                          + (n < 2 ? " (needs 2+ changes)" : ""));

    // The loop controls need the switch on and at least two changes. Hiding them does not alter
    // the stored markers.
    const bool loopRows = n >= 2 && current.keyScaleInnerLoopEnabled;
    for (juce::Component* c : { (juce::Component*) &loopBackLabel, (juce::Component*) &loopBackBox,
                                (juce::Component*) &repeatLabel, (juce::Component*) &repeatBox,
                                (juce::Component*) &loopEndsLabel, (juce::Component*) &loopEndsBox,
                                (juce::Component*) &firstEndingLabel, (juce::Component*) &firstEndingBox })
        c->setVisible (loopRows);

    repeatBox.setSelectedId (current.keyScaleLoopRepeatCount + 1, juce::dontSendNotification);

    loopBackBox.clear (juce::dontSendNotification);
    for (int i = 0; i < n; ++i)
        loopBackBox.addItem (entryLabel (changes[(size_t) i]), i + 1);
    const int backId = idOfChangeAt (changes, current.keyScaleLoopBackToMeasure, current.keyScaleLoopBackToBeat, 1);
    // A marker that matches no change shows the first one; the selection is silent, so the stored
    // marker is not rewritten.
    loopBackBox.setSelectedId (backId > 0 ? backId : 1, juce::dontSendNotification);

    rebuildEntryPickerCombo (loopEndsBox, "Last change", current.keyScaleLoopBodyEndMeasure, current.keyScaleLoopBodyEndBeat);
    rebuildEntryPickerCombo (firstEndingBox, "Same as Loop ends at", current.keyScaleLoopFirstPassEndMeasure,
                             current.keyScaleLoopFirstPassEndBeat);

    footer.setText (n == 1 ? oneChangeNote : progressionNote, juce::dontSendNotification);

    // Rebuilding destroys the measure fields, so it is put off while the user types. A different
    // number of changes forces it, because the rows and the indices their buttons hold would no
    // longer fit the list.
    if (! typingInAField() || (int) rows.size() != n)
        rebuildRows();
    else
        rowsRefreshPending = true;
}

void KeyScaleArrangementEditor::rebuildEntryPickerCombo (juce::ComboBox& combo, const juce::String& firstItem, int measure, double beat)
{
    combo.clear (juce::dontSendNotification);
    combo.addItem (firstItem, 1);
    for (size_t i = 0; i < current.keyScaleChanges.size(); ++i)
        combo.addItem (entryLabel (current.keyScaleChanges[i]), (int) i + 2);

    // Measure 0 is the "not set" value, so it is not looked up and the first item is selected. A
    // marker whose change cannot be found falls back to that item as well.
    const int id = measure > 0 ? idOfChangeAt (current.keyScaleChanges, measure, beat, 2) : 0;
    combo.setSelectedId (id > 0 ? id : 1, juce::dontSendNotification);
}

// Builds one row for each change in current. Handlers are attached after the widgets are filled,
// and the values shown are remembered so that rowsCommitted can tell what the user altered.
void KeyScaleArrangementEditor::rebuildRows()
{
    rowsRefreshPending = false;
    // A field that is destroyed while focused could still commit, and rowsCommitted would then
    // read a list of rows that is being emptied.
    for (auto& row : rows)
        row->measureField.onCommit = nullptr;
    rows.clear();
    rowsContainer.removeAllChildren();

    // The beat choices are whole quarter notes: 4/4 offers 4, 6/8 offers 3, and 7/8 offers floor
    // (3.5) = 3. A very short measure still offers beat 1.
    const int beatsPerMeasure = juce::jmax (1, (int) std::floor (4.0 / juce::jmax (meterDenominator, 1) * meterNumerator));

    for (size_t i = 0; i < current.keyScaleChanges.size(); ++i)
    {
        const auto& change = current.keyScaleChanges[i];
        auto row = std::make_unique<ChangeRow>();
        const bool first = i == 0;

        row->insertButton.setTooltip ("Insert a new change after this one");
        row->measureField.setText (juce::String (change.measure), juce::dontSendNotification);
        row->measureField.setJustification (juce::Justification::centred);
        row->measureField.setSelectAllWhenFocused (true);
        row->measureField.edited = false;

        for (int b = 1; b <= beatsPerMeasure; ++b)
            row->beatBox.addItem (juce::String (b), b);
        // Rounded and limited to the choices on offer, since an ID without an item would leave the
        // box blank. A beat of 2.4 shows as 2, while the stored 2.4 stays in built.
        const int beat = juce::jlimit (1, beatsPerMeasure, (int) std::round (change.beat));
        row->beatBox.setSelectedId (beat, juce::dontSendNotification);

        for (int k = 0; k < numPitchClasses; ++k)
            row->keyBox.addItem (pitchClassNames[k], k + 1);
        row->keyBox.setSelectedId (change.root + 1, juce::dontSendNotification);

        addScaleChoices (row->scaleBox);
        row->scaleBox.setSelectedId ((int) change.mode + 1, juce::dontSendNotification);

        const auto& entries = sectionEntries();
        for (size_t k = 0; k < entries.size(); ++k)
        {
            const auto [section, number] = entries[k];
            juce::String label = section == GenerativeTemplate::NoSection ? juce::String ("-") : juce::String (songSectionNames[section]);
            if (number > 0)
                label << " " << number;
            row->sectionBox.addItem (label, (int) k + 1);
        }
        // Starts at the "-" item, which remains selected when the stored section and number are
        // not in the list.
        int sectionId = 1;
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].first == change.section && entries[k].second == change.sectionNumber)
                sectionId = (int) k + 1;
        row->sectionBox.setSelectedId (sectionId, juce::dontSendNotification);

        // Keeps the stored change beside what the widgets show for it. The shown values are read
        // from the widgets themselves, so the later comparison sees exactly the same text and IDs.
        row->built = change;
        row->builtMeasureText = row->measureField.getText();
        row->builtBeatId = row->beatBox.getSelectedId();
        row->builtKeyId = row->keyBox.getSelectedId();
        row->builtScaleId = row->scaleBox.getSelectedId();
        row->builtSectionId = row->sectionBox.getSelectedId();

        row->removeButton.setTooltip ("Remove this change");
        // Moving or removing the first change would make the next refresh insert another start in
        // front, so those controls are disabled. Key, scale and section stay open.
        if (first)
        {
            row->measureField.setEnabled (false);
            row->measureField.setTooltip (firstRowTip);
            row->beatBox.setEnabled (false);
            row->beatBox.setTooltip (firstRowTip);
            row->removeButton.setEnabled (false);
            row->removeButton.setTooltip ("The starting change can't be removed - edit its Key/Scale instead");
        }

        row->measureField.onCommit = [this] { rowsCommitted(); };
        for (auto* box : { &row->beatBox, &row->keyBox, &row->scaleBox, &row->sectionBox })
            box->onChange = [this] { rowsCommitted(); };
        // The index is fixed when the row is built and is valid until the list changes; the
        // rebuild that follows gives each button a new one.
        row->insertButton.onClick = [this, i] { insertAfter (i); };
        row->removeButton.onClick = [this, i] { removeChange (i); };

        for (juce::Component* c : { (juce::Component*) &row->insertButton, (juce::Component*) &row->measureField,
                                    (juce::Component*) &row->beatBox, (juce::Component*) &row->keyBox,
                                    (juce::Component*) &row->scaleBox, (juce::Component*) &row->sectionBox,
                                    (juce::Component*) &row->removeButton })
            rowsContainer.addAndMakeVisible (*c);
        rows.push_back (std::move (row));
    }
    layoutRows();
}

void KeyScaleArrangementEditor::layoutRows()
{
    // Keeps the container's position, so a rebuild does not throw away the scroll offset. The
    // width leaves room for the scroll bar, and a row takes 28: a widget of 26 and a gap of 2.
    rowsContainer.setBounds (rowsContainer.getX(), rowsContainer.getY(), viewport.getMaximumVisibleWidth(),
                             juce::jmax (1, (int) rows.size()) * 28);
    const int right = rowsContainer.getWidth() - 2;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = *rows[i];
        const int y = 1 + 28 * (int) i;
        int x = 2;
        for (auto [component, width] : { std::pair<juce::Component*, int> { &row.insertButton, 24 }, { &row.measureField, 56 },
                                         { &row.beatBox, 48 }, { &row.keyBox, 60 }, { &row.scaleBox, 160 },
                                         { &row.sectionBox, 110 }, { &row.removeButton, 24 } })
        {
            // In full the columns end at 508. In a narrower container a widget is cut at the right
            // edge, and one that starts beyond it gets width 0 and not a negative one.
            const int w = juce::jmax (0, juce::jmin (width, right - x));
            component->setBounds (x, y, w, 26);
            x += w + 4;
        }
    }
}

//==============================================================================
void KeyScaleArrangementEditor::edit (const std::function<void (ScheduleSnapshot&)>& change)
{
    // The copy must be taken before the change runs: it is both the undo state and what commit
    // compares the result with.
    const auto before = current;
    change (current);
    commit (before);
}

void KeyScaleArrangementEditor::insertAfter (size_t i)
{
    // Guards against a button whose index no longer fits a list that has become shorter.
    if (i >= current.keyScaleChanges.size())
        return;

    edit ([i] (ScheduleSnapshot& s)
    {
        auto& changes = s.keyScaleChanges;
        // A reference into the vector, which the insertion at the end may invalidate. All that is
        // needed from it is therefore copied into added first.
        const auto& after = changes[i];
        GenerativeTemplate::KeyScaleChange added;
        added.measure = after.measure + 1;
        // The new change goes one measure on unless the next change is already there or earlier.
        // After measure 3 with the next at 8 it gets 4; with the next at 4 it stays in measure 3.
        if (i + 1 < changes.size() && changes[i + 1].measure <= after.measure + 1)
            added.measure = after.measure;
        added.beat = 1.0;
        // Root and mode are inherited, so the insertion itself brings no new key until the user
        // picks one.
        added.root = after.root;
        added.mode = after.mode;
        changes.insert (changes.begin() + (std::ptrdiff_t) i + 1, added);
    });
}

void KeyScaleArrangementEditor::removeChange (size_t i)
{
    if (i >= current.keyScaleChanges.size())
        return;

    edit ([i] (ScheduleSnapshot& s)
    {
        auto& changes = s.keyScaleChanges;
        // A copy, because erase destroys the element and its position is still needed for the
        // marker checks.
        const auto removed = changes[i];
        changes.erase (changes.begin() + (std::ptrdiff_t) i);

        // A marker that pointed at the removed change falls back to its default.
        if (samePosition (s.keyScaleLoopBackToMeasure, s.keyScaleLoopBackToBeat, removed) && ! changes.empty())
        {
            // Loop back needs a change to jump to, so it moves to the first one left. The two end
            // markers have a "not set" value and return to that instead.
            s.keyScaleLoopBackToMeasure = changes.front().measure;
            s.keyScaleLoopBackToBeat = changes.front().beat;
        }
        if (samePosition (s.keyScaleLoopBodyEndMeasure, s.keyScaleLoopBodyEndBeat, removed))
        {
            s.keyScaleLoopBodyEndMeasure = 0;
            s.keyScaleLoopBodyEndBeat = 0.0;
        }
        if (samePosition (s.keyScaleLoopFirstPassEndMeasure, s.keyScaleLoopFirstPassEndBeat, removed))
        {
            s.keyScaleLoopFirstPassEndMeasure = 0;
            s.keyScaleLoopFirstPassEndBeat = 0.0;
        }
    });
}

// Rebuilds the whole list from the rows, in the order shown, whichever widget triggered it. The
// changes are not sorted by measure here.
void KeyScaleArrangementEditor::rowsCommitted()
{
    const auto before = current;
    // Only the list of changes is emptied; the switches, markers and length in current are carried
    // through to the commit.
    current.keyScaleChanges.clear();
    const auto& entries = sectionEntries();

    // A widget is read back only when the user changed it. One left alone gives the stored value
    // back, since what it shows may stand for a value it cannot show: a beat between two choices,
    // a section the box does not list. Reading those as shown would rewrite what nobody touched.
    for (const auto& row : rows)
    {
        auto change = row->built;
        if (row->measureField.getText() != row->builtMeasureText)
        {
            // Read as 64 bits and limited before the cast, so typing 5000000000 gives the largest
            // int instead of a wrapped number.
            const auto typed = juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, row->measureField.getText().getLargeIntValue());
            // Blank text, letters, 0 and negative numbers end up as measure 1, the lowest there
            // is.
            change.measure = typed < 2 ? 1 : (int) typed;
        }
        if (row->beatBox.getSelectedId() != row->builtBeatId)
            change.beat = juce::jmax (1.0, (double) row->beatBox.getSelectedId());
        if (row->keyBox.getSelectedId() != row->builtKeyId)
            change.root = juce::jlimit (0, 11, row->keyBox.getSelectedId() - 1);
        if (row->scaleBox.getSelectedId() != row->builtScaleId)
            change.mode = (GenerativeTemplate::Mode) juce::jlimit (0, numModes - 1, row->scaleBox.getSelectedId() - 1);
        if (row->sectionBox.getSelectedId() != row->builtSectionId)
        {
            // The ID is limited before 1 is taken off, so an empty selection (ID 0) gives entry 0,
            // "no section", and not an index below the array.
            const auto& entry = entries[(size_t) juce::jlimit (1, (int) entries.size(), row->sectionBox.getSelectedId()) - 1];
            change.section = entry.first;
            change.sectionNumber = entry.second;
        }
        current.keyScaleChanges.push_back (change);
    }
    commit (before);
}

void KeyScaleArrangementEditor::commit (const ScheduleSnapshot& before)
{
    const auto after = current;
    // Applied even when nothing changed, since the refresh it schedules puts a field back to the
    // stored form. A measure 1 overtyped with "0", for instance, reads 1 again.
    applyToProcessor();
    if (after == before)
        return;

    // The actions hold a pointer to the edits object and not to this panel, because the undo
    // history can outlast the panel. They rely on that object living as long as the history can
    // call them.
    auto* live = &templateEdits;
    undoHistory.pushCustomAction (keyScaleTitle,
                                  [live, before] { live->setKeyScaleChanges (before); },
                                  [live, after] { live->setKeyScaleChanges (after); });
}

// Writes the copy to the template and schedules the read-back, so the panel ends up showing what
// the template holds.
void KeyScaleArrangementEditor::applyToProcessor()
{
    templateEdits.setKeyScaleChanges (current);
    scheduleRefresh();
}

// The refresh can destroy the very row whose callback is running, so it must wait until that
// callback has returned. The safe pointer covers a panel closed before the message arrives.
void KeyScaleArrangementEditor::scheduleRefresh()
{
    juce::Component::SafePointer<KeyScaleArrangementEditor> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->refreshFromProcessor();
    });
}

void KeyScaleArrangementEditor::timerCallback()
{
    refreshTitle();

    GenerativeTemplate::KeyScalePlan live;
    int numerator = 4, denominator = 4;
    templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        live = t.keyScalePlan;
        numerator = t.meterNumerator;
        denominator = t.meterDenominator;
    });

    // The meter is compared as well, because the beat choices and the automatic length depend on
    // it. A pending row rebuild counts as a difference even when the plans match.
    if (live == current && numerator == meterNumerator && denominator == meterDenominator && ! rowsRefreshPending)
        return;
    // Nothing is lost by skipping a tick while the user types: the difference or the pending mark
    // is still there at the next one.
    if (! typingInAField())
        refreshFromProcessor();
}
