/*
 * Shows the selected part's four weight tables as a bar chart, one table at a time, and lets the
 * mouse draw the bars. Each edit is written to the live template and read back, because the model
 * may settle the values differently, and the states before and after become one undo step. A timer
 * compares the template with a cached copy and repaints when something else changed it, undo
 * included. A drag keeps its own part index and starting rules from press to release. The caption
 * under the chart names a preset only while the weights still match it.
 */
#include "editor/parts/RuleTablePanel.h"

#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/UndoHistory.h"
#include "ui/HiddenFromView.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/PopupClick.h"

#include <algorithm>
#include <cmath>

namespace
{
// The helpers of this file carry names of their own: the folder is compiled in groups of files.

constexpr RulePresets::Table ruleTablesInOrder[] { RulePresets::Table::scale, RulePresets::Table::nextNote,
                                                   RulePresets::Table::harmony, RulePresets::Table::rhythm };

/** How each table is shown: its column labels, the line above the chart and its selector's tooltip. */
struct RuleTableLook
{
    // The rhythm table fills its last three places with empty strings; ruleColumnCount keeps the
    // chart from reaching them.
    std::array<const char*, 12> labels;
    const char* description;
    const char* tooltip;
};

const RuleTableLook& ruleTableLook (RulePresets::Table table)
{
    // Indexed by the table's number, so the rows must stay in the order scale, next note, harmony,
    // rhythm.
    static const RuleTableLook looks[] {
        { { "Root", "m2", "M2", "m3", "M3", "P4", "Tri", "P5", "m6", "M6", "m7", "M7" },
          "Which notes it may play, and how often. 0 = never, chords too.",
          "Scale Rule: which notes this part may play (relative to the key), and how often." },
        { { "Same", "m2", "M2", "m3", "M3", "P4", "Tri", "P5", "m6", "M6", "m7", "M7" },
          "How much it prefers each step from the note it just played.",
          "Next Note Rule: how much this part prefers each step away from the note it played just before." },
        { { "Same", "m2", "M2", "m3", "M3", "P4", "Tri", "P5", "m6", "M6", "m7", "M7" },
          "How well a note fits one another part is sounding.",
          "Harmony Rule: how well a note fits a note another part is sounding at that moment. Only used when other "
          "parts are playing." },
        { { "Whole", "Dot Half", "Half", "Dot Qtr", "Quarter", "Dot 8th", "8th", "8th Trip", "16th", "", "", "" },
          "How likely each note length is. Rests use it too.",
          "Rhythm Rule: how likely each note length is. Rests are drawn from it too." },
    };
    return looks[juce::jlimit (0, 3, (int) table)];
}

int ruleColumnCount (RulePresets::Table table) { return table == RulePresets::Table::rhythm ? 9 : 12; }

/** One table of the rules as a list of weights. */
std::vector<int> ruleWeights (const PartRules& rules, RulePresets::Table table)
{
    // Copying into a vector gives the tables one common type, so callers can compare, store and
    // draw them without knowing which table they hold.
    const auto list = [] (const auto& weights) { return std::vector<int> (weights.begin(), weights.end()); };
    switch (table)
    {
        case RulePresets::Table::scale:    return list (rules.scale);
        case RulePresets::Table::nextNote: return list (rules.nextNote);
        case RulePresets::Table::harmony:  return list (rules.harmony);
        case RulePresets::Table::rhythm:   break;
    }
    return list (rules.rhythm);
}

// The reference points into the rules passed in and is valid only as long as they are. The column
// is not checked: it must be below ruleColumnCount for the same table.
int& ruleWeightAt (PartRules& rules, RulePresets::Table table, int column)
{
    switch (table)
    {
        case RulePresets::Table::scale:    return rules.scale[(size_t) column];
        case RulePresets::Table::nextNote: return rules.nextNote[(size_t) column];
        case RulePresets::Table::harmony:  return rules.harmony[(size_t) column];
        case RulePresets::Table::rhythm:   break;
    }
    return rules.rhythm[(size_t) column];
}

/** True when a built-in preset holds exactly these weights. */
template <typename Preset>
bool presetHoldsWeights (const Preset& preset, const std::vector<int>& weights)
{
    // Passing both ends of both ranges makes lists of different lengths unequal instead of reading
    // past the shorter one.
    return std::equal (preset.weights.begin(), preset.weights.end(), weights.begin(), weights.end());
}
} // namespace

