/*
 * Edits one part's automation lane through settings, a graph and a table of typed points. A
 * control changes a copy of the working lane and passes it to apply, which normalises it, stores
 * it in the processor and posts a refresh that reads the stored lane back into the controls.
 * Choosing Off or clearing the points asks a question first. The timer compares the stored lane
 * with the working one to pick up changes made elsewhere, but waits while a point is dragged or a
 * field has the focus. Row texts depend on the bar offset kept when the rows were built.
 */
#include "editor/structure/AutomationLaneEditor.h"

#include "editor/EditorPrompts.h"
#include "editor/structure/AutomationTargetInfo.h"
#include "processor/AutomationRecording.h"
#include "processor/ProcessorTransport.h"
#include "ui/OrvoLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Item ids start at 1 because a JUCE combo box uses 0 for "nothing selected".
enum ModeId { offId = 1, loopId, timelineId };
enum EndId { glideBackId = 1, snapBackId };

// In bars. A typed length is held between these two, and a timeline turned into a loop gets at
// least the shorter one.
constexpr float shortestLoop = 0.25f;
constexpr float longestLoop = 64.0f;
constexpr int rowPitch = 26;

int modeIdOf (AutomationLane::Mode mode)
{
    return mode == AutomationLane::Loop ? loopId : mode == AutomationLane::Timeline ? timelineId : offId;
}

void styleSmallLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
}

// Fills a field from code: no change message is sent, and the edited flag is cleared, so a later
// loss of focus does not commit text the user never typed.
void setFieldText (AutomationLaneEditor::CommitField& field, const juce::String& text)
{
    field.setText (text, false);
    field.edited = false;
}

// The entry measure matters to the Timeline text alone, which names the bar where the part comes
// in.
juce::String hintFor (const AutomationLane& lane, int enterMeasure)
{
    if (lane.mode == AutomationLane::Loop)
        return juce::String ("Loop: the shape plays over the length above, then ")
               + (lane.snap ? "snaps back to its start at once and plays again" : "glides straight back to its start over the same length")
               + ", and repeats on the bar. Drag the dots (Shift = fine), click the graph to add one, right-click a dot to "
                 "remove it. Record it with the red A in the header.";

    if (lane.mode == AutomationLane::Timeline)
        return "Timeline: the level moves in a straight line between points, holds the first level before the first and "
               "the last after the last. Bar 8.5 is halfway through bar 8. The first point sits where this part enters (bar "
               + juce::String (enterMeasure)
               + " now) and the bars follow the part when you move it. Drag the dots (Shift = fine), click the graph to add "
                 "one, right-click a dot to remove it. Recording with the red A stamps your moves at the bars where you made them.";

    return "Choose Loop or Timeline to automate this control. While a lane plays it replaces the knob; turn the knob "
           "yourself and it is yours until the next Play.";
}

// Compares the floats exactly on purpose: the smallest difference means the lane was changed
// elsewhere and the panel has to catch up.
bool sameLane (const AutomationLane& a, const AutomationLane& b)
{
    if (a.mode != b.mode || a.length != b.length || a.chance != b.chance || a.snap != b.snap || a.points.size() != b.points.size())
        return false;

    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].position != b.points[i].position || a.points[i].value != b.points[i].value)
            return false;

    return true;
}
} // namespace

//==============================================================================
AutomationLaneEditor::CommitField::CommitField()
{
    onTextChange = [this] { edited = true; };
    onReturnKey = [this] { commitIfEdited(); };
    onFocusLost = [this] { commitIfEdited(); };
}

AutomationLaneEditor::CommitField::~CommitField()
{
    // Losing the focus while going away must not commit into a panel that is going away too.
    onFocusLost = nullptr;
    onCommit = nullptr;
}

void AutomationLaneEditor::CommitField::commitIfEdited()
{
    // The flag goes down before the callback runs, so Return followed by the loss of focus commits
    // once, and a commit that itself moves the focus does not start a second one.
    if (edited && onCommit != nullptr)
    {
        edited = false;
        onCommit();
    }
}

