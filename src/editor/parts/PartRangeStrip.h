#pragma once

#include "model/GenerativeTemplate.h"
#include "ui/FramePacedTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class GenerativeEngine;
class LiveTemplateEdits;
class PartColours;
class PartParameterMirror;
class SamplerEngine;
class UndoHistory;

/**
    Every part of the template at once, one thin row per part, each row a bar over the notes of
    the part's pitch range, lined up with the on-screen keyboard below it: a note's x is where the
    keyboard draws that key, so the strip reads the keyboard's geometry rather than keeping its own.

    A press on a row selects that part. On the selected row a press near an edge of the bar drags
    that edge, a press inside it moves the whole range, and on a MIDI-import part any press drags
    sideways to shift the part by octaves; a popup click opens the part actions menu. Every edit
    goes through the parameters that mirror the selected part, inside their change gestures and
    one named undo gesture, so a whole drag undoes as one step ("Range Low", "Range High",
    "Move Range" or "Shift Octave") and a press without a change leaves none.

    Without text the bars say how each part stands: dimmed while it cannot be heard (muted, out
    of a solo, or at -100 dB), shaded where the range leaves the notes its instrument covers, and
    textured by kind (a lattice for MIDI-import parts, a zigzag for drum parts).

    Nothing notifies the strip of changes to parts, ranges, switches or instruments: a 66 ms timer
    scrolls a newly selected part's row into view, reads what the strip would show (its Look) and
    repaints it when that differs from the last look, and never while the strip cannot be seen.

    Message thread only. The parts and their imported files are read between two audio blocks; the
    engine's switches and the sampler's sounds without a lock, as the other part panels read them.
*/
class PartRangeStrip : public juce::Component,
                       public juce::Timer
{
public:
    /** What a press on the selected row drags. */
    enum class DragMode { none = 0, rangeLow = 1, rangeHigh = 2, moveRange = 3, shiftOctave = 4 };

    static constexpr int rowPitch = 14;       // one row per part; the bar leaves a 1-pixel gap below
    static constexpr int barHeight = 13;
    static constexpr int edgeGrabDistance = 6;
    static constexpr int scrollZoneWidth = 16;

    /** The processor's topics the strip reads and edits. */
    struct Topics
    {
        LiveTemplateEdits& templateEdits;
        PartColours& partColours;
        PartParameterMirror& parameterMirror;
        juce::AudioProcessorValueTreeState& parameters;
        UndoHistory& undoHistory;
        const GenerativeEngine& engine;     // the parts' solo and mute switches
        const SamplerEngine& sampler;       // the notes each channel's sounds cover
    };

    /** The topics and the keyboard must outlive the strip; its timer runs from here on. */
    PartRangeStrip (Topics topics, juce::KeyboardComponentBase& keyboard);
    ~PartRangeStrip() override;

    /** Run after a press selected another part. */
    std::function<void()> onPartSelected;
    /** Run on a popup click on a row, after that row's part was selected. */
    std::function<void()> onPartMenuRequested;
    /** Run after each drag step that set the MIDI octave shift. */
    std::function<void()> onOctaveShiftChanged;
    /** Run after each drag step that set the pitch range. */
    std::function<void()> onRangeChanged;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    /** Scrolls four rows per wheel step and keeps the wheel from the editor. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Keeps the scroll inside the rows, brings a newly selected part into view and repaints
        when what the strip shows has changed. */
    void timerCallback() override;

    /** Ends whatever gestures a previous press left open, then opens the change gestures and the
        named undo gesture of the drag that dragMode now names. */
    void beginDragGestures();

    //==============================================================================
    /** The x of the left edge of a note's key, in the keyboard's and therefore the strip's
        coordinates. */
    float keyStart (int note) const;
    /** The first visible key whose drawn rectangle reaches past x; the keyboard's highest key
        when none does. */
    int noteAtX (float x) const;
    /** The part whose row lies at y, clamped to the parts; 0 without parts. */
    int rowAt (float y) const;

    DragMode getDragMode() const noexcept { return dragMode; }
    int getScrollY() const noexcept       { return scrollY; }

    /** The notes the sounds of each sampler channel cover, indexed by channel 1..16. */
    using ChannelKeyRanges = std::array<std::optional<juce::Range<int>>, 17>;

private:
    /** The scroll bar's measures for the current height and number of parts. */
    struct ScrollGeometry
    {
        float total = 0.0f, thumbHeight = 0.0f, travel = 0.0f, thumbTop = 0.0f;
    };

    int numParts() const;
    bool isMidiImportPart (int partIndex) const;
    int maxScroll() const;
    void clampScroll();
    bool scrollBarShown() const;
    bool isInScrollZone (juce::Point<float> position) const;
    ScrollGeometry scrollGeometry() const;
    void scrollTo (float fraction);

    /** What a row's look needs of its part, copied out between two audio blocks. */
    struct PartReading
    {
        GenerativePart::PartKind kind = GenerativePart::Generative;
        int pitchRangeLow = 0, pitchRangeHigh = 127, midiOctaveShift = 0, midiChannel = 1;
        float gainDb = 0.0f;
        // A MIDI-import part's file: its key, and its lowest and highest note when it has notes.
        bool hasImportedNotes = false;
        int importKey = 0, lowestImportedNote = 127, highestImportedNote = 0;
    };

    /** What every row's look reads, gathered once per look. */
    struct RowPaintContext
    {
        std::vector<PartReading> parts;
        int key = 0;
        int selected = 0;
        bool anySoloed = false;
        ChannelKeyRanges soundKeyRanges;
    };

    /** The notes a row's bar covers: as they will sound for a MIDI-import part, the live range
        parameters for the selected part, the stored range for the others; none for a MIDI-import
        part without notes. */
    std::optional<juce::Range<int>> shownNotes (const RowPaintContext& context, int partIndex) const;

    /** What one row shows: everything its painting draws from. */
    struct RowLook
    {
        int lo = 0, hi = 0;                          // the notes the bar covers
        juce::Rectangle<float> bar;
        int kind = 0;                                // the part's GenerativePart::PartKind
        bool selected = false;
        bool heard = false;
        juce::Colour baseColour;
        std::optional<juce::Range<int>> covered;    // the notes its instrument covers, when shaded

        bool operator== (const RowLook& other) const noexcept;
    };

    /** What the whole strip shows: its rows that are in view, the scroll bar and the keyboard's
        geometry that places the bars. */
    struct Look
    {
        std::vector<RowLook> rows;
        juce::Rectangle<int> bounds;
        int scrollY = 0;
        bool scrollBar = false, scrollbarHovered = false, scrollbarDragging = false;
        int lowestVisibleKey = 0;
        float keyWidth = 0.0f;

        bool operator== (const Look& other) const noexcept;
    };

    Look readLook() const;
    std::optional<RowLook> rowLook (const RowPaintContext& context, int partIndex) const;
    void paintRow (juce::Graphics& g, const RowLook& row) const;

    int parameterInt (const juce::String& parameterId) const;
    void setParameter (const juce::String& parameterId, int value);
    void endDragGestures();
    float clampedX (float x) const;

    Topics topics;
    juce::KeyboardComponentBase& keyboard;
    DragMode dragMode = DragMode::none;
    int anchorNote = 0;
    int pressLow = 0, pressHigh = 0;
    int pressOctaveShift = 0;
    std::vector<juce::RangedAudioParameter*> gestureParameters;
    bool namedGestureOpen = false;
    int scrollY = 0;
    bool scrollbarDragging = false;
    bool scrollbarHovered = false;
    float scrollGrabOffset = 0.0f;
    int lastSelectedPart = -1;
    /** What the strip showed at the last tick. */
    Look shown;

    /** Last, so that no frame ticks once the rest of the strip begins to go. */
    FramePacedTimer framePacing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartRangeStrip)
};