//==============================================================================
RuleTablePanel::RuleTablePanel (LiveTemplateEdits& live, PartParameterMirror& mirror, UndoHistory& undo, EditorPrompts& promptsToUse)
    : templateEdits (live), parameterMirror (mirror), undoHistory (undo), prompts (promptsToUse), framePacing (*this, *this, pollIntervalMs)
{
    for (size_t i = 0; i < tableButtons.size(); ++i)
    {
        auto& button = tableButtons[i];
        const auto table = ruleTablesInOrder[i];
        button.setButtonText (RulePresets::tableName (table));
        // A click does not flip the button by itself; updateButtonLabels sets all four from
        // shownTable, so exactly one is lit, also after a second click on the same one.
        button.setClickingTogglesState (false);
        button.onClick = [this, table] { showTable (table); };
        button.setTooltip (ruleTableLook (table).tooltip);
    }

    presetsButton.onClick = [this] { showPresetsMenu(); };
    presetsButton.setTooltip ("Ready-made rules from the bundled templates: whole voices (harp, timpani, dark choir ...) or just "
                              "this table. Undo takes a preset back.");
    resetTableButton.onClick = [this] { resetShownTable(); };
    resetTableButton.setTooltip ("Put this table back to the stock one (the Scale Rule goes back to following the key). "
                                 "Undo brings your edits back.");
    resetAllButton.onClick = [this] { resetAllRules(); };
    resetAllButton.setTooltip ("Put all four tables of this part back to the stock ones - to clear out a pile of "
                               "experiments. Undo brings them back.");

    for (auto& button : tableButtons)
        addAndMakeVisible (button);
    for (auto* button : { &presetsButton, &resetTableButton, &resetAllButton })
        addAndMakeVisible (*button);

    setAccentColour (accentColour);
    updateButtonLabels();
    // Loaded at the start as well as when the menu opens, so the caption can name a saved preset
    // before the menu was ever used.
    loadUserPresets();
    startTimer (pollIntervalMs);
}

RuleTablePanel::~RuleTablePanel()
{
    stopTimer();

    // A panel that goes in the middle of a drag leaves the bars it drew: they stay undoable.
    if (dragging)
        finishDrag();
}

juce::TextButton& RuleTablePanel::getButton (int index) noexcept
{
    switch (index)
    {
        case 4: return presetsButton;
        case 5: return resetTableButton;
        case 6: return resetAllButton;
        default: break;
    }
    // Any other index is clamped to the table buttons: -1 gives the first and 7 the fourth.
    return tableButtons[(size_t) juce::jlimit (0, 3, index)];
}

//==============================================================================
RuleTablePanel::ModelView RuleTablePanel::readModel() const
{
    return readModel (parameterMirror.getSelectedPartIndex());
}

RuleTablePanel::ModelView RuleTablePanel::readModel (int partIndex) const
{
    ModelView view;
    view.partIndex = partIndex;

    auto mode = GenerativeTemplate::Major;
    // Everything needed is copied out inside the callback, so no reference into the live template
    // is kept once it returns.
    templateEdits.readLiveTemplate ([&view, &mode] (const GenerativeTemplate& live)
    {
        view.key = live.key;
        mode = live.mode;
        view.hasParts = juce::isPositiveAndBelow (view.partIndex, (int) live.parts.size());

        if (view.hasParts)
        {
            const auto& part = live.parts[(size_t) view.partIndex];
            view.generative = part.kind == GenerativePart::Generative;
            view.rules = rulesOfPart (part);
        }
    });

    view.mode = (int) mode;
    view.stock = RulePresets::defaultPartRules (mode);
    // With no part at this index the stock rules stand in, so callers can compare and reset
    // without a special case.
    if (! view.hasParts)
        view.rules = view.stock;
    return view;
}

void RuleTablePanel::refresh()
{
    const auto view = readModel();
    cachedPartIndex = view.partIndex;
    cachedRules = view.rules;
    cachedKey = view.key;
    cachedMode = view.mode;
    repaint();
}

void RuleTablePanel::timerCallback()
{
    // The pacing check comes first so that it runs on every tick, even when the panel is not
    // visible. During a drag the poll is skipped, since paintAt already repaints after each
    // change.
    if (HiddenFromView::checkAndPace (*this, *this, pollIntervalMs) || ! isVisible() || dragging)
        return;

    const auto view = readModel();
    // Undo and redo write straight to the template without telling the panel, and this comparison
    // is how their result gets on screen. Key and mode count too, because the note names and the
    // stock scale depend on them.
    if (view.partIndex != cachedPartIndex || view.rules != cachedRules || view.key != cachedKey
        || view.mode != cachedMode)
        refresh();
}