//==============================================================================
AutomationLaneEditor::AutomationLaneEditor (Topics laneTopics, int part, AutomationTarget t, EditorPrompts& editorPrompts)
    : topics (std::move (laneTopics)), prompts (editorPrompts), partIndex (part), target (t)
{
    lane = storedLane();

    title.setText ("Part " + juce::String (partIndex + 1) + "  -  " + AutomationTargetInfo::of (target).name + " automation",
                   juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);

    modeBox.addItem ("Off", offId);
    modeBox.addItem ("Loop", loopId);
    modeBox.addItem ("Timeline", timelineId);
    modeBox.setTooltip ("Off: the knob is its own.  Loop: a sweep that repeats and glides back.  Timeline: points at chosen bars.");
    modeBox.onChange = [this] { modeChosen(); };

    endBox.addItem ("Glide back", glideBackId);
    endBox.addItem ("Snap back", snapBackId);
    endBox.setTooltip ("Glide back: the level glides back to the start over the same length (a smooth sweep).  "
                       "Snap back: it jumps to the start at once and plays the shape again (a dip, then a snap back).");
    endBox.onChange = [this] { endChosen(); };

    styleSmallLabel (modeLabel, "Mode");
    styleSmallLabel (lengthLabel, "Loop length (bars)");
    styleSmallLabel (endLabel, "At the end");
    styleSmallLabel (chanceLabel, "Plays (% of cycles)");
    styleSmallLabel (positionHeader, {});
    styleSmallLabel (levelHeader, "Level (" + juce::String (AutomationTargetInfo::of (target).unit) + ")");

    for (auto* field : { &lengthField, &chanceField })
    {
        field->setJustification (juce::Justification::centredLeft);
        field->setSelectAllWhenFocused (true);
    }
    lengthField.setTooltip ("0.25 to 64 bars. Changing it stretches the shape to fit.");
    chanceField.setTooltip ("How often each pass of the loop plays. 100 = every time.");
    lengthField.onCommit = [this] { lengthCommitted(); };
    chanceField.onCommit = [this] { chanceCommitted(); };

    // The false keeps ownership here: the container is a member, and a viewport that owned it
    // would delete it.
    rowsViewport.setViewedComponent (&rowsContainer, false);
    rowsViewport.setScrollBarsShown (true, false);
    addPointButton.onClick = [this] { addPoint(); };
    clearPointsButton.onClick = [this] { clearPoints(); };

    hint.setFont (juce::Font (11.5f));
    hint.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0xd9));
    hint.setJustificationType (juce::Justification::topLeft);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &modeLabel, &modeBox, &lengthLabel, &lengthField, &endLabel,
                                                             &endBox, &chanceLabel, &chanceField, &graph, &positionHeader,
                                                             &levelHeader, &rowsViewport, &addPointButton, &clearPointsButton, &hint })
        addAndMakeVisible (c);

    // Fills the controls and builds the rows while the panel still has no size; setSize then calls
    // resized, which lays those rows out at their real width.
    refreshFromLane();
    setSize (400, 572);
    startTimer (50);
}

AutomationLaneEditor::~AutomationLaneEditor()
{
    stopTimer();

    // The fields may lose the focus on their way out; nothing they commit then may reach the panel.
    for (auto& row : rows)
        row->position.onCommit = row->level.onCommit = nullptr;
    lengthField.onCommit = chanceField.onCommit = nullptr;
}

void AutomationLaneEditor::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);
}

