#pragma once

#include "editor/structure/AutomationTurnOffPrompt.h"
#include "model/AutomationLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class EditorPrompts;
class ProcessorTransport;

/**
    The small panel that edits one automation lane of one part: its mode (off, loop, timeline),
    the loop's length, end behaviour and play chance, a graph of the shape to edit with the mouse
    and a row of typed bar and level values per point.

    The panel works on a copy of the lane and hands every edit to the processor at once, as a
    whole lane (apply); none of them is an undo step, except turning the lane off, which asks
    where the knob should stay first (askWhereToLeaveKnobThenTurnOff). A 50 ms timer follows
    changes made elsewhere (a recording, a template load), but leaves the panel alone while a
    point is dragged or a text field is being typed in, so that nothing the user is doing is
    overwritten under their hands.

    Timeline positions are stored counted from the part's entry (1 = the measure where the part
    comes in) and shown as song bars, so a lane follows its part when the part's entry moves.

    The part index and the target are fixed for the panel's life; a part that does not exist
    reads as an empty lane that is off, and edits of it are ignored by the processor.
    Message thread only.
*/
class AutomationLaneEditor : public juce::Component,
                             private juce::Timer
{
public:
    /** The processor's topics the panel reads and edits; all must outlive it. */
    struct Topics
    {
        AutomationTurnOffTopics lanes;          // the stored lanes, and what turning one off asks and sets
        const ProcessorTransport& transport;    // playing or stopped
    };

    /** Its turn-off question goes through the prompts. */
    AutomationLaneEditor (Topics topics, int partIndex, AutomationTarget target, EditorPrompts& prompts);
    ~AutomationLaneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A text field that hands its text over on Return or when it loses the focus, but only once
        it has been typed in; Escape keeps the typed text for a later commit. */
    class CommitField : public juce::TextEditor
    {
    public:
        CommitField();
        ~CommitField() override;

        std::function<void()> onCommit;
        bool edited = false;

    private:
        void commitIfEdited();
    };

    /** The lane's shape, drawn over its range with its points as dots: a click on free space adds
        a point, a drag moves one on an eighth-bar grid (Shift: a hundredth), a right-click on one
        removes it. A drag changes the panel's working lane and reaches the processor on release. */
    class Graph : public juce::Component
    {
    public:
        explicit Graph (AutomationLaneEditor& owner);

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        bool isDragging() const noexcept { return dragging; }

    private:
        struct Mapping
        {
            juce::Rectangle<float> plot;
            float rangeStart = 0.0f, rangeEnd = 1.0f;

            float xOf (float position) const noexcept;
            float yOf (float value) const noexcept;
            float positionAt (float x) const noexcept;
            float valueAt (float y) const noexcept;
        };

        /** The captured mapping while dragging, else the one of the current size and lane. */
        Mapping currentMapping() const;
        void moveDraggedPoint (juce::Point<float> mouse, bool fine);
        int hitPoint (const Mapping& mapping, juce::Point<float> mouse) const;
        void paintPlayhead (juce::Graphics& g, const Mapping& mapping);

        AutomationLaneEditor* owner;
        bool dragging = false;
        Mapping captured;
        int dragIndex = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Graph)
    };

    /** One point's row: its bar, its level and a button that removes it. */
    struct PointRow
    {
        CommitField position, level;
        juce::TextButton remove { "x" };
    };

private:
    friend struct AutomationLaneEditorAccess;

    void timerCallback() override;

    void refreshFromLane();
    void rebuildRows();
    void layoutRows();
    static juce::String formatMeasure (float measures);
    static juce::String formatLevel (AutomationTarget target, float laneValue);
    void apply (AutomationLane lane);
    void modeChosen();
    void endChosen();
    void lengthCommitted();
    void chanceCommitted();
    void addPoint();
    void clearPoints();
    /** Asks where the knob stays, then switches the lane off, with its points kept for switching
        it on again, or without them. */
    void askThenTurnOff (bool keepPoints, std::function<void()> onCancel);
    void rowCommitted();
    void removePoint (size_t index);

    /** The part's lane as the processor holds it now. */
    AutomationLane storedLane() const;
    /** Song bars minus stored timeline bars for this part now (0 when it enters at bar 1). */
    float timelineEntryOffset() const;
    /** The part's entry measure now; 1 when the part does not exist. */
    int enterMeasure() const;
    bool anyFieldHasFocus() const;

    Topics topics;
    EditorPrompts& prompts;
    const int partIndex;
    const AutomationTarget target;
    AutomationLane lane;
    bool pendingRowRefresh = false;
    float entryOffset = 0.0f;

    juce::Label title, modeLabel, lengthLabel, endLabel, chanceLabel, positionHeader, levelHeader, hint;
    juce::ComboBox modeBox, endBox;
    CommitField lengthField, chanceField;
    Graph graph { *this };
    // Before the viewport that shows it without owning it, so that it outlives the viewport.
    juce::Component rowsContainer;
    juce::Viewport rowsViewport;
    std::vector<std::unique_ptr<PointRow>> rows;
    juce::TextButton addPointButton { "Add point" }, clearPointsButton { "Clear points" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationLaneEditor)
};
