#pragma once

#include "editor/structure/ArrangementGridMarks.h"
#include "model/ArrangementModel.h"
#include "model/GenerativeTemplate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class GenerativeEngine;
class LiveTemplateEdits;
class PartColours;
class PartParameterMirror;
class ProcessorTransport;
class UndoHistory;

/**
    The song's arrangement at a glance: one row per part of the live template, with a bar over
    every stretch of measures the part plays, above a measure ruler and a lane that shows the
    key/scale plan. The user drags a bar's edges to change when the part comes in, how long it
    plays and how long it rests, moves the cue cursor, and starts or stops playback from it.

    The grid keeps no copy of the template: each paint reads the parts, the plan and the transport
    again (in one short read between two audio blocks), so edits made anywhere else show within a
    timer period. Only the drum hits and imported notes drawn inside the bars are cached, because
    computing them costs more than a paint should (ArrangementGridMarks).

    A part's arrangement changes only through the three parameters that show the selected part's
    arrangement: the grid first selects the row's part, then writes them inside a named undo
    gesture, so a whole drag undoes as one step named after the edge that was dragged. Solo and
    mute go straight into the engine's flags and are not undoable.

    The editor opens it in a tool window and wires the four callbacks. Message thread only.
*/
class ArrangementGridContent : public juce::Component,
                               public juce::Timer
{
public:
    /** The part of a bar under a point. */
    enum class HitZone { none = 0, enterEdge, lengthEdge, restEdge, body };

    struct Hit
    {
        int row = -1;
        HitZone zone = HitZone::none;
    };

    /** The processor's topics the grid reads and edits; they must outlive it. */
    struct Topics
    {
        LiveTemplateEdits& templateEdits;
        PartColours& partColours;
        GenerativeEngine& engine;       // the solo and mute switches, the play head, the plan's clock
        ProcessorTransport& transport;
        PartParameterMirror& parameterMirror;
        juce::AudioProcessorValueTreeState& parameters;
        UndoHistory& undoHistory;
    };

    explicit ArrangementGridContent (Topics topics);
    ~ArrangementGridContent() override;

    /** The name-column width every new grid of this run starts with; each change writes it. */
    static int rememberedLabelW;

    /** Runs after the grid selected another part. */
    std::function<void()> onPanelChanged;
    /** Stops playback. */
    std::function<void()> onStop;
    /** Starts playback at a 1-based measure, or restarts it there while playing. */
    std::function<void (int measure)> onPlayFrom;
    /** Runs after a solo or mute flag changed. */
    std::function<void()> onPartLabelChanged;

    /** Keeps the horizontal scroll between the song start and a little past the cursor, and the
        rows within their list. */
    void clampScroll();
    /** Scrolls so that the play head, or the cue cursor when stopped, is in the middle. */
    void centreOnCursor();
    /** The row's title: the part's own name, or its kind when it still has a made-up name. */
    juce::String nameForRow (int row) const;

    /** The bar under a point and which of its parts. */
    Hit hitInGrid (juce::Point<int> point) const;
    /** Moves the cue cursor, or restarts playback there while playing. */
    void cursorClick (int measure);
    /** Writes the selected part's arrangement parameters that differ from the given settings. */
    void writeSettings (const ArrangementModel::Settings& settings);
    /** Gives the row's part new settings as one named undo step; nothing when they are the same. */
    void applyOnce (int row, const ArrangementModel::Settings& settings, const juce::String& undoName);

    int getCueMeasure() const noexcept        { return cueMeasure; }
    float getPixelsPerMeasure() const noexcept { return pxPerMeasure; }
    float getScrollMeasures() const noexcept  { return scrollMeasures; }
    int getLabelWidth() const noexcept        { return labelW; }
    int getScrollMode() const noexcept        { return scrollMode; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    /** The left edge of a 1-based (maybe fractional) measure in the grid's coordinates. */
    float xOfMeasure (double measure) const noexcept;
    /** The top of a part's row. */
    int rowTop (int row) const noexcept { return 48 + 30 * row - scrollY; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

private:
    /** One part as the grid shows it. */
    struct PartRow
    {
        juce::String name;
        GenerativePart::PartKind kind = GenerativePart::Generative;
        ArrangementModel::Settings settings;
    };

    /** What one paint or one mouse event needs, read together between two audio blocks. */
    struct View
    {
        std::vector<PartRow> parts;
        GenerativeTemplate::KeyScalePlan plan;
        double tempo = 120.0;
        int numerator = 4;
        int denominator = 4;
        double sampleRate = 44100.0;
        juce::int64 renderPosition = 0;
        bool playing = false;
        int selectedRow = 0;
        double samplesPerMeasureExact = 1.0;
        juce::int64 samplesPerMeasure = 1;
        // Filled only when asked for the measures 1..N of a paint.
        std::vector<int> passOfMeasure;       // index m, 1..N
        std::vector<int> changeAtMeasure;     // index m, 1..N
        double planCycleMeasures = 0.0;

        bool planShown() const noexcept { return plan.keyScaleScheduleEnabled && ! plan.keyScaleChanges.empty(); }
        /** The play head as a fractional 1-based measure; 0 while it does not count. */
        double playHead() const noexcept;
    };

    View readView (int lastMeasure = 0) const;
    ArrangementModel::Settings settingsOfRow (const View& view, int row) const;
    void selectRow (const View& view, int row);

    /** The panel under the rows: the described part and its summary, the buttons beside them,
        and the help in three lines, which the grid's default width needs to show all of it. */
    static constexpr int infoPanelHeight = 88;
    int infoPanelTop() const noexcept { return getHeight() - infoPanelHeight; }

    int gridWidth() const noexcept    { return juce::jmax (0, getWidth() - labelW); }
    int bandHeight() const noexcept   { return juce::jmax (getHeight(), 164); }
    int rowsBottom() const noexcept   { return bandHeight() - 116; }
    float visibleMeasures() const noexcept { return (float) gridWidth() / pxPerMeasure; }
    double measureAt (float x) const noexcept { return scrollMeasures + (x - (float) labelW) / pxPerMeasure + 1.0; }
    int wholeMeasureAt (float x) const noexcept { return juce::jmax (1, (int) std::floor (measureAt (x))); }
    int examinedMeasures() const noexcept;
    void zoomBy (float factor);
    void setScrollModeShown (int mode);
    void showRowMenu (int row, int measure);
    void showClearMenu (bool solo);
    void beginBarDrag (const View& view, int row, HitZone zone, float x);
    void endBarDrag();
    void refreshMarks (const View& view);

    void paintShading (juce::Graphics&, const View&, int lastMeasure);
    void paintRows (juce::Graphics&, const View&, int lastMeasure);
    void paintBars (juce::Graphics&, const View&, int row, int lastMeasure, bool dimmed);
    void paintEnd (juce::Graphics&, const View&, float& endX);
    void paintRuler (juce::Graphics&, const View&, int lastMeasure, float endX);
    void paintKeyScaleLane (juce::Graphics&, const View&, int lastMeasure);
    void paintCursor (juce::Graphics&, const View&);
    void paintInfo (juce::Graphics&, const View&);

    int labelW = rememberedLabelW;

    Topics topics;

    juce::TextButton zoomOutButton { "-" }, zoomInButton { "+" }, playButton { "Play  (Space)" };
    juce::ComboBox scrollModeBox;

    int scrollMode = 2;
    ArrangementGridMarks::Cache markCache;
    juce::Rectangle<int> jumpButtonBounds;
    int cueMeasure = 1;
    float pxPerMeasure = 26.0f;
    float scrollMeasures = 0.0f;
    int scrollY = 0;
    int hoverRow = -1;

    // The drag of a bar or of the name column's edge.
    bool dragging = false, namedGestureOpen = false, moved = false, labelEdgeHover = false, labelDragging = false;
    int labelWAtPress = 196;
    int pressMeasure = 1;
    int dragRow = -1;
    int pressMeasureRaw = 0;
    HitZone dragZone = HitZone::none;
    ArrangementModel::Settings dragStartSettings, dragSettings;
    std::vector<juce::RangedAudioParameter*> gestureParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementGridContent)
};
