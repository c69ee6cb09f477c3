#pragma once

#include "model/DrumLane.h"
#include "model/GenerativePart.h"
#include "ui/FramePacedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class EditorPrompts;
class GenerativeEngine;
class LiveTemplateEdits;
class PartListEdits;
class PartParameterMirror;
class ProcessorTransport;
class SamplerEngine;
class UndoHistory;

/**
    The step-sequencer view of the selected Drum part: one row per lane with its name, level bar,
    Euclidean switch and the 16 step cells of the shown page, above them a control row for the
    part's pattern length, step size, swing and swing unit, and a running playhead.

    The panel holds no pattern of its own. Every paint, tick and edit copies the selected part
    anew out of the live template between two audio blocks, so a panel never edits a part that is
    no longer selected; lane edits of every drum editor pass through editLanes, which hands the new
    lane list to the live template and records one "Drum Pattern" undo step whose functions know
    only the live template and the part's index, so they stay valid after the panel is gone. The four step settings are written straight
    into the live part between two audio blocks and recorded as "Drum Settings".

    Nothing tells the panel that the pattern changed elsewhere (an undo, a kit load, remote
    control): a 33 ms timer compares a checksum of the shown layout with the part and refreshes
    when it moved, and places the playhead from the engine's published render position.

    The Euclidean lane editor, the cell and lane menus and the drum chooser open through the
    replaceable openers below, which the constructor points at EuclideanLaneEditor, DrumLaneMenus
    and DrumChooser; their menus and call-out boxes are shown through the editor's prompts. They
    answer later, so each keeps the part and the drum key of its lane and acts only while both
    are still there.

    Message thread only.
*/
class DrumPatternPanel : public juce::Component,
                         public juce::TooltipClient,
                         public juce::Timer
{
public:
    /** What lies under a point of the panel. */
    enum class Area { none = 0, laneName = 1, euclideanButton = 2, stepCell = 3 };

    struct Hit
    {
        Area area = Area::none;
        int lane = -1;
        int step = -1;
    };

    /** The processor's topics the panel reads and edits; all must outlive it. */
    struct Topics
    {
        LiveTemplateEdits& templateEdits;
        UndoHistory& undoHistory;
        const PartParameterMirror& parameterMirror; // the selected part
        const GenerativeEngine& engine;             // the published playhead
        const ProcessorTransport& transport;        // playing or stopped
        const PartListEdits& partListEdits;         // the part list's generation
        const SamplerEngine& sampler;               // the kit's sound names
        juce::MidiKeyboardState& keyboardState;     // the drum chooser's previews
        std::weak_ptr<bool> lifetimeToken;          // expires when the processor starts to go
    };

    /** Its menus and call-outs go through the prompts, which must outlive every menu or call-out
        it opens. */
    DrumPatternPanel (Topics topics, EditorPrompts& prompts);
    ~DrumPatternPanel() override;

    //==============================================================================
    // Mouse handling of the grid: painting strokes, lane mute and level, the Euclidean switch,
    // the menus and scrolling.
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The level of the lane whose name area is under the mouse; empty anywhere else. */
    juce::String getTooltip() override;
    /** Follows changes of the part made elsewhere and moves the playhead. */
    void timerCallback() override;

    //==============================================================================
    /** Shows the selected drum part's step settings in the controls, keeps the scroll position
        inside the lanes and goes back to the first page and lane when another part is selected. */
    void refresh();
    /** Colours the grid and the two sliders after the part being edited; text on a light colour
        turns black. */
    void setAccentColour (juce::Colour colour);
    /** Writes the four step controls into the selected drum part as one undo step; nothing while
        refresh fills the controls, or when the values equal the part's. */
    void applySettings();

    /** Lets `edit` change a copy of the selected drum part's lanes and stores the result as one
        "Drum Pattern" undo step, joining a named gesture that is open. Without a drum part `edit`
        is not called; an edit that changes nothing stores and records nothing. */
    void editLanes (const std::function<void (std::vector<DrumLane>&)>& edit);

    /** The name a drum key shows: the kit's own name for the key on the part's channel, else the
        General MIDI name, else "Drum" and the number. */
    juce::String nameForKey (int key) const;
    /** True when the lane's level bar shows and sets its velocity level rather than its volume. */
    bool laneShowsVelocity (int lane) const;
    /** Switches the level bar of the lane's drum key between volume and velocity level, for this
        part only; kept in memory, neither saved nor undoable. */
    void toggleLaneLevelMode (int lane);
    /** Sets the lane's volume, or its velocity level, from an x position across the name area. */
    void setLaneBarFromX (int lane, float x);

    using juce::Component::hitTest;
    /** What lies under a point in panel coordinates. */
    Hit hitTest (juce::Point<int> position) const;
    /** The tooltip for a point in panel coordinates. */
    juce::String tooltipAt (juce::Point<int> position) const;

    //==============================================================================
    // The editors the grid opens. Each opener may be replaced (tests do).

    /** Opens the Euclidean rhythm editor of a lane. */
    void showEuclideanEditor (int lane);
    /** Opens the chooser of a drum key, to replace a lane's drum or, with lane -1, to add a lane;
        the area (screen coordinates) is where it points. */
    void showDrumChooser (int lane, juce::Rectangle<int> screenArea);
    /** Opens the menu of one step. */
    void showCellMenu (int lane, int step);
    /** Opens the menu of one lane. */
    void showLaneMenu (int lane);

    std::function<void (int lane)> openEuclideanEditor;
    std::function<void (int lane, juce::Rectangle<int> screenArea)> openDrumChooser;
    std::function<void (int lane, int step)> openCellMenu;
    std::function<void (int lane)> openLaneMenu;

    /** Shows a popup menu at the mouse through the prompts and hands its result on later (0 when
        dismissed). */
    void popUpMenu (juce::PopupMenu menu, std::function<void (int)> chosen);
    /** Shows a component through the prompts in a call-out box pointing at an area in screen
        coordinates; the box owns it. */
    void popUpCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea);

    //==============================================================================
    // What a menu or call-out that answers later keeps of its lane, so that it never edits a lane
    // or part selected after it opened.

    struct KeptLane
    {
        int part = -1;  // the selected part's index; -1 when no drum part was selected
        int lane = -1;  // the lane's place then; -1 for none
        int key = -1;   // the lane's drum key then
        std::uint64_t partList = 0; // the part list's generation then: parts that moved or another
                                    // template put another part at the same index
    };

    /** The selected drum part and the lane at that place, as they are now. */
    KeptLane keepLane (int lane) const;
    /** Where the kept lane is now, found by its drum key; -1 when another part is selected, the part
        is no longer a drum part, or no lane plays the kept key any more. */
    int findKeptLane (const KeptLane& kept) const;
    /** True while the kept part is still the selected drum part at its place. */
    bool isKeptPartSelected (const KeptLane& kept) const;

    /** The name the kit on the selected drum part's channel gives a key: the first named sound
        covering it; empty when there is none. */
    juce::String kitNameForKey (int key) const;
    /** A copy of the selected drum part, or nothing; for the menus and call-outs the panel opens. */
    std::optional<GenerativePart> getSelectedDrumPart() const { return selectedDrumPart(); }
    const Topics& getTopics() const noexcept { return topics; }

    //==============================================================================
    // What the grid shows.

    /** 0 while steps 1-16 show, 1 for steps 17-32. */
    int getPage() const noexcept                { return page; }
    /** The lane in the top row. */
    int getFirstVisibleLane() const noexcept    { return firstVisibleLane; }
    /** How many lane rows fit under the control row; at least 1. */
    int getVisibleRows() const noexcept;
    /** The step drawn as playing; -1 while stopped or without a drum part. */
    int getPlayheadStep() const noexcept        { return playheadStep; }
    juce::Colour getAccentColour() const noexcept { return accent; }

    // Grid geometry in panel coordinates.
    static constexpr int controlRowHeight = 26;
    static constexpr int rowPitch = 21;
    static constexpr int rowHeight = 20;
    static constexpr int nameAreaWidth = 66;
    static constexpr int euclideanButtonX = 67;
    static constexpr int euclideanButtonWidth = 16;
    static constexpr int cellsX = 86;
    static constexpr int stepsPerPage = 16;
    /** In the editor the body's outline runs along the panel's right edge: the cells and the
        control row end this far from it, as far as two cells are apart. */
    static constexpr int rightMargin = 2;

    /** The velocity a paint stroke gives the steps it switches on. */
    static constexpr int paintOnVelocity = 95;

