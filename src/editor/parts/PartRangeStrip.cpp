/*
 * Draws one horizontal bar per part of the live template, aligned with the keys of a keyboard
 * component, and lets the mouse select parts, drag their note ranges or octave shift, and scroll
 * the rows. A press first selects the row's part, which loads its values into the parameters; the
 * drag then writes those parameters inside a named undo gesture until the button is released.
 * Painting and the timer both go through readLook(), which gathers all that a picture depends on,
 * and the timer repaints only when that differs from the last one it stored. scrollY, in pixels,
 * is shared by drawing, hit testing and scrolling, and is clamped whenever the rows or the height
 * may have changed.
 */
#include "editor/parts/PartRangeStrip.h"

#include "processor/LiveTemplateEdits.h"
#include "processor/PartColours.h"
#include "sampler/SamplerEngine.h"
#include "processor/PartParameterMirror.h"
#include "processor/UndoHistory.h"
#include "processor/ParamIDs.h"
#include "sampler/SamplerSound.h"
#include "ui/HiddenFromView.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/PopupClick.h"

#include <array>
#include <cmath>
#include <tuple>

namespace
{
constexpr float scrollBarWidth = 8.0f;
constexpr float scrollBarInset = 11.0f;  // the bar's left side lies this far left of the right edge
constexpr float minimumThumbHeight = 24.0f;
constexpr int wheelRowsPerStep = 4;
constexpr int refreshIntervalMs = 66;
constexpr float latticeCell = 9.0f;
constexpr float zigzagPeriod = 10.0f;

/** Halves round to the even neighbour, so that a drag of exactly half an octave shifts nothing. */
int roundHalfToEven (double value)
{
    // A drag of 6 notes is 0.5 octaves and gives 0, 7 notes gives 1, and 18 notes, 1.5 octaves,
    // gives 2. This relies on the default floating-point rounding mode.
    return (int) std::nearbyint (value);
}

const char* undoNameOf (PartRangeStrip::DragMode mode)
{
    switch (mode)
    {
        case PartRangeStrip::DragMode::rangeLow:    return "Range Low";
        case PartRangeStrip::DragMode::rangeHigh:   return "Range High";
        case PartRangeStrip::DragMode::moveRange:   return "Move Range";
        case PartRangeStrip::DragMode::shiftOctave: return "Shift Octave";
        // beginDragGestures() returns before asking for a name in this mode.
        case PartRangeStrip::DragMode::none:        break;
    }
    return "";
}

/** The notes the sounds of each sampler channel cover, lowest low key to highest high key; none
    for a channel without sounds. Indexed by channel, entry 0 unused. */
PartRangeStrip::ChannelKeyRanges soundKeyRangesByChannel (const SamplerEngine& sampler)
{
    // Both ends of these ranges are notes that belong to them, unlike the usual half-open
    // juce::Range. Sounds on 36 to 47 and on 60 to 72 merge into 36 to 72, so a gap between sounds
    // counts as covered.
    PartRangeStrip::ChannelKeyRanges ranges;
    const auto& synth = sampler.synth;

    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        // Holding the counted pointer keeps the sound alive while the raw pointer below is used.
        const auto sound = synth.getSound (i);
        const auto* samplerSound = dynamic_cast<const SamplerSound*> (sound.get());
        // The channel indexes the array below, so sounds with an invalid one have to be skipped
        // here.
        if (samplerSound == nullptr || ! SamplerEngine::isValidChannel (samplerSound->midiChannel))
            continue;

        auto& range = ranges[(size_t) samplerSound->midiChannel];
        const int lo = samplerSound->zone.loNote, hi = samplerSound->zone.hiNote;
        range = range.has_value() ? juce::Range<int> (juce::jmin (range->getStart(), lo), juce::jmax (range->getEnd(), hi))
                                  : juce::Range<int> (lo, hi);
    }
    return ranges;
}
} // namespace