void RuleTablePanel::applyRules (const PartRules& rules)
{
    // Writes to whichever part is selected at this moment. That is why mouseDrag has to make sure
    // the selection has not moved before it draws on.
    templateEdits.setPartRules (parameterMirror.getSelectedPartIndex(), rules);
    // The model clamps the weights and decides whether the scale still follows the mode: what is
    // shown from now on is what it kept.
    cachedRules = shownRules();
    repaint();
}

void RuleTablePanel::pushUndo (const PartRules& before, const PartRules& after, const juce::String& stepName)
{
    // For changes made in one go, where the selected part is still the one just edited. A drag
    // calls recordStep with the part it began on.
    recordStep (parameterMirror.getSelectedPartIndex(), before, after, stepName);
}

void RuleTablePanel::recordStep (int partIndex, const PartRules& before, const PartRules& after, const juce::String& stepName)
{
    // An edit that ends where it began, such as resetting a table that is already stock, leaves no
    // empty step in the history.
    if (before == after)
        return;

    // The step holds the template edits and copies of the rules, not the panel, so it still works
    // after the panel has closed. The part is remembered by its index, so the step means whatever
    // part stands there when it runs.
    auto& live = templateEdits;
    undoHistory.pushCustomAction (stepName,
                                  [&live, partIndex, before] { live.setPartRules (partIndex, before); },
                                  [&live, partIndex, after] { live.setPartRules (partIndex, after); });
}

//==============================================================================
void RuleTablePanel::showTable (Table table)
{
    shownTable = table;
    updateButtonLabels();
    repaint();
}

void RuleTablePanel::updateButtonLabels()
{
    // The lit state follows shownTable and is not a choice of its own, so it is set without a
    // notification.
    for (size_t i = 0; i < tableButtons.size(); ++i)
        tableButtons[i].setToggleState (ruleTablesInOrder[i] == shownTable, juce::dontSendNotification);

    const auto text = "Reset " + RulePresets::tableName (shownTable);
    if (resetTableButton.getButtonText() != text)
    {
        resetTableButton.setButtonText (text);
        resetTableButton.repaint();
    }
}

void RuleTablePanel::setAccentColour (juce::Colour colour)
{
    accentColour = colour;
    for (auto& button : tableButtons)
        button.setColour (juce::TextButton::buttonOnColourId, accentColour);
    presetsButton.setColour (juce::TextButton::buttonColourId, accentColour.withAlpha ((juce::uint8) 0x73));
    repaint();
}

void RuleTablePanel::resetShownTable()
{
    const auto view = readModel();
    auto reset = view.rules;

    if (shownTable == Table::scale)
    {
        // The flag goes back together with the weights: statusText judges the scale by the flag
        // alone, and equal weights would not by themselves make it follow the key again.
        reset.scale = view.stock.scale;
        reset.scaleIsDefault = true;
    }
    else
    {
        const auto stock = ruleWeights (view.stock, shownTable);
        for (int i = 0; i < ruleColumnCount (shownTable); ++i)
            ruleWeightAt (reset, shownTable, i) = stock[(size_t) i];
    }

    applyRules (reset);
    // The state after is read from the model once applyRules has written it. Recording the
    // requested rules instead could make redo differ from what the user saw.
    pushUndo (view.rules, shownRules(), "Reset " + RulePresets::tableName (shownTable) + " Rule");
}

void RuleTablePanel::resetAllRules()
{
    const auto view = readModel();
    applyRules (view.stock);
    pushUndo (view.rules, shownRules(), "Reset All Rules");
}

//==============================================================================
void RuleTablePanel::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    // A margin above and below the chart lets a press reach full and empty without aiming at
    // the chart's very edge.
    if (position.x < chart.getX() || position.x >= chart.getRight() || position.y < chart.getY() - 6
        || position.y >= chart.getBottom() + 6)
        return;

    dragging = true;
    // No column counts as drawn yet, so the first press is applied even when the bar already has
    // that value. On the scale table such a press still asks for a scale of the part's own.
    lastPaintedColumn = -1;
    dragPartIndex = parameterMirror.getSelectedPartIndex();
    // Must be taken before paintAt changes the first bar, or undo would bring back a state that
    // already holds that change.
    rulesAtMouseDown = readModel (dragPartIndex).rules;
    paintAt (position, isPopupClick (e));
}

