// The graph of the automation lane editor: the lane's shape over its range, and the mouse
// editing of its points.
#include "editor/structure/AutomationLaneEditor.h"

#include "processor/AutomationRecording.h"
#include "processor/ProcessorTransport.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/PopupClick.h"

#include <algorithm>
#include <cmath>

namespace
{
// Room for the level labels at the sides, and above and below the plot.
constexpr float sideMargin = 34.0f;
constexpr float topMargin = 10.0f;
// In pixels, measured from the middle of a dot.
constexpr float grabDistance = 10.0f;
// Steps across the visible range; the curve is drawn through 241 samples, both ends included.
constexpr int shapeSamples = 240;

bool hasShape (const AutomationLane& lane)
{
    return lane.mode != AutomationLane::Off && ! lane.points.empty();
}

/** Loop lanes with glide back take a second length to return to their start. */
float loopCycle (const AutomationLane& lane)
{
    // A 4-bar loop takes 8 bars with glide back and 4 with snap back. The lower limit keeps the
    // result above 0, since it serves as a divisor for the playhead and as the width of the
    // graph's range.
    return std::max (lane.length, 0.01f) * (lane.snap ? 1.0f : 2.0f);
}
} // namespace

// Needs a range wider than 0, which currentMapping provides. With a plot from x 34, 304 wide, and
// a range of 1 to 5, position 3 lands on 34 + 2 * 304 / 4 = 186.
float AutomationLaneEditor::Graph::Mapping::xOf (float position) const noexcept
{
    return plot.getX() + (position - rangeStart) * plot.getWidth() / (rangeEnd - rangeStart);
}

// Pixels grow downwards and levels upwards, so 0 is the bottom edge and 1 the top.
float AutomationLaneEditor::Graph::Mapping::yOf (float value) const noexcept
{
    return plot.getBottom() - value * plot.getHeight();
}

float AutomationLaneEditor::Graph::Mapping::positionAt (float x) const noexcept
{
    // The inverse of xOf; a plot squeezed to no width would divide by zero.
    if (plot.getWidth() <= 0.0f)
        return rangeStart;
    return rangeStart + (rangeEnd - rangeStart) * (x - plot.getX()) / plot.getWidth();
}

// The inverse of yOf, without limits: a mouse above the plot gives more than 1, so the callers
// clamp the result.
float AutomationLaneEditor::Graph::Mapping::valueAt (float y) const noexcept
{
    if (plot.getHeight() <= 0.0f)
        return 0.0f;
    return (plot.getBottom() - y) / plot.getHeight();
}

//==============================================================================
AutomationLaneEditor::Graph::Graph (AutomationLaneEditor& panel) : owner (&panel)
{
}

AutomationLaneEditor::Graph::Mapping AutomationLaneEditor::Graph::currentMapping() const
{
    // Holds the range still during a drag. Otherwise moving a timeline's last point would change
    // the range, and with it the position under the mouse.
    if (dragging)
        return captured;

    Mapping mapping;
    const auto w = (float) getWidth(), h = (float) getHeight();
    mapping.plot = { sideMargin, topMargin, std::max (0.0f, w - 2.0f * sideMargin), std::max (0.0f, h - 2.0f * topMargin) };

    const auto& lane = owner->lane;

    if (lane.mode == AutomationLane::Timeline)
    {
        mapping.rangeStart = 1.0f;
        // Leaves a bar of room after the last point and shows at least bars 1 to 5: a last point
        // at 4 ends the range at 5, one at 10 ends it at 11. This relies on the points being in
        // order of position.
        mapping.rangeEnd = std::max (5.0f, lane.points.empty() ? 0.0f : lane.points.back().position + 1.0f);
    }
    else
    {
        mapping.rangeStart = 0.0f;
        mapping.rangeEnd = loopCycle (lane);
    }

    return mapping;
}

// Returns the index of the nearest point closer than the grab distance, or -1 when there is none.
int AutomationLaneEditor::Graph::hitPoint (const Mapping& mapping, juce::Point<float> mouse) const
{
    int nearest = -1;
    float nearestDistance = grabDistance;
    const auto& points = owner->lane.points;

    // Strictly nearer only: on equal distances the earlier point wins.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto distance = mouse.getDistanceFrom ({ mapping.xOf (points[i].position), mapping.yOf (points[i].value) });
        if (distance < nearestDistance)
        {
            nearestDistance = distance;
            nearest = (int) i;
        }
    }

    return nearest;
}