//==============================================================================
PartRangeStrip::PartRangeStrip (Topics topicsToUse, juce::KeyboardComponentBase& k)
    : topics (topicsToUse), keyboard (k), framePacing (*this, *this, refreshIntervalMs)
{
    setOpaque (false);
    startTimer (refreshIntervalMs);
}

PartRangeStrip::~PartRangeStrip()
{
    stopTimer();
    // A strip that goes in the middle of a drag must not leave the undo history inside its
    // gesture: every later step would join it.
    endDragGestures();
}

//==============================================================================
// Geometry.

float PartRangeStrip::keyStart (int note) const
{
    // The keyboard's x is used unchanged as the strip's own, so the two components must share
    // their left edge for bars and keys to line up.
    return keyboard.getKeyStartPosition (note);
}

// Walks up from the first visible key and returns the first one whose right edge lies beyond x.
// Where key rectangles overlap, the lower note wins; x beyond the last key gives the last note.
int PartRangeStrip::noteAtX (float x) const
{
    const int last = keyboard.getRangeEnd();

    for (int n = juce::jmax (keyboard.getLowestVisibleKey(), keyboard.getRangeStart()); n <= last; ++n)
        if (keyboard.getRectangleForKey (n).getRight() > x)
            return n;

    return last;
}

// A point below the last row counts as the last part. Without parts this still returns 0, so
// callers check numParts() first.
int PartRangeStrip::rowAt (float y) const
{
    const int row = (int) (((float) scrollY + y) / (float) rowPitch);
    return juce::jlimit (0, juce::jmax (0, numParts() - 1), row);
}

// A drag goes on reporting positions outside the strip; they are held at its borders.
float PartRangeStrip::clampedX (float x) const
{
    return juce::jlimit (0.0f, (float) juce::jmax (0, getWidth() - 1), x);
}

int PartRangeStrip::numParts() const
{
    int count = 0;
    topics.templateEdits.readLiveTemplate ([&count] (const GenerativeTemplate& t) { count = (int) t.parts.size(); });
    return count;
}

bool PartRangeStrip::isMidiImportPart (int partIndex) const
{
    bool midiImport = false;
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        // An index without a part gives false, so callers may pass the selection unchecked.
        midiImport = juce::isPositiveAndBelow (partIndex, (int) t.parts.size()) && t.parts[(size_t) partIndex].kind == GenerativePart::MidiImport;
    });
    return midiImport;
}

int PartRangeStrip::maxScroll() const
{
    // Zero when all rows fit, which pins scrollY to the top.
    return juce::jmax (0, numParts() * rowPitch - getHeight());
}

void PartRangeStrip::clampScroll()
{
    scrollY = juce::jlimit (0, maxScroll(), scrollY);
}

bool PartRangeStrip::scrollBarShown() const
{
    return getHeight() >= 1 && numParts() * rowPitch > getHeight();
}

bool PartRangeStrip::isInScrollZone (juce::Point<float> position) const
{
    return scrollBarShown() && position.x >= (float) (getWidth() - scrollZoneWidth);
}

// Call this only while scrollBarShown() is true: the total then exceeds the height and the divisor
// below is positive. With height 200 and rows totalling 800, the thumb is 50 high and travels 150;
// scrollY 300 of 600 puts its top at 75.
PartRangeStrip::ScrollGeometry PartRangeStrip::scrollGeometry() const
{
    ScrollGeometry geometry;
    const auto height = (float) getHeight();
    geometry.total = (float) (numParts() * rowPitch);
    geometry.thumbHeight = juce::jmax (height * height / geometry.total, minimumThumbHeight);
    geometry.travel = height - geometry.thumbHeight;
    geometry.thumbTop = (float) scrollY / (geometry.total - height) * geometry.travel;
    return geometry;
}

// Maps 0 to 1 onto the whole scroll distance. Callers make sure the scroll bar is shown, since the
// limits need a range that is not negative.
void PartRangeStrip::scrollTo (float fraction)
{
    const int range = numParts() * rowPitch - getHeight();
    scrollY = juce::jlimit (0, range, (int) std::lround (fraction * (float) range));
}