void AutomationLaneEditor::resized()
{
    auto area = getLocalBounds().reduced (14, 12);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);

    // Cuts one setting row off the top of the shared area, so the calls below must run in the
    // order shown on screen. The loop settings keep their space even while they are hidden, so the
    // graph does not jump when the mode changes.
    auto settingRow = [&area] (juce::Label& label, juce::Component& control, int maxWidth, int gapAfter)
    {
        auto row = area.removeFromTop (26);
        label.setBounds (row.removeFromLeft (110));
        control.setBounds (row.removeFromLeft (maxWidth));
        area.removeFromTop (gapAfter);
    };
    settingRow (modeLabel, modeBox, 150, 6);
    settingRow (lengthLabel, lengthField, 80, 4);
    settingRow (endLabel, endBox, 150, 4);
    settingRow (chanceLabel, chanceField, 80, 8);

    graph.setBounds (area.removeFromTop (130));
    area.removeFromTop (8);

    auto headers = area.removeFromTop (18);
    positionHeader.setBounds (headers.getX() + 4, headers.getY(), 98, headers.getHeight());
    // Lines up with the row columns set in layoutRows: the fields start at 2 and at 100 (2 + 90 +
    // 8), and the headers sit 2 pixels further in, at 4 and 102.
    levelHeader.setBounds (headers.getX() + 102, headers.getY(), juce::jmin (150, juce::jmax (0, headers.getWidth() - 102)), headers.getHeight());

    // The lower parts are cut from the bottom so that the rows get whatever is left. At the
    // default height of 572 that is 120 pixels, a little over four rows of 26; more points scroll.
    auto buttons = area.removeFromBottom (28);
    addPointButton.setBounds (buttons.removeFromLeft (120));
    buttons.removeFromLeft (8);
    clearPointsButton.setBounds (buttons.removeFromLeft (120));
    area.removeFromBottom (6);
    hint.setBounds (area.removeFromBottom (76));
    area.removeFromBottom (6);
    rowsViewport.setBounds (area);

    layoutRows();
}

//==============================================================================
AutomationLane AutomationLaneEditor::storedLane() const
{
    return topics.lanes.automation.readPartLane (partIndex, target).lane;
}

int AutomationLaneEditor::enterMeasure() const
{
    return topics.lanes.automation.readPartLane (partIndex, target).enterMeasure;
}

float AutomationLaneEditor::timelineEntryOffset() const
{
    // A part entering at bar 5 gives 4, so its stored position 1 shows as bar 5. An entry of 1 or
    // less gives 0.
    const int enter = enterMeasure();
    return enter >= 2 ? (float) (enter - 1) : 0.0f;
}

bool AutomationLaneEditor::anyFieldHasFocus() const
{
    // The true also counts a focused child inside the field.
    if (lengthField.hasKeyboardFocus (true) || chanceField.hasKeyboardFocus (true))
        return true;

    return std::any_of (rows.begin(), rows.end(), [] (const std::unique_ptr<PointRow>& row)
                        { return row->position.hasKeyboardFocus (true) || row->level.hasKeyboardFocus (true); });
}

void AutomationLaneEditor::refreshFromLane()
{
    // Replaces the working copy with what the processor holds, so an edit that has not gone
    // through apply is lost here.
    lane = storedLane();
    const bool isLoop = lane.mode == AutomationLane::Loop;
    const bool isOn = lane.mode != AutomationLane::Off;

    // Sent without notification, like the end box below; otherwise showing the stored lane would
    // run the change handlers as if the user had chosen something.
    modeBox.setSelectedId (modeIdOf (lane.mode), juce::dontSendNotification);

    // Typing in progress is left alone: the text is replaced when the field does not have the
    // focus.
    if (! lengthField.hasKeyboardFocus (true))
        lengthField.setText (juce::String (lane.length, 2), false);
    if (! chanceField.hasKeyboardFocus (true))
        chanceField.setText (juce::String (juce::roundToInt (lane.chance * 100.0f)), false);

    endBox.setSelectedId (lane.snap ? snapBackId : glideBackId, juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &endLabel, &endBox, &lengthLabel, &lengthField, &chanceLabel, &chanceField })
        c->setVisible (isLoop);
    lengthField.edited = chanceField.edited = false;

    positionHeader.setText (isLoop ? "Into loop (bars)" : "Bar", juce::dontSendNotification);

    for (auto* c : std::initializer_list<juce::Component*> { &positionHeader, &levelHeader, &rowsViewport, &graph, &addPointButton, &clearPointsButton })
        c->setVisible (isOn);

    hint.setText (hintFor (lane, enterMeasure()), juce::dontSendNotification);

    // Rows being typed in keep their text as long as they still stand for the same points.
    if (! anyFieldHasFocus() || rows.size() != lane.points.size())
        rebuildRows();
    else
        pendingRowRefresh = true;

    graph.repaint();
}