void AutomationLaneEditor::Graph::mouseDown (const juce::MouseEvent& e)
{
    // An empty lane gets its points from the mode box or "Add point".
    if (owner == nullptr || ! hasShape (owner->lane))
        return;

    const auto mapping = currentMapping();
    const int hit = hitPoint (mapping, e.position);

    if (isPopupClick (e))
    {
        if (hit < 0)
            return;

        // A right-click on a dot is a complete edit and is applied at once, with no drag. Removing
        // the last point also turns the lane off.
        auto changed = owner->lane;
        changed.points.erase (changed.points.begin() + hit);
        if (changed.points.empty())
            changed.mode = AutomationLane::Off;
        owner->apply (std::move (changed));
        return;
    }

    // From here the panel's timer leaves the working lane alone, until mouseUp or one of the early
    // exits below clears the flag.
    captured = mapping;
    dragging = true;
    dragIndex = hit;

    if (hit < 0)
    {
        const auto& plot = mapping.plot;
        // A click in the margins adds nothing. The flag has to go down again, or mouseUp would
        // apply a lane nobody changed.
        if (e.position.x < plot.getX() || e.position.x >= plot.getRight() || e.position.y < plot.getY() || e.position.y >= plot.getBottom())
        {
            dragging = false;
            return;
        }

        auto& lane = owner->lane;
        const float position = mapping.positionAt (e.position.x);

        // The shaded way back of a glide-back loop is no place for a point.
        if (lane.mode == AutomationLane::Loop && position > lane.length)
        {
            dragging = false;
            return;
        }

        const float value = juce::jlimit (0.0f, 1.0f, mapping.valueAt (e.position.y));
        // Finds the place that keeps the points in order; at an equal position the new one goes
        // after the existing one. Among points at 0, 1 and 4, a click at 2.5 gets index 2.
        const auto after = std::upper_bound (lane.points.begin(), lane.points.end(), position,
                                             [] (float p, const AutomationPoint& point) { return p < point.position; });
        // Worked out before the insertion, which can make the iterator invalid.
        dragIndex = (int) (after - lane.points.begin());
        lane.points.insert (after, { position, value });
        // The rows must match the points again before the move below writes into the row with this
        // index.
        owner->rebuildRows();
    }

    // Runs for new and grabbed points alike, so even a click without any movement puts the point
    // on the grid.
    moveDraggedPoint (e.position, e.mods.isShiftDown());
}

void AutomationLaneEditor::Graph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        moveDraggedPoint (e.position, e.mods.isShiftDown());
}

void AutomationLaneEditor::Graph::mouseUp (const juce::MouseEvent&)
{
    // A right-click or a refused click also ends here, with nothing to apply.
    if (! dragging)
        return;

    // Ended before apply, so the timer and currentMapping go back to following the lane. The
    // processor hears of the drag here for the first time.
    dragging = false;
    dragIndex = -1;
    owner->apply (owner->lane);
}

void AutomationLaneEditor::Graph::moveDraggedPoint (juce::Point<float> mouse, bool fine)
{
    auto& lane = owner->lane;
    auto& points = lane.points;

    if (dragIndex < 0 || dragIndex >= (int) points.size())
        return;

    // The limits come from the neighbours in the list, so the index stays right for the whole drag
    // and the points stay in order.
    const auto index = (size_t) dragIndex;
    const bool isLoop = lane.mode == AutomationLane::Loop;

    // A point meets its neighbours but never passes them; the last point of a timeline moves at
    // most to the end of the range it was grabbed in.
    const float lower = index > 0 ? points[index - 1].position : (isLoop ? 0.0f : 1.0f);
    const float upper = index + 1 < points.size() ? points[index + 1].position : (isLoop ? lane.length : captured.rangeEnd);
    const float step = fine ? 0.01f : 0.125f;

    // Rounds to the grid: 2.3 becomes 2.25 in eighths, while with Shift 2.304 becomes 2.3.
    float position = std::round (captured.positionAt (mouse.x) / step) * step;
    // Limited after rounding, so a neighbour that is off the grid still holds: with the next point
    // at 2.3, a rounded 2.375 goes back to 2.3. The inner max keeps the limits in order for jlimit
    // if the upper one lies below the lower.
    position = juce::jlimit (lower, std::max (lower, upper), position);
    const float value = juce::jlimit (0.0f, 1.0f, captured.valueAt (mouse.y));
    points[index] = { position, value };

    // Writes the new values straight into the row rather than rebuilding the rows at each mouse
    // move.
    if (index < owner->rows.size())
    {
        auto& row = *owner->rows[index];
        row.position.setText (formatMeasure (position + owner->entryOffset), false);
        row.level.setText (formatLevel (owner->target, value), false);
        // These texts come from the drag, so losing the focus later must not commit them as typed
        // input.
        row.position.edited = row.level.edited = false;
    }

    repaint();
}