void RuleTablePanel::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Another part selected in the middle of a drag (from remote control or a finished job) ends
    // the drag, so that its step never mixes the rules of two parts.
    if (parameterMirror.getSelectedPartIndex() != dragPartIndex)
    {
        // The step goes to the part the drag began on. The rest of the movement is then ignored
        // until the next press, because dragging is now off.
        finishDrag();
        return;
    }

    // Past the chart's sides the first or last column goes on being drawn; above and below it,
    // full and empty.
    const auto position = e.getPosition();
    // The inner maximum keeps the upper limit from falling below the lower one when the chart has
    // no width.
    const int x = juce::jlimit (chart.getX(), juce::jmax (chart.getX(), chart.getRight() - 1), position.x);
    paintAt ({ x, position.y }, isPopupClick (e));
}

void RuleTablePanel::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
        finishDrag();
}

void RuleTablePanel::finishDrag()
{
    dragging = false;
    lastPaintedColumn = -1;
    // One step covers everything from press to release, however many bars were drawn. The rules
    // are read again from the template, so the step ends with what the model kept.
    recordStep (dragPartIndex, rulesAtMouseDown, readModel (dragPartIndex).rules,
                RulePresets::tableName (shownTable) + " Rule");
}

void RuleTablePanel::paintAt (juce::Point<int> position, bool erase)
{
    // Also keeps the column calculation below from dividing by zero before the panel has been
    // given a size.
    if (chart.getWidth() < 1 || position.x < chart.getX() || position.x >= chart.getRight())
        return;

    const int n = ruleColumnCount (shownTable);
    // Whole-number division picks the column: in a chart 360 wide with 12 columns, a press 95 from
    // the left gives 12 * 95 / 360 = 3, the m3 bar.
    const int column = juce::jmin (n - 1, n * (position.x - chart.getX()) / chart.getWidth());
    // Height above the chart's bottom as a percentage: 50 up in a chart 200 high gives 25. A press
    // 6 below the bottom gives -3, which is clamped to 0, and one above the top gives 100.
    const int value = erase ? 0
                            : juce::jlimit (0, 100, (int) std::lround (100.0 * (chart.getBottom() - position.y)
                                                                       / juce::jmax (chart.getHeight(), 1)));
    auto rules = shownRules();
    auto& weight = ruleWeightAt (rules, shownTable, column);

    // Mouse movement that changes nothing in the same column does not write to the template again.
    if (weight == value && column == lastPaintedColumn)
        return;

    weight = value;
    // A scale drawn by hand no longer follows the key. The flag has to be cleared before the rules
    // are handed over, since it travels with them.
    if (shownTable == Table::scale)
        rules.scaleIsDefault = false;

    lastPaintedColumn = column;
    applyRules (rules);
}

//==============================================================================
void RuleTablePanel::resized()
{
    auto area = getLocalBounds();
    const int width = area.getWidth();

    auto selectors = area.removeFromTop (22);
    // The last button takes what is left, so rounding leaves no gap: a width of 402 gives 100,
    // 100, 100 and 102.
    for (size_t i = 0; i < tableButtons.size(); ++i)
        tableButtons[i].setBounds (selectors.removeFromLeft (i < 3 ? width / 4 : selectors.getWidth()).reduced (2, 0));

    area.removeFromTop (3);
    descriptionLine = area.removeFromTop (15);
    area.removeFromTop (5);

    auto buttons = area.removeFromBottom (26);
    presetsButton.setBounds (buttons.removeFromLeft (92).reduced (4, 0));
    resetTableButton.setBounds (buttons.removeFromLeft (124).reduced (4, 0));
    resetAllButton.setBounds (buttons.removeFromLeft (128).reduced (4, 0));

    area.removeFromBottom (6);
    captionLine = area.removeFromBottom (16).reduced (4, 0);
    area.removeFromBottom (6);

    valueStrip = area.removeFromTop (12);
    noteNameRow = area.removeFromBottom (13);
    labelRow = area.removeFromBottom (13);
    // The chart gets whatever the fixed rows leave. They take 57 from the top and 80 from the
    // bottom, so a panel 300 high has a chart of 163. A new row must be cut off before this line.
    chart = area;
}