// Throws the rows away and makes one per point of the working lane, in the same order, so a row's
// index is also its point's index. The graph relies on that when it updates a row during a drag.
void AutomationLaneEditor::rebuildRows()
{
    pendingRowRefresh = false;
    // Kept for as long as these rows live: rowCommitted must subtract exactly what was added to
    // the texts here, even if the part's entry has moved in between. Loop positions count from the
    // loop's start and get no offset.
    entryOffset = lane.mode == AutomationLane::Timeline ? timelineEntryOffset() : 0.0f;

    // A focused field of an old row loses the focus as it goes, which must commit nothing.
    for (auto& row : rows)
        row->position.onCommit = row->level.onCommit = nullptr;
    rowsContainer.removeAllChildren();
    rows.clear();

    for (size_t i = 0; i < lane.points.size(); ++i)
    {
        auto row = std::make_unique<PointRow>();
        setFieldText (row->position, formatMeasure (lane.points[i].position + entryOffset));
        setFieldText (row->level, formatLevel (target, lane.points[i].value));
        // Either field commits the whole table, since rowCommitted reads the lane back from every
        // row.
        row->position.onCommit = row->level.onCommit = [this] { rowCommitted(); };
        row->remove.setTooltip ("Remove this point");
        // Runs inside the button's own click. That is sound because apply posts its refresh, so
        // the row holding this button is not destroyed until the click has returned.
        row->remove.onClick = [this, i] { removePoint (i); };

        for (auto* c : std::initializer_list<juce::Component*> { &row->position, &row->level, &row->remove })
            rowsContainer.addAndMakeVisible (c);
        rows.push_back (std::move (row));
    }

    layoutRows();
}

void AutomationLaneEditor::layoutRows()
{
    // Counts at least one row, so the container keeps a height even when the lane has no points.
    rowsContainer.setSize (rowsViewport.getMaximumVisibleWidth(), juce::jmax (1, (int) rows.size()) * rowPitch);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto line = juce::Rectangle<int> (0, 1 + rowPitch * (int) i, rowsContainer.getWidth(), 24);
        line.removeFromLeft (2);
        rows[i]->position.setBounds (line.removeFromLeft (90));
        line.removeFromLeft (8);
        rows[i]->level.setBounds (line.removeFromLeft (142));
        line.removeFromLeft (8);
        rows[i]->remove.setBounds (line.removeFromLeft (26));
    }
}

// Shows up to three decimals without trailing zeros: 8.500 becomes "8.5" and 3.000 becomes "3".
juce::String AutomationLaneEditor::formatMeasure (float measures)
{
    auto text = juce::String (measures, 3);

    // Trimming zeros stops at the decimal point, which goes in a second step, so "100.000" ends as
    // "100" and keeps its own zeros. Text without a point must not be trimmed at all, or "10"
    // would turn into "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

juce::String AutomationLaneEditor::formatLevel (AutomationTarget t, float laneValue)
{
    return AutomationTargetInfo::formatLevel (t, laneValue);
}

// The way edits reach the processor. The lane is normalised first, and the working copy takes that
// same form, so the timer compares like with like.
void AutomationLaneEditor::apply (AutomationLane newLane)
{
    newLane.normalise();
    lane = newLane;
    topics.lanes.automation.setAutomationLane (partIndex, target, std::move (newLane));

    // Posted, never run inside the edit: the edit may come from a field or a row that a refresh
    // would rebuild.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<AutomationLaneEditor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->refreshFromLane();
    });
}