//==============================================================================
// Parameters and gestures.

int PartRangeStrip::parameterInt (const juce::String& parameterId) const
{
    return (int) topics.parameterMirror.parameterValue (parameterId);
}

// Takes the plain value, such as a note number, and ignores an unknown ID. setValue() alone
// informs no listener, so the message is sent explicitly.
void PartRangeStrip::setParameter (const juce::String& parameterId, int value)
{
    if (auto* parameter = topics.parameters.getParameter (parameterId))
    {
        const float normalised = parameter->convertTo0to1 ((float) value);
        parameter->setValue (normalised);
        parameter->sendValueChangedMessageToListeners (normalised);
    }
}

void PartRangeStrip::endDragGestures()
{
    // The parameter gestures end while the named gesture is still open, so their steps join it.
    for (auto* parameter : gestureParameters)
        parameter->endChangeGesture();
    // Emptying the list and clearing the flag below make a second call do nothing, which matters
    // because a new press, a release and the destructor all end gestures.
    gestureParameters.clear();

    if (namedGestureOpen)
    {
        topics.undoHistory.endNamedGesture();
        namedGestureOpen = false;
    }
}

// dragMode must be set before this call, as it decides the undo name and the parameters. Anything
// left open by an earlier drag is closed first, so begins and ends stay paired.
void PartRangeStrip::beginDragGestures()
{
    endDragGestures();

    if (dragMode == DragMode::none)
        return;

    topics.undoHistory.beginNamedGesture (undoNameOf (dragMode));
    namedGestureOpen = true;

    // Both ends even for a single edge: the undo step then restores the range as a whole.
    const auto ids = dragMode == DragMode::shiftOctave
                         ? std::vector<juce::String> { ParamIDs::generativeMidiOctaveShift }
                         : std::vector<juce::String> { ParamIDs::generativePitchRangeLow, ParamIDs::generativePitchRangeHigh };

    for (const auto& id : ids)
    {
        if (auto* parameter = topics.parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            // Remembers exactly the parameters whose gesture began, so that the same ones are
            // ended later.
            gestureParameters.push_back (parameter);
        }
    }
}

//==============================================================================
// Mouse.

void PartRangeStrip::mouseMove (const juce::MouseEvent& e)
{
    const bool hovered = isInScrollZone (e.position);
    if (hovered != scrollbarHovered)
    {
        scrollbarHovered = hovered;
        repaint();
    }

    auto cursor = juce::MouseCursor::NormalCursor;
    const int selected = topics.parameterMirror.getSelectedPartIndex();

    if (scrollbarHovered)
    {
        cursor = juce::MouseCursor::UpDownResizeCursor;
    }
    else if (numParts() > 0 && rowAt (e.position.y) == selected)
    {
        // An imported part has no edges to drag: its whole row moves the octave shift, so the
        // pointer's x does not matter here.
        if (isMidiImportPart (selected))
        {
            cursor = juce::MouseCursor::DraggingHandCursor;
        }
        else
        {
            const float xl = keyStart (parameterInt (ParamIDs::generativePitchRangeLow));
            // The high note belongs to the range, so its right edge is where the next key starts.
            const float xh = keyStart (parameterInt (ParamIDs::generativePitchRangeHigh) + 1);
            const float x = e.position.x;

            // The edges come before the inside, as in mouseDown(), so the cursor shows what a
            // press would do.
            if (std::abs (x - xl) <= (float) edgeGrabDistance || std::abs (x - xh) <= (float) edgeGrabDistance)
                cursor = juce::MouseCursor::LeftRightResizeCursor;
            else if (x > xl && x < xh)
                cursor = juce::MouseCursor::DraggingHandCursor;
        }
    }

    setMouseCursor (cursor);
}