void RuleTablePanel::paint (juce::Graphics& g)
{
    // Read afresh for each paint rather than from the cached copy, which serves only to notice
    // changes.
    const auto view = readModel();
    // The tables are drawn for generative parts only; for other kinds the chart and captions stay
    // blank.
    if (! view.hasParts || ! view.generative)
        return;

    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (juce::Font (11.0f));
    g.drawFittedText (ruleTableLook (shownTable).description, descriptionLine.reduced (4, 0),
                      juce::Justification::centredLeft, 1, 0.9f);

    paintChart (g, view);
    paintCaptions (g, view);
}

void RuleTablePanel::paintChart (juce::Graphics& g, const ModelView& view)
{
    g.setColour (OrvoLookAndFeel::panelShadow);
    g.fillRoundedRectangle (chart.toFloat().expanded (0.0f, 2.0f), 3.0f);

    const int n = ruleColumnCount (shownTable);
    const auto weights = ruleWeights (view.rules, shownTable);
    const auto stockScale = GenerativeTemplate::defaultScaleRule ((GenerativeTemplate::Mode) view.mode);
    const auto& labels = ruleTableLook (shownTable).labels;
    const float c = (float) chart.getWidth() / (float) n;
    const float chartHeight = (float) chart.getHeight();

    for (int i = 0; i < n; ++i)
    {
        const int w = weights[(size_t) i];
        const float x = (float) chart.getX() + (float) i * c;
        // Bars stand 3 in from each side of their column, so a column 30 wide holds a bar of 24;
        // very narrow columns give zero, not a negative width.
        const float barWidth = juce::jmax (c - 6.0f, 0.0f);
        const bool inStockScale = stockScale[(size_t) i] > 0;

        g.setColour (OrvoLookAndFeel::trackColourFaint);
        g.fillRoundedRectangle (x + 3.0f, (float) chart.getY(), barWidth, chartHeight, 2.0f);

        if (w > 0)
        {
            // On the scale table, notes outside the mode's own scale are drawn fainter.
            const bool outside = shownTable == Table::scale && ! inStockScale;
            g.setColour (accentColour.withAlpha ((juce::uint8) (outside ? 0x8c : 0xe6)));
            // Any weight above 0 gets at least 2 of height, so that a weight of 1 in a chart 100
            // high can still be told from 0.
            const float height = juce::jmax ((float) w * chartHeight / 100.0f, 2.0f);
            g.fillRoundedRectangle (x + 3.0f, (float) chart.getBottom() - height, barWidth, height, 2.0f);
        }

        const auto textColour = w > 0 ? OrvoLookAndFeel::textLight : OrvoLookAndFeel::textDim;
        g.setColour (textColour);
        g.setFont (juce::Font (10.0f));
        g.drawText (juce::String (w), juce::Rectangle<float> (x, (float) valueStrip.getY(), c, 12.0f),
                    juce::Justification::centred, true);

        const juce::Rectangle<int> labelBox ((int) x, labelRow.getY(), (int) c, 13);
        g.setFont (juce::Font (shownTable == Table::rhythm ? 9.5f : 10.5f));
        g.drawFittedText (labels[(size_t) i], labelBox, juce::Justification::centred, 1, 0.7f);

        if (shownTable == Table::scale)
        {
            const auto noteBox = labelBox.withY (noteNameRow.getY());
            g.setColour (inStockScale ? accentColour : OrvoLookAndFeel::textDim);
            g.setFont (juce::Font (10.5f, inStockScale ? juce::Font::bold : juce::Font::plain));
            // Columns count semitones up from the key and wrap at the octave: with key 9, column 3
            // gives (9 + 3) % 12 = 0, the first name in the list.
            g.drawFittedText (pitchClassNames[(view.key + i) % 12], noteBox, juce::Justification::centred, 1, 0.7f);
        }
    }
}

void RuleTablePanel::paintCaptions (juce::Graphics& g, const ModelView& view)
{
    const int captionWidth = captionLine.getWidth();
    // The status takes a third of the line but no more than 104: a line of 240 gives it 80, one of
    // 400 gives it 104. The preset name gets the rest.
    const int statusWidth = juce::jmin (captionWidth / 3, 104);

    g.setFont (juce::Font (11.5f));
    g.setColour (OrvoLookAndFeel::textDim);
    g.drawFittedText (statusText (view), captionLine.withTrimmedLeft (captionWidth - statusWidth),
                      juce::Justification::centredRight, 1, 0.8f);

    const auto preset = presetCaption (view);
    if (preset.isNotEmpty())
    {
        const int room = captionWidth - statusWidth;
        g.setColour (OrvoLookAndFeel::textLight);
        // Leaves a gap of 8 before the status, or less when there is less room, so the width never
        // goes below zero.
        g.drawFittedText ("Preset: " + preset, captionLine.withWidth (room - juce::jmin (8, room)),
                          juce::Justification::centredRight, 1, 0.8f);
    }
}