//==============================================================================
void AutomationLaneEditor::modeChosen()
{
    const int id = modeBox.getSelectedId();
    const auto mode = id == loopId ? AutomationLane::Loop : id == timelineId ? AutomationLane::Timeline : AutomationLane::Off;

    // Choosing the mode the lane already has must not send an edit.
    if (mode == lane.mode)
        return;

    if (mode == AutomationLane::Off)
    {
        // Cancel puts the mode box back on the lane's mode.
        askThenTurnOff (true, [safeThis = juce::Component::SafePointer<AutomationLaneEditor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->refreshFromLane();
        });
        return;
    }

    // From here the lane is being switched to Loop or Timeline, and its points have to fit the new
    // way of counting: loops count bars from 0, timelines from 1.
    auto changed = lane;
    auto& points = changed.points;

    if (points.empty())
    {
        // A flat shape at the knob's present level: switching on changes nothing audible yet.
        const float v = AutomationTargetInfo::of (target).presentLevel (topics.lanes.parameters);
        // Two points at the same level: the loop gets them at its start and its end, the timeline
        // at its first two bars.
        if (mode == AutomationLane::Loop)
            points = { { 0.0f, v }, { changed.length, v } };
        else
            points = { { 1.0f, v }, { 2.0f, v } };
    }
    else if (lane.mode == AutomationLane::Loop && mode == AutomationLane::Timeline)
    {
        // The loop's start at 0 becomes the part's first bar, 1; a point 2 bars into the loop
        // lands on 3.
        for (auto& point : points)
            point.position += 1.0f;
    }
    else if (lane.mode == AutomationLane::Timeline && mode == AutomationLane::Loop)
    {
        // The first point becomes the start of the loop. The empty case was handled above, so
        // front and back exist.
        const float origin = points.front().position;
        for (auto& point : points)
            point.position -= origin;
        // The length is rounded up to a quarter bar so that the last point still fits. Points at
        // 3, 5 and 6.1 move to 0, 2 and 3.1, and the loop becomes 3.25 bars; a single point gives
        // the shortest loop.
        changed.length = std::max (shortestLoop, std::ceil (points.back().position * 4.0f) * 0.25f);
    }

    changed.mode = mode;
    apply (std::move (changed));
}

void AutomationLaneEditor::endChosen()
{
    const bool snap = endBox.getSelectedId() == snapBackId;

    // Nothing is sent when the choice matches the lane.
    if (snap == lane.snap)
        return;

    auto changed = lane;
    changed.snap = snap;
    apply (std::move (changed));
}

void AutomationLaneEditor::lengthCommitted()
{
    // Text that does not start with a number reads as 0 and so becomes 0.25; "100" becomes 64.
    const float length = std::max (0.01f, juce::jlimit (shortestLoop, longestLoop, lengthField.getText().getFloatValue()));
    auto changed = lane;

    // The shape stretches with its loop.
    if (changed.mode == AutomationLane::Loop && changed.length > 0.0f)
        for (auto& point : changed.points)
            point.position *= length / changed.length;

    // Set after the points are scaled, because the scaling divides by the old length: going from 4
    // to 8 bars moves a point from 1 to 2.
    changed.length = length;
    apply (std::move (changed));
}

void AutomationLaneEditor::chanceCommitted()
{
    auto changed = lane;
    // The field shows a percentage and the lane stores a fraction: "75" becomes 0.75 and "150" is
    // held at 1. Text without a number counts as 0.
    changed.chance = juce::jlimit (0.0f, 1.0f, chanceField.getText().getFloatValue() / 100.0f);
    apply (std::move (changed));
}

