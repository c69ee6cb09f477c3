// The drum grid's mouse handling: painting steps on and off with a press and drag, a lane's mute
// by a click on its name and its level by a drag across it, the Euclidean switch, the menus of a
// cell or a lane, and scrolling the lanes with the wheel. Every change of the lanes goes through
// editLanes; the gestures decide how those changes group into undo steps.
#include "editor/parts/DrumPatternPanel.h"

#include "processor/UndoHistory.h"
#include "ui/PopupClick.h"

namespace
{
/** How far a press on a lane's name must move sideways before it sets the level instead of
    toggling the mute. */
constexpr int levelDragThreshold = 4;
} // namespace

void DrumPatternPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto part = selectedDrumPart();
    const auto hit = hitTest (e.getPosition());

    if (! part || hit.area == Area::none)
        return;

    const bool popup = isPopupClick (e);
    const bool euclidean = part->drumLanes[(size_t) hit.lane].euclidean;
    const int lane = hit.lane;
    const auto setEuclidean = [lane] (bool on)
    {
        return [lane, on] (std::vector<DrumLane>& lanes)
        {
            if (lane < (int) lanes.size())
                lanes[(size_t) lane].euclidean = on;
        };
    };

    switch (hit.area)
    {
        case Area::laneName:
            if (popup)
            {
                showLaneMenu (lane);
            }
            else
            {
                // A level drag that never saw its release must not leave its gesture open for ever.
                if (pressedNameLane >= 0 && levelDrag)
                    topics.undoHistory.endNamedGesture();

                pressedNameLane = lane;
                pressX = e.x;
                levelDrag = false;
            }
            break;

        case Area::euclideanButton:
            if (! euclidean)
            {
                editLanes (setEuclidean (true));
                showEuclideanEditor (lane);
            }
            else if (popup)
            {
                editLanes (setEuclidean (false));
            }
            else
            {
                showEuclideanEditor (lane);
            }
            break;

        case Area::stepCell:
            if (euclidean)
                showEuclideanEditor (lane);
            else if (popup)
                showCellMenu (lane, hit.step);
            else
                startPaintStroke (lane, hit.step);
            break;

        case Area::none:
            break;
    }
}

void DrumPatternPanel::startPaintStroke (int lane, int step)
{
    const auto part = selectedDrumPart();

    if (! part)
        return;

    // A press that never saw its release must not leave its gesture open for ever.
    if (painting)
        topics.undoHistory.endNamedGesture();

    // The pressed step decides for the whole stroke: switching steps on, or off.
    paintVelocity = part->drumLanes[(size_t) lane].velocities[(size_t) step] == 0 ? paintOnVelocity : 0;
    painting = true;
    lastPaintedLane = lane;
    lastPaintedStep = step;
    topics.undoHistory.beginNamedGesture ("Drum Pattern");
    paintCell (lane, step);
}

void DrumPatternPanel::paintCell (int lane, int step)
{
    editLanes ([lane, step, velocity = paintVelocity] (std::vector<DrumLane>& lanes)
    {
        if (lane < (int) lanes.size() && step >= 0 && step < DrumLane::numSteps)
            lanes[(size_t) lane].velocities[(size_t) step] = (std::uint8_t) velocity;
    });
}

void DrumPatternPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto part = selectedDrumPart();

    if (! part)
        return;

    if (pressedNameLane >= 0)
    {
        if (! levelDrag)
        {
            if (std::abs (e.x - pressX) < levelDragThreshold)
                return;

            levelDrag = true;
            topics.undoHistory.beginNamedGesture (laneShowsVelocity (pressedNameLane) ? "Drum Velocity" : "Drum Volume");
        }

        const int row = pressedNameLane - firstVisibleLane;

        if (row >= 0 && row < getVisibleRows() && pressedNameLane < (int) part->drumLanes.size())
            setLaneBarFromX (pressedNameLane, (float) e.x);

        return;
    }

    if (! painting)
        return;

    const auto hit = hitTest (e.getPosition());

    if (hit.area != Area::stepCell || (hit.lane == lastPaintedLane && hit.step == lastPaintedStep))
        return;

    const auto& lane = part->drumLanes[(size_t) hit.lane];

    if (lane.euclidean)
        return;

    lastPaintedLane = hit.lane;
    lastPaintedStep = hit.step;

    // Steps already on keep their own velocity, chance and ratchets while painting on.
    const bool isOn = lane.velocities[(size_t) hit.step] > 0;

    if (isOn != (paintVelocity > 0))
        paintCell (hit.lane, hit.step);
}

void DrumPatternPanel::mouseUp (const juce::MouseEvent&)
{
    if (painting)
    {
        painting = false;
        topics.undoHistory.endNamedGesture();
    }

    if (pressedNameLane >= 0)
    {
        if (levelDrag)
        {
            topics.undoHistory.endNamedGesture();
        }
        else
        {
            editLanes ([lane = pressedNameLane] (std::vector<DrumLane>& lanes)
            {
                if (lane < (int) lanes.size())
                    lanes[(size_t) lane].muted = ! lanes[(size_t) lane].muted;
            });
        }

        pressedNameLane = -1;
        levelDrag = false;
    }
}

void DrumPatternPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto part = selectedDrumPart();

    if (! part)
        return;

    // One lane per wheel event, whatever its size: lanes are few, and a fling should not skip any.
    const int direction = wheel.deltaY > 0.0f ? -1 : wheel.deltaY < 0.0f ? 1 : 0;
    const int lastFirst = juce::jmax (0, (int) part->drumLanes.size() - getVisibleRows());
    const int first = juce::jlimit (0, lastFirst, firstVisibleLane + direction);

    if (first != firstVisibleLane)
    {
        firstVisibleLane = first;
        repaint();
    }
}