private:
    friend struct DrumPatternPanelAccess; // the panel's tests reach the controls through it

    /** A copy of the selected part, taken between two audio blocks, when it is a Drum part; else
        nothing. */
    std::optional<GenerativePart> selectedDrumPart() const;
    int selectedPartIndex() const;
    /** The width of a step cell, and the left edge of a step's cell on the current page. */
    float cellWidth() const noexcept;
    int cellX (int step) const noexcept;
    /** Muted, or another lane of the part is soloed and this one is not. */
    static bool isLaneSilenced (const DrumLane& lane, bool anySolo) noexcept { return lane.muted || (anySolo && ! lane.solo); }

    void startPaintStroke (int lane, int step);
    void paintCell (int lane, int step);
    void paintLaneRow (juce::Graphics& g, const GenerativePart& part, int lane, int row, bool anySolo) const;

    std::set<std::pair<int, int>> levelModeLanes; // (part index, drum key)
    Topics topics;
    EditorPrompts& prompts;

    juce::Slider stepsSlider;
    juce::ComboBox resolutionBox;
    juce::Slider swingSlider;
    juce::ComboBox swingUnitBox;
    juce::TextButton pageButton { "1-16" };
    juce::TextButton addButton { "+" };

    int page = 0;
    int firstVisibleLane = 0;
    int playheadStep = -1;

    bool painting = false;
    int paintVelocity = 0;
    int lastPaintedLane = -1, lastPaintedStep = -1;

    int pressedNameLane = -1;
    int pressX = 0;
    bool levelDrag = false;

    int lastPartIndex = -1;
    int signature = -1;
    juce::Colour accent { 0xffd6a23a };
    bool accentIsLight = false;
    bool updating = false;

    /** Last, so that no frame ticks once the rest of the panel begins to go. */
    FramePacedTimer framePacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPatternPanel)
};
