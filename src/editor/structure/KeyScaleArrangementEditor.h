#pragma once

#include "model/GenerativeTemplate.h"
#include "ui/WrappedLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class GenerativeEngine;
class LiveTemplateEdits;
class NamedStates;
class UndoHistory;

/**
    The editor of the template's key/scale plan (the chord progression the user-facing texts talk
    of): its list of changes, one row each, and the settings that switch the plan on, say what
    happens at its end and repeat a section of it. It opens in a call-out from the main editor.

    The panel works on a copy of the plan. Every edit changes that copy, writes it to the live
    template at once and, when anything changed, records one "Key/Scale Arrangement" undo step
    holding the plan before and after. A row edit writes only what the user changed in the rows:
    every other value stays as stored, also one the row's widgets cannot show. The processor keeps
    the changes sorted, so the panel then reloads what the processor stored; a 250 ms timer does
    the same for changes made elsewhere (undo, template loads, named states, remote control). A
    plan must start at measure 1, beat 1: a template without one gets that change written as soon
    as the panel looks, outside any undo step, since it only spells out what the template already
    plays.

    Rows are never rebuilt under a measure field or the duration field the user is typing in,
    unless the number of changes itself changed. Message thread only.
*/
class KeyScaleArrangementEditor : public juce::Component,
                                  private juce::Timer
{
public:
    /** The working copy of the plan and the content of an undo step. */
    using ScheduleSnapshot = GenerativeTemplate::KeyScalePlan;

    /** A text field that commits on Return or when it loses the focus, and only after the user
        typed in it. */
    class CommitField : public juce::TextEditor
    {
    public:
        CommitField();
        std::function<void()> onCommit;
        bool edited = false;
    };

    /** The widgets of one change; they are children of the rows container. */
    struct ChangeRow
    {
        juce::TextButton insertButton { "+" };
        CommitField measureField;
        juce::ComboBox beatBox, keyBox, scaleBox, sectionBox;
        juce::TextButton removeButton { "x" };

        /** The change the row was built from, and what its widgets showed of it then. A widget
            still showing that gives the change's own value back, which may be one it cannot show
            (beat 2.5, Verse 10, a Bridge without a number). */
        GenerativeTemplate::KeyScaleChange built;
        juce::String builtMeasureText;
        int builtBeatId = 0, builtKeyId = 0, builtScaleId = 0, builtSectionId = 0;
    };

    /** A panel on the live template's plan that records its steps in the undo history, names the
        current named state in its title and takes the plan's cycle from the engine's clock; all
        four must outlive it. */
    KeyScaleArrangementEditor (LiveTemplateEdits& templateEdits, NamedStates& namedStates, UndoHistory& undoHistory,
                               const GenerativeEngine& engine);
    ~KeyScaleArrangementEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 31 song-section tags a change can carry, in the order the section box lists them. */
    static const std::vector<std::pair<GenerativeTemplate::SongSection, int>>& sectionEntries();
    /** How the change pickers name a change, e.g. "M5 B1 - A Minor". */
    static juce::String entryLabel (const GenerativeTemplate::KeyScaleChange& change);
    /** A duration as the field shows it: at most two decimals, no trailing zeros. */
    static juce::String durationText (double measures);

private:
    friend struct KeyScaleArrangementEditorAccess;

    void timerCallback() override;
    void refreshTitle();
    void refreshFromProcessor();
    void applyToProcessor();
    void scheduleRefresh();
    void rebuildEntryPickerCombo (juce::ComboBox& combo, const juce::String& firstItem, int measure, double beat);
    void rebuildRows();
    void layoutRows();
    void commit (const ScheduleSnapshot& before);
    void rowsCommitted();
    void insertAfter (size_t index);
    void removeChange (size_t index);
    bool typingInAField() const;
    /** Runs an edit of the working copy and commits it. */
    void edit (const std::function<void (ScheduleSnapshot&)>& change);

    LiveTemplateEdits& templateEdits;
    NamedStates& namedStates;
    UndoHistory& undoHistory;
    const GenerativeEngine& engine;
    ScheduleSnapshot current;
    int meterNumerator = 4, meterDenominator = 4;
    bool rowsRefreshPending = false;

    juce::Label title, endLabel, durationLabel, loopBackLabel, repeatLabel, loopEndsLabel, firstEndingLabel,
        measureHeader, beatHeader, keyHeader, scaleHeader, sectionHeader;
    WrappedLabel footer;
    juce::ComboBox endBox, loopBackBox, repeatBox, loopEndsBox, firstEndingBox;
    CommitField durationField;
    juce::TextButton scheduleSwitch, repeatSwitch;
    juce::Viewport viewport;
    juce::Component rowsContainer;
    std::vector<std::unique_ptr<ChangeRow>> rows;
    juce::TextButton clearAllButton { "Clear all" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyScaleArrangementEditor)
};