juce::String RuleTablePanel::getStatusText() const { return statusText (readModel()); }
juce::String RuleTablePanel::getPresetCaption() const { return presetCaption (readModel()); }

juce::String RuleTablePanel::statusText (const ModelView& view) const
{
    // The scale goes by its flag, not its weights: a scale with the stock weights but without the
    // flag reads as "Custom".
    if (shownTable == Table::scale)
        return view.rules.scaleIsDefault ? "Follows the key" : "Custom";

    return ruleWeights (view.rules, shownTable) == ruleWeights (view.stock, shownTable) ? "Stock" : "Edited";
}

juce::String RuleTablePanel::presetCaption (const ModelView& view) const
{
    const auto weights = ruleWeights (view.rules, shownTable);

    // Applied presets come first because several presets can hold the same weights, and the one
    // the user chose should be named. A record counts only while the weights match, so an edit
    // hides the name and undoing that edit brings it back.
    for (const auto& applied : appliedPresets)
        if (applied.partIndex == view.partIndex && applied.table == shownTable && applied.weights == weights)
            return applied.name;

    // A scale that follows the key is the mode's own, whatever preset it happens to equal.
    if (shownTable == Table::scale && view.rules.scaleIsDefault)
        return {};

    if (shownTable == Table::rhythm)
    {
        for (const auto& preset : RulePresets::rhythmPresets())
            if (presetHoldsWeights (preset, weights))
                return preset.name;
    }
    else
    {
        const auto& presets = shownTable == Table::scale      ? RulePresets::scalePresets()
                              : shownTable == Table::nextNote ? RulePresets::nextNotePresets()
                                                              : RulePresets::harmonyPresets();
        // Without a matching record the first preset in list order with these weights gives the
        // name, even if the bars were drawn by hand.
        for (const auto& preset : presets)
            if (presetHoldsWeights (preset, weights))
                return preset.name;
    }

    // Saved voices set several tables at once and are never named here.
    for (const auto& entry : userPresets)
    {
        // A saved entry is considered only for its own table, since its other tables were never
        // filled in from a part. A scale entry must also really hold a scale.
        if (entry.kind != (int) shownTable || (shownTable == Table::scale && ! entry.hasScale))
            continue;

        // Putting the entry into a PartRules lets ruleWeights pick out the shown table, so the
        // comparison is the same one used for the part.
        auto asRules = PartRules {};
        asRules.scale = entry.scale;
        asRules.nextNote = entry.nextNote;
        asRules.harmony = entry.harmony;
        asRules.rhythm = entry.rhythm;
        if (ruleWeights (asRules, shownTable) == weights)
            return entry.name;
    }
    return {};
}

//==============================================================================
void RuleTablePanel::loadUserPresets()
{
    // Replaces the whole list, so a position taken from the old list may mean another preset
    // afterwards.
    userPresets = UserRulePresets::load (userPresetsFile());
}

juce::File RuleTablePanel::userPresetsFile() const
{
    return UserRulePresets::userPresetsFile();
}

void RuleTablePanel::rememberApplied (const juce::String& presetName, const PartRules& rules, bool wholeVoice)
{
    const int partIndex = parameterMirror.getSelectedPartIndex();

    for (const auto table : ruleTablesInOrder)
    {
        // A single preset leaves one record, for the shown table. A voice leaves four, so the
        // caption names it whichever table is opened, and editing one table takes the name from
        // that table only.
        if (! wholeVoice && table != shownTable)
            continue;

        // One record per part and table: a newer preset of the same table replaces the older one.
        appliedPresets.erase (std::remove_if (appliedPresets.begin(), appliedPresets.end(), [&] (const AppliedPreset& a)
                                              { return a.partIndex == partIndex && a.table == table; }),
                              appliedPresets.end());
        // The weights must be those the model kept, as presetCaption compares them with the part's
        // weights exactly.
        appliedPresets.push_back ({ partIndex, table, presetName, ruleWeights (rules, table) });
    }
    repaint();
}