void PartRangeStrip::mouseExit (const juce::MouseEvent&)
{
    if (scrollbarHovered)
    {
        scrollbarHovered = false;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The order of the checks matters: the scroll zone lies over the rows and must win, then the row
// is selected, and only then is the press read as a menu request or a drag.
void PartRangeStrip::mouseDown (const juce::MouseEvent& e)
{
    dragMode = DragMode::none;
    const auto position = e.position;

    if (isInScrollZone (position))
    {
        auto geometry = scrollGeometry();
        const bool onThumb = geometry.thumbTop <= position.y && position.y < geometry.thumbTop + geometry.thumbHeight;

        // A press beside the thumb jumps there, centring the thumb on the pointer.
        if (! onThumb)
        {
            // Continuing the example of height 200 and total 800, a press at y 120 gives (120 -
            // 25) / 150, about 0.63, which scrolls to 380 of 600.
            const float fraction = geometry.travel > 0.0f
                                       ? juce::jlimit (0.0f, 1.0f, (position.y - geometry.thumbHeight / 2.0f) / geometry.travel)
                                       : 0.0f;
            scrollTo (fraction);
            // Worked out again from the rounded scrollY, so the grab offset fits the thumb as
            // drawn. In the example the top is 95 and the offset 25, half the thumb.
            geometry.thumbTop = geometry.travel * (float) scrollY / (geometry.total - (float) getHeight());
        }

        // dragMode stays none here, so scrolling opens no undo gesture.
        scrollbarDragging = true;
        scrollGrabOffset = position.y - geometry.thumbTop;
        repaint();
        return;
    }

    if (numParts() == 0)
        return;

    const int row = rowAt (position.y);
    if (row != topics.parameterMirror.getSelectedPartIndex())
    {
        topics.parameterMirror.selectGenerativePartAndLoad (row);
        if (onPartSelected != nullptr)
            onPartSelected();
    }

    // Checked after the selection, so the menu is requested with the pressed row's part selected,
    // and before any gesture begins.
    if (isPopupClick (e))
    {
        if (onPartMenuRequested != nullptr)
            onPartMenuRequested();
        return;
    }

    // The selection above loaded the part's values into the parameters, so a press on another
    // part's bar starts its drag on that part at once.
    const int selected = topics.parameterMirror.getSelectedPartIndex();
    if (isMidiImportPart (selected))
    {
        dragMode = DragMode::shiftOctave;
        // The note and shift at the press are kept, and each drag step is computed from them.
        // Rounding therefore never adds up, and dragging back to the start restores the old value.
        anchorNote = noteAtX (clampedX (position.x));
        pressOctaveShift = parameterInt (ParamIDs::generativeMidiOctaveShift);
    }
    else
    {
        const int lo = parameterInt (ParamIDs::generativePitchRangeLow);
        const int hi = parameterInt (ParamIDs::generativePitchRangeHigh);
        const float xl = keyStart (lo), xh = keyStart (hi + 1);

        // Tested first, so on a bar so narrow that both edges are within reach the low edge wins.
        if (std::abs (position.x - xl) <= (float) edgeGrabDistance)
        {
            dragMode = DragMode::rangeLow;
        }
        else if (std::abs (position.x - xh) <= (float) edgeGrabDistance)
        {
            dragMode = DragMode::rangeHigh;
        }
        else if (position.x > xl && position.x < xh)
        {
            dragMode = DragMode::moveRange;
            anchorNote = noteAtX (clampedX (position.x));
            pressLow = lo;
            pressHigh = hi;
        }
    }

    // Called even when the press hit no part of a bar; with mode none it opens nothing.
    beginDragGestures();
}

void PartRangeStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (scrollbarDragging)
    {
        // The number of parts may drop during the drag; without a scroll bar the geometry below
        // would have no valid divisor.
        if (! scrollBarShown())
            return;

        const auto geometry = scrollGeometry();
        if (geometry.travel <= 0.0f)
            return;

        scrollTo (juce::jlimit (0.0f, 1.0f, (e.position.y - scrollGrabOffset) / geometry.travel));
        repaint();
        return;
    }

    if (dragMode == DragMode::none)
        return;

    const int note = noteAtX (clampedX (e.position.x));

    switch (dragMode)
    {
        case DragMode::moveRange:
        {
            // The range keeps its width and stays inside the MIDI notes.
            const int width = pressHigh - pressLow;
            int newLow = pressLow + (note - anchorNote);
            // A range of 48 to 72 grabbed at note 60 and dragged to 67 becomes 55 to 79. Dragged
            // to 127 it would start at 115, but is held at 127 - 24 = 103, so it ends on 127.
            newLow = newLow < 0 ? 0 : juce::jmin (newLow, 127 - width);
            setParameter (ParamIDs::generativePitchRangeLow, newLow);
            setParameter (ParamIDs::generativePitchRangeHigh, newLow + width);
            break;
        }
        // An edge never passes the other one: the range keeps at least two notes.
        case DragMode::rangeLow:
            setParameter (ParamIDs::generativePitchRangeLow,
                          juce::jmin (note, parameterInt (ParamIDs::generativePitchRangeHigh) - 1));
            break;
        case DragMode::rangeHigh:
            setParameter (ParamIDs::generativePitchRangeHigh,
                          juce::jmax (note, parameterInt (ParamIDs::generativePitchRangeLow) + 1));
            break;
        case DragMode::shiftOctave:
            // Starting from shift 1, a drag of 18 notes up adds 2 and gives 3. Dividing by 12.0
            // keeps the fraction that the rounding needs.
            setParameter (ParamIDs::generativeMidiOctaveShift,
                          juce::jlimit (-4, 4, pressOctaveShift + roundHalfToEven ((note - anchorNote) / 12.0)));
            break;
        case DragMode::none:
            break;
    }

    // Shows the change at once instead of at the next timer tick. The callbacks below run after
    // the parameters are written, so they can read the new values.
    repaint();

    if (dragMode == DragMode::shiftOctave)
    {
        if (onOctaveShiftChanged != nullptr)
            onOctaveShiftChanged();
    }
    else if (onRangeChanged != nullptr)
    {
        onRangeChanged();
    }
}

void PartRangeStrip::mouseUp (const juce::MouseEvent&)
{
    // A scroll drag opened no gesture, so it leaves before the gesture clean-up.
    if (scrollbarDragging)
    {
        scrollbarDragging = false;
        repaint();
        return;
    }

    endDragGestures();
    dragMode = DragMode::none;
}

void PartRangeStrip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A deltaY of 0.25 moves the list by one row; a positive value scrolls towards the first part.
    scrollY -= (int) (wheel.deltaY * (float) (rowPitch * wheelRowsPerStep));
    clampScroll();
    repaint();
}