// Adds a point behind the last one at the same level, so the shape carries on flat. An empty lane
// starts from the knob's present level instead.
void AutomationLaneEditor::addPoint()
{
    if (lane.mode == AutomationLane::Off)
        return;

    const bool isLoop = lane.mode == AutomationLane::Loop;
    AutomationPoint reference { isLoop ? 0.0f : 1.0f, 0.0f };

    if (lane.points.empty())
        reference.value = AutomationTargetInfo::of (target).presentLevel (topics.lanes.parameters);
    else
        reference = lane.points.back();

    // An eighth of the loop but no less than 0.05 bars, so a 4-bar loop steps by 0.5; a timeline
    // steps by a whole bar.
    const float step = isLoop ? std::max (0.125f * lane.length, 0.05f) : 1.0f;
    auto changed = lane;
    changed.points.push_back ({ reference.position + step, reference.value });
    apply (std::move (changed));
}

void AutomationLaneEditor::clearPoints()
{
    // Needs no cancel handler: unlike the mode box, the button shows no choice that would have to
    // be put back.
    askThenTurnOff (false, {});
}

void AutomationLaneEditor::askThenTurnOff (bool keepPoints, std::function<void()> onCancel)
{
    // The answer can come after the panel has been closed, so the callback checks that it still
    // exists.
    juce::Component::SafePointer<AutomationLaneEditor> safeThis (this);
    askWhereToLeaveKnobThenTurnOff (
        topics.lanes, partIndex, target,
        [safeThis, keepPoints]
        {
            if (safeThis == nullptr)
                return;
            // Copies the lane when the answer arrives, not when the question is put, so a change
            // made in the meantime is kept.
            auto off = safeThis->lane;
            off.mode = AutomationLane::Off;
            if (! keepPoints)
                off.points.clear();
            safeThis->apply (std::move (off));
        },
        std::move (onCancel), this,
        [&prompts = prompts] (juce::PopupMenu menu, juce::Component* at, std::function<void (int)> chosen)
        {
            prompts.showMenu ({ std::move (menu), at, automationMenuOptions (at) }, std::move (chosen));
        });
}

// Rebuilds the lane from all the rows' texts, not just the edited one, which means an untouched
// position comes back rounded to the three decimals shown. With the part entering at bar 5 the
// offset is 4, so "8.5" is stored as 4.5. Mode, length, chance and end behaviour stay as they are.
void AutomationLaneEditor::rowCommitted()
{
    auto changed = lane;
    changed.points.clear();

    for (const auto& row : rows)
        changed.points.push_back ({ row->position.getText().getFloatValue() - entryOffset,
                                    AutomationTargetInfo::parseLevel (target, row->level.getText()) });

    apply (std::move (changed));
}

void AutomationLaneEditor::removePoint (size_t index)
{
    auto changed = lane;

    // The lane may have become shorter since the row was built, so the index is checked before
    // use.
    if (index < changed.points.size())
        changed.points.erase (changed.points.begin() + (std::ptrdiff_t) index);

    // Removing the last point switches the lane off directly, without asking where the knob should
    // stay.
    if (changed.points.empty())
        changed.mode = AutomationLane::Off;

    apply (std::move (changed));
}

//==============================================================================
void AutomationLaneEditor::timerCallback()
{
    // A drag owns the working lane until the mouse is released.
    if (graph.isDragging())
        return;

    // During a drag the working lane differs from the stored one by design, hence the return
    // above: a refresh would undo the move.
    const auto stored = storedLane();

    // The lane itself is unchanged when its part moves, so sameLane would not notice; the bar
    // numbers in the rows are out of date all the same.
    if (lane.mode == AutomationLane::Timeline && timelineEntryOffset() != entryOffset)
        pendingRowRefresh = true;

    if (! sameLane (stored, lane) || pendingRowRefresh)
    {
        // Typing is never overwritten; the change shows at the first step after the focus leaves.
        if (! anyFieldHasFocus())
        {
            refreshFromLane();
            return;
        }
    }

    // Keeps the playhead moving. This is also reached while a field being typed in holds back a
    // refresh.
    if (lane.mode != AutomationLane::Off && ! lane.points.empty() && topics.transport.isPlaying())
        graph.repaint();
}