//==============================================================================
void AutomationLaneEditor::Graph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (OrvoLookAndFeel::panelRaised);
    g.fillRoundedRectangle (bounds, 5.0f);

    // The code below takes for granted that the lane is on and has at least one point.
    if (owner == nullptr || ! hasShape (owner->lane))
    {
        g.setColour (OrvoLookAndFeel::textDim);
        g.setFont (12.0f);
        g.drawText ("No shape yet", bounds, juce::Justification::centred);
        return;
    }

    const auto& lane = owner->lane;
    const auto mapping = currentMapping();
    const auto& plot = mapping.plot;
    const bool isLoop = lane.mode == AutomationLane::Loop;

    g.setFont (10.5f);

    if (isLoop && lane.snap)
    {
        g.setColour (OrvoLookAndFeel::textDim);
        g.drawText ("snaps back to the start", juce::Rectangle<float> (plot.getX(), plot.getY(), plot.getWidth(), 14.0f),
                    juce::Justification::centredRight);
    }
    else if (isLoop)
    {
        // The range is twice the loop's length here, so the way back fills the right half of the
        // plot.
        const float wayBackX = mapping.xOf (lane.length);
        const juce::Rectangle<float> wayBack (wayBackX, plot.getY(), plot.getRight() - wayBackX, plot.getHeight());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRect (wayBack);
        g.setColour (OrvoLookAndFeel::textDim);
        g.drawText ("glides back", wayBack.withHeight (14.0f), juce::Justification::centred);
    }

    if (plot.getWidth() > 0.0f)
    {
        g.setColour (OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0x59));
        // Cut to whole pixels so that the one-pixel lines stay sharp.
        for (float level : { 0.0f, 0.5f, 1.0f })
            g.fillRect (plot.getX(), (float) (int) mapping.yOf (level), plot.getWidth(), 1.0f);
    }

    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (10.0f);
    // The labels for the top and bottom levels are centred on their lines and end 2 pixels before
    // the plot.
    g.drawText (formatLevel (owner->target, 1.0f), juce::Rectangle<float> (0.0f, plot.getY() - 6.0f, 32.0f, 12.0f),
                juce::Justification::centredRight);
    g.drawText (formatLevel (owner->target, 0.0f), juce::Rectangle<float> (0.0f, plot.getBottom() - 6.0f, 32.0f, 12.0f),
                juce::Justification::centredRight);

    // valueAt counts measures from 0 where timeline positions count bars from 1.
    juce::Path shape;
    for (int i = 0; i <= shapeSamples; ++i)
    {
        const float p = mapping.rangeStart + (float) i * (mapping.rangeEnd - mapping.rangeStart) / (float) shapeSamples;
        const float value = lane.valueAt (isLoop ? p : p - 1.0f);
        const juce::Point<float> at (mapping.xOf (p), mapping.yOf (value));
        if (i == 0)
            shape.startNewSubPath (at);
        else
            shape.lineTo (at);
    }
    if (! shape.isEmpty())
    {
        g.setColour (OrvoLookAndFeel::accentBlue);
        g.strokePath (shape, juce::PathStrokeType (2.0f));
    }

    for (size_t i = 0; i < lane.points.size(); ++i)
    {
        // With no drag the index is -1 and matches no point.
        const bool grabbed = (int) i == dragIndex;
        const float radius = grabbed ? 5.0f : 3.5f;
        const juce::Point<float> centre (mapping.xOf (lane.points[i].position), mapping.yOf (lane.points[i].value));
        g.setColour (grabbed ? juce::Colours::white : OrvoLookAndFeel::accentBlue);
        g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    }

    paintPlayhead (g, mapping);
}

void AutomationLaneEditor::Graph::paintPlayhead (juce::Graphics& g, const Mapping& mapping)
{
    const auto& topics = owner->topics;

    if (! topics.transport.isPlaying())
        return;

    const auto& lane = owner->lane;
    const double measures = topics.lanes.automation.transportMeasures();
    double p = 0.0;

    if (lane.mode == AutomationLane::Loop)
    {
        // Taken from the transport alone, without the part's entry: at 13 measures an 8-bar cycle
        // stands at 5, which for a 4-bar glide-back loop is one bar into the way back.
        p = std::fmod (measures, (double) loopCycle (lane));
    }
    else
    {
        const int enter = owner->enterMeasure();
        // Measures count from 0 and timeline bars from 1, hence the added 1. For a part entering
        // at bar 5, 6.5 measures give 6.5 - 4 + 1 = 3.5.
        p = measures - (enter >= 2 ? enter - 1 : 0) + 1.0;
    }

    // Before the part enters, the timeline position is below 1 and no playhead is drawn; the same
    // goes for positions past the visible range.
    if (p < mapping.rangeStart || p > mapping.rangeEnd || mapping.plot.getHeight() <= 0.0f)
        return;

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    g.fillRect ((float) (int) mapping.xOf ((float) p), mapping.plot.getY(), 1.0f, mapping.plot.getHeight());
}