void PartRangeStrip::resized()
{
    clampScroll();
}

void PartRangeStrip::timerCallback()
{
    // Parts may have been removed since the last tick, leaving scrollY beyond the new end.
    clampScroll();

    const int count = numParts();
    const int selected = count > 0 ? topics.parameterMirror.getSelectedPartIndex() : 0;

    // The list follows the selection only when it changes, so the user can scroll away from the
    // selected row without being pulled back. It moves just far enough to show the whole row: to
    // the top edge if it was above, to the bottom edge if below.
    if (selected != lastSelectedPart)
    {
        lastSelectedPart = selected;
        const int top = rowPitch * selected;

        if (top < scrollY)
            scrollY = top;
        else if (top + rowPitch > scrollY + getHeight())
            scrollY = top + rowPitch - getHeight();

        clampScroll();
    }

    // Every change of a part, switch or instrument comes through here, so the look is compared
    // as a whole; the rows cost little to read beside a repaint of the strip and the editor's
    // background behind it.
    if (HiddenFromView::checkAndPace (*this, *this, refreshIntervalMs))
        return;

    auto look = readLook();
    if (look == shown)
        return;

    shown = std::move (look);
    repaint();
}

//==============================================================================
// Painting.

std::optional<juce::Range<int>> PartRangeStrip::shownNotes (const RowPaintContext& context, int partIndex) const
{
    const auto& part = context.parts[(size_t) partIndex];

    if (part.kind == GenerativePart::MidiImport)
    {
        // No range without imported notes, so the row stays empty.
        if (! part.hasImportedNotes)
            return std::nullopt;

        // The notes as they will sound: moved into the template's key the shorter way round, then
        // by the part's octaves, as the instrument readout says them.
        int shift = ((context.key - part.importKey) % 12 + 12) % 12;
        // The remainder above is 0 to 11 even for a negative difference. From import key 5 to key
        // 0 it is 7, which becomes 5 down instead of 7 up; a distance of 6 stays upward.
        if (shift >= 7)
            shift -= 12;
        shift += 12 * part.midiOctaveShift;

        const int lo = juce::jlimit (0, 127, part.lowestImportedNote + shift);
        const int hi = juce::jlimit (0, 127, part.highestImportedNote + shift);

        // Notes shifted entirely below the keyboard are both clamped to 0, and such a row gets no
        // bar.
        if (lo == 0 && hi == 0)
            return std::nullopt;
        return juce::Range<int> (lo, hi);
    }

    // The selected part is read from the parameters, the values a drag writes, so its bar follows
    // the mouse directly.
    if (partIndex == context.selected)
        return juce::Range<int> (parameterInt (ParamIDs::generativePitchRangeLow), parameterInt (ParamIDs::generativePitchRangeHigh));

    return juce::Range<int> (part.pitchRangeLow, part.pitchRangeHigh);
}

