#pragma once

#include "editor/EditorPrompts.h"
#include "engine/RulePresets.h"
#include "engine/UserRulePresets.h"
#include "model/PartRules.h"
#include "ui/FramePacedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class LiveTemplateEdits;
class PartParameterMirror;
class UndoHistory;

/**
    The bar-chart editor of the selected part's four rule tables.

    One table shows at a time as a row of bars, one per column (twelve semitones for the scale,
    next-note and harmony tables, nine note lengths for the rhythm table), each a weight from 0 to
    100. Four selector buttons pick the table; a press or drag on the chart sets the bar under the
    pointer to the height of the pointer (a popup click erases it to 0); two buttons put the shown
    table, or all four, back to their stock values.

    The panel keeps no rules of its own: it reads the selected part of the live template whenever
    it paints or compares, and every change goes to the live template through
    LiveTemplateEdits::setPartRules, which clamps the weights and settles whether the scale still
    follows the mode. Each edit then becomes one named undo step that holds copies of the part's
    index and of its rules before and after, so undo and redo act on the part that was edited even
    when another one is selected by then. A drag changes the model at every column it touches but
    records its step only when the mouse is released.

    Nothing notifies the panel of changes made elsewhere (undo, a tab paste, remote control, a new
    template, another part selected, a key or mode change): a 125 ms poll compares what it last
    showed with the model and repaints on a difference, and does nothing while the panel is hidden
    or a drag is in progress.

    The presets button opens a menu of ready-made rules: built-in voices (all four tables) and
    presets of the shown table, and the user's own presets, which the panel saves into and deletes
    from the presets file. Applying one is an ordinary edit and one named undo step; the panel
    remembers which preset went into which table so that its caption can name it. Saving and
    deleting record no undo step: the file is shared by every template.

    Message thread only. The live template's rules are read between two audio blocks, since a key
    change inside a block replaces the stock scale tables of the parts that follow the mode.
*/
class RuleTablePanel : public juce::Component,
                       public juce::Timer
{
public:
    using Table = RulePresets::Table;

    /** A preset the presets menu applied, remembered with the weights it left in its table, so
        that the caption names it for as long as the table still holds those weights. */
    struct AppliedPreset
    {
        int partIndex = 0;
        Table table = Table::scale;
        juce::String name;
        std::vector<int> weights;
    };

    /** Shows the scale table; the first poll or refresh fills the cache. */
    /** A panel on the live template's rules of the part the mirror selects, whose edits go into
        the undo history, and that asks and warns through prompts; all must outlive it. */
    RuleTablePanel (LiveTemplateEdits& templateEdits, PartParameterMirror& parameterMirror, UndoHistory& undoHistory, EditorPrompts& prompts);
    /** Stops the poll before anything else goes. */
    ~RuleTablePanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The 125 ms poll: refreshes when the selected part, its rules, the key or the mode differ
        from what was last shown. */
    void timerCallback() override;

    /** Takes what the model holds now as what is shown, and repaints. */
    void refresh();

    /** Stores rules into the selected part, then shows what the model kept of them. */
    void applyRules (const PartRules& rules);

    /** Records one undo step from the rules before an edit to the rules after it, for the part
        selected now; nothing when the two are equal. */
    void pushUndo (const PartRules& before, const PartRules& after, const juce::String& stepName);

    /** Lights the selector of the shown table and names it on the reset button. */
    void updateButtonLabels();

    /** Shows another table. */
    void showTable (Table table);
    Table getShownTable() const noexcept { return shownTable; }

    /** Puts the shown table back to its stock values as one undo step. */
    void resetShownTable();
    /** Puts all four tables back to their stock values as one undo step. */
    void resetAllRules();

    /** The colour of the bars, the lit selectors and the presets button; the editor gives it the
        selected part's colour. */
    void setAccentColour (juce::Colour colour);
    juce::Colour getAccentColour() const noexcept { return accentColour; }

    /** Reads the user's saved presets again, for the caption and the presets menu. */
    void loadUserPresets();
    /** The file the user's presets are read from and written to. */
    juce::File userPresetsFile() const;
    /** Remembers a preset just applied to the selected part: for the shown table, or for all four
        tables when a whole voice was applied, with the weights the part holds right after. */
    void rememberApplied (const juce::String& presetName, const PartRules& rules, bool wholeVoice);

    //==============================================================================
    // The presets menu and the user's presets.

    using Confirmation = ::Confirmation;

    /** The presets button's action: reads the presets file again and shows the presets menu at
        the button; nothing while the template has no part. */
    void showPresetsMenu();
    /** The presets menu from the saved presets as last read: built-in voices (1000 + i), "My
        voices" (3000 + k), the shown table's built-in presets (2000 + i) and saved ones
        (3000 + k), the two save items (5001, 5002) and the delete submenu (4000 + k). */
    juce::PopupMenu buildPresetsMenu() const;
    /** Acts on a menu item: applies a preset or voice to the selected part as one undo step and
        remembers it for the caption, or starts saving or deleting. IDs that fit nothing, or a
        list that has changed under them, do nothing. */
    void applyPresetChoice (int itemId);

    /** Asks for a name and saves the shown table, or all four tables as a voice, as the rules
        are now; replacing a preset of the same kind and name (in any letter case) asks first. */
    void askToSavePreset (bool wholeVoice);
    /** Adds the entry to the presets file, or overwrites the one of its kind whose name matches
        ignoring case; warns instead when 100 presets are saved already or the file cannot be
        written, leaving the list as it was. */
    void savePreset (const UserRulePresets::Entry& entry);
    /** Asks, defaulting to "Cancel", whether to delete the saved preset at an index, then deletes
        it from the file and forgets every caption that named it. A failed write is reported. */
    void confirmDeleteUserPreset (size_t index);
    /** The saved presets as last read from the file. */
    const std::vector<UserRulePresets::Entry>& getUserPresets() const noexcept { return userPresets; }


    /** What the status at the caption line's right end says: "Follows the key" or "Custom" on the
        scale table, "Stock" or "Edited" on the others. */
    juce::String getStatusText() const;
    /** The preset the shown table holds, empty when it holds none. */
    juce::String getPresetCaption() const;

    /** The rectangle the bars are drawn in, for placing presses. */
    juce::Rectangle<int> getChartBounds() const noexcept { return chart; }

    /** The buttons, in the order they are built: four selectors, presets, reset table, reset all. */
    juce::TextButton& getButton (int index) noexcept;

    static constexpr int pollIntervalMs = 125;

private:
    friend struct RuleTablePanelAccess; // the panel's tests read what it last showed

    /** What the panel reads of the model in one look between two audio blocks. */
    struct ModelView
    {
        int partIndex = 0;
        bool hasParts = false;
        bool generative = false;
        PartRules rules;
        PartRules stock;
        int key = 0;
        int mode = 0;
    };

    ModelView readModel() const;
    ModelView readModel (int partIndex) const;
    PartRules shownRules() const { return readModel().rules; }
    void recordStep (int partIndex, const PartRules& before, const PartRules& after, const juce::String& stepName);
    /** Records the drag's step for the part it was drawn on. */
    void finishDrag();
    /** Sets the column under a position to its height, or to 0 when erasing. */
    void paintAt (juce::Point<int> position, bool erase);
    void paintChart (juce::Graphics& g, const ModelView& view);
    /** The save dialog's answer: the named entry from the rules taken when it opened. */
    void presetNameChosen (int kind, const PartRules& rules, const juce::String& description, const juce::String& typed);
    /** Removes the first saved preset of this kind and exact name from the file. */
    void deleteUserPreset (const juce::String& name, int kind);
    void ask (const Confirmation& question, std::function<void()> onConfirm);
    void warn (const juce::String& title, const juce::String& message);
    void paintCaptions (juce::Graphics& g, const ModelView& view);
    juce::String statusText (const ModelView& view) const;
    juce::String presetCaption (const ModelView& view) const;

    LiveTemplateEdits& templateEdits;
    PartParameterMirror& parameterMirror;
    UndoHistory& undoHistory;
    EditorPrompts& prompts;

    std::array<juce::TextButton, 4> tableButtons;
    juce::TextButton presetsButton { "Presets..." };
    juce::TextButton resetTableButton { "Reset Scale" };
    juce::TextButton resetAllButton { "Reset All Rules" };

    Table shownTable = Table::scale;
    juce::Colour accentColour { 0xffd6a23a };

    // The drag in progress.
    bool dragging = false;
    int dragPartIndex = 0;
    PartRules rulesAtMouseDown;
    int lastPaintedColumn = -1;

    // What the poll compares with.
    int cachedPartIndex = -1;
    PartRules cachedRules;
    int cachedKey = -1;
    int cachedMode = -1;

    juce::Rectangle<int> descriptionLine, valueStrip, chart, labelRow, noteNameRow, captionLine;

    std::vector<UserRulePresets::Entry> userPresets;
    std::vector<AppliedPreset> appliedPresets;

    /** Last, so that no frame ticks once the rest of the panel begins to go. */
    FramePacedTimer framePacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RuleTablePanel)
};