// Every field that paintRow() draws from has to be compared here, or a change in it would not lead
// to a repaint.
bool PartRangeStrip::RowLook::operator== (const RowLook& other) const noexcept
{
    return lo == other.lo && hi == other.hi && bar == other.bar && kind == other.kind && selected == other.selected
        && heard == other.heard && baseColour == other.baseColour && covered == other.covered;
}

// The lowest visible key and the key width stand for the keyboard's own scrolling and zoom, which
// move the bars without any part changing.
bool PartRangeStrip::Look::operator== (const Look& other) const noexcept
{
    return rows == other.rows && bounds == other.bounds && scrollY == other.scrollY && scrollBar == other.scrollBar
        && scrollbarHovered == other.scrollbarHovered && scrollbarDragging == other.scrollbarDragging
        && lowestVisibleKey == other.lowestVisibleKey && keyWidth == other.keyWidth;
}

PartRangeStrip::Look PartRangeStrip::readLook() const
{
    Look look;
    look.bounds = getLocalBounds();
    look.scrollY = scrollY;
    look.scrollBar = scrollBarShown();
    look.scrollbarHovered = scrollbarHovered;
    look.scrollbarDragging = scrollbarDragging;
    look.lowestVisibleKey = keyboard.getLowestVisibleKey();
    look.keyWidth = keyboard.getKeyWidth();

    RowPaintContext context;
    // Room is made before the template is read, so that copying up to maxParts parts inside the
    // callback needs no allocation.
    context.parts.reserve ((size_t) GenerativeEngine::maxParts);
    topics.templateEdits.readLiveTemplate ([&context] (const GenerativeTemplate& live)
    {
        context.key = live.key;

        for (const auto& part : live.parts)
            context.parts.push_back ({ part.kind, part.pitchRangeLow, part.pitchRangeHigh, part.midiOctaveShift, part.midiChannel, part.gainDb });
    });

    // The imported notes are scanned after the block may go on: it never changes them.
    const auto& imports = topics.templateEdits.getMidiImports();

    // Stops at the shorter list, so a part without an entry among the imports keeps its default
    // import fields.
    for (size_t i = 0; i < context.parts.size() && i < imports.size(); ++i)
    {
        if (auto& reading = context.parts[i]; reading.kind == GenerativePart::MidiImport)
        {
            reading.importKey = imports[i].keyRoot;
            reading.hasImportedNotes = ! imports[i].notes.empty();
            std::tie (reading.lowestImportedNote, reading.highestImportedNote) = pitchSpanOf (imports[i]);
        }
    }

    const int count = (int) context.parts.size();
    if (count == 0)
        return look;

    const auto& engine = topics.engine;
    // All flags are checked, not just the rows in view, because a solo on a part scrolled away
    // still silences the others.
    for (int i = 0; i < GenerativeEngine::numFlags; ++i)
        context.anySoloed = context.anySoloed || engine.isPartSoloed (i);

    context.selected = topics.parameterMirror.getSelectedPartIndex();
    context.soundKeyRanges = soundKeyRangesByChannel (topics.sampler);
    for (int i = 0; i < count; ++i)
        if (auto row = rowLook (context, i))
            look.rows.push_back (*row);

    return look;
}

void PartRangeStrip::paint (juce::Graphics& g)
{
    // Read afresh instead of using the look stored by the timer, so a repaint asked for by a mouse
    // handler already shows the new state.
    const auto look = readLook();
    for (const auto& row : look.rows)
        paintRow (g, row);

    if (! look.scrollBar)
        return;

    const auto geometry = scrollGeometry();
    const float left = (float) getWidth() - scrollBarInset;
    const bool highlighted = scrollbarDragging || scrollbarHovered;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (highlighted ? 0x38 : 0x26)));
    g.fillRoundedRectangle ({ left, 0.0f, scrollBarWidth, (float) getHeight() }, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (scrollbarDragging ? 0xd9 : scrollbarHovered ? 0xb2 : 0x80)));
    g.fillRoundedRectangle ({ left, geometry.thumbTop, scrollBarWidth, geometry.thumbHeight }, 4.0f);
}

// Gives no row when it is scrolled out of view, has no notes to show, or its bar falls completely
// outside the strip.
std::optional<PartRangeStrip::RowLook> PartRangeStrip::rowLook (const RowPaintContext& context, int i) const
{
    const int selected = context.selected;
    const int rowY = rowPitch * i - scrollY;
    if (rowY + rowPitch < 0 || rowY > getHeight())
        return std::nullopt;

    const auto notes = shownNotes (context, i);
    if (! notes.has_value())
        return std::nullopt;

    RowLook row;
    row.lo = notes->getStart();
    row.hi = notes->getEnd();
    row.bar = juce::Rectangle<float>::leftTopRightBottom (keyStart (row.lo), (float) rowY, keyStart (row.hi + 1), (float) (rowY + barHeight))
                  .getIntersection (getLocalBounds().toFloat());
    if (row.bar.isEmpty())
        return std::nullopt;

    const auto& part = context.parts[(size_t) i];
    row.kind = (int) part.kind;
    row.selected = i == selected;
    const auto& engine = topics.engine;
    const float gainDb = row.selected ? topics.parameterMirror.parameterValue (ParamIDs::generativePartGain) : part.gainDb;
    // A solo overrides the part's own mute; without one, the part must be unmuted and no other
    // part soloed. In both cases a gain of -100 dB or lower counts as silent.
    row.heard = (engine.isPartSoloed (i) || (! engine.isPartMuted (i) && ! context.anySoloed)) && gainDb > -100.0f;
    row.baseColour = row.heard ? topics.partColours.colourForPart (i) : OrvoLookAndFeel::textDim;

    // Where the range leaves the notes the part's instrument covers.
    const int channel = part.midiChannel;
    if (part.kind != GenerativePart::MidiImport && SamplerEngine::isValidChannel (channel))
    {
        const auto& record = topics.sampler.getChannel (channel);
        // The range recorded for a loaded instrument comes first; a negative low note means there
        // is none, and the span of the channel's sounds is used. That may be missing too, and then
        // nothing is shaded.
        if (record.instrumentRangeLow >= 0 && record.instrumentLoaded)
            row.covered = juce::Range<int> (record.instrumentRangeLow, record.instrumentRangeHigh);
        else
            row.covered = context.soundKeyRanges[(size_t) channel];
    }

    return row;
}

// Paints in layers, each over the one before: fill, shading of uncovered notes, outline, texture,
// edge marks.
void PartRangeStrip::paintRow (juce::Graphics& g, const RowLook& row) const
{
    const int lo = row.lo, hi = row.hi;
    const auto bar = row.bar;
    const auto bounds = getLocalBounds().toFloat();
    const bool isSelected = row.selected;
    const auto baseColour = row.baseColour;

    g.setColour (row.heard && isSelected ? baseColour : baseColour.withAlpha ((juce::uint8) 0x66));
    g.fillRect (bar);

    if (const auto& covered = row.covered)
    {
        const int iLo = covered->getStart(), iHi = covered->getEnd();
        const auto shade = [&] (int from, int to)
        {
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (keyStart (from), bar.getY(), keyStart (to + 1), bar.getBottom())
                            .getIntersection (bar));
        };

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        // With a bar from 36 to 84 over an instrument covering 48 to 72, this darkens 36 to 47 and
        // the next test 73 to 84. The inner limits keep the shading on the bar when the two do not
        // meet at all.
        if (lo < iLo)
            shade (lo, juce::jmin (iLo - 1, hi));
        if (hi > iHi)
            shade (juce::jmax (iHi + 1, lo), hi);

        // Here the range and the instrument share no note, so the whole bar is darkened; the
        // outline brings the part's colour back.
        if (hi < iLo || lo > iHi)
        {
            g.setColour (baseColour.withAlpha ((juce::uint8) 0xf2));
            g.drawRect (juce::Rectangle<float> (bar.getX() + 0.5f, bar.getY() + 0.5f, juce::jmax (bar.getWidth() - 1.0f, 0.0f),
                                                juce::jmax (bar.getHeight() - 1.0f, 0.0f)),
                        1.5f);
        }
    }

    // The kind's texture, dark on the selected bar, light on the others.
    if (row.kind != GenerativePart::Generative)
    {
        // Restores the clip region at the end of this block, because the edge marks below reach
        // one pixel beyond the bar.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (bar.getSmallestIntegerContainer());
        g.setColour ((isSelected ? juce::Colours::black : juce::Colours::white).withAlpha ((juce::uint8) 0x47));

        if (row.kind == GenerativePart::MidiImport)
        {
            // Starts one cell early and counts cells from the bar's corner. Neighbouring cells get
            // opposite diagonals, which join into a diamond lattice, and the clip trims the
            // overhang.
            for (float top = bar.getY() - latticeCell; top < bar.getBottom(); top += latticeCell)
            {
                for (float left = bar.getX() - latticeCell; left < bar.getRight(); left += latticeCell)
                {
                    const int cx = juce::roundToInt ((left - bar.getX()) / latticeCell);
                    const int cy = juce::roundToInt ((top - bar.getY()) / latticeCell);
                    if ((cx + cy) % 2 == 0)
                        g.drawLine (left, top, left + latticeCell, top + latticeCell, 1.3f);
                    else
                        g.drawLine (left, top + latticeCell, left + latticeCell, top, 1.3f);
                }
            }
        }
        else
        {
            const float mid = bar.getY() + bar.getHeight() / 2.0f;
            // Keeps the zigzag a pixel inside the bar: a bar 6 high gets an amplitude of 2, and
            // one of 10 or more gets the full 4.
            const float amp = juce::jmin (4.0f, bar.getHeight() / 2.0f - 1.0f);
            juce::Path zigzag;
            for (float x = bar.getX(); x < bar.getRight(); x += zigzagPeriod)
            {
                zigzag.startNewSubPath (x, mid - amp);
                zigzag.lineTo (x + zigzagPeriod / 2.0f, mid + amp);
                zigzag.lineTo (x + zigzagPeriod, mid - amp);
            }
            g.strokePath (zigzag, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
    }

    if (isSelected)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
        // Each mark is two pixels wide and straddles its edge. It is clipped to the strip and not
        // to the bar, so the outer half stays visible, while an edge scrolled out of view draws
        // nothing.
        for (const float edge : { keyStart (lo) - 1.0f, keyStart (hi + 1) - 1.0f })
            g.fillRect (juce::Rectangle<float> (edge, bar.getY(), 2.0f, bar.getHeight()).getIntersection (bounds));
    }
}
