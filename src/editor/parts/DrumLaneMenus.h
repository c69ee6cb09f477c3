#pragma once

#include "editor/parts/DrumPatternPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The two popup menus of the drum grid: the cell menu of one step (its velocity, chance and
    ratchet, and clearing the whole grid) and the lane menu of one lane (mute, solo, clearing and
    randomizing its steps, its Euclidean rhythm, its level mode and levels, replacing and removing
    its drum).

    Every change of the lanes goes through DrumPatternPanel::editLanes and so becomes one
    "Drum Pattern" undo step; the level mode is the panel's own memory and no undo step. The menus
    answer later: the result keeps the part and drum key of the lane it opened on and does nothing
    once the panel, the part's selection or the lane has gone.

    Message thread only.
*/
class DrumLaneMenus
{
public:
    /** Result IDs of the cell menu. */
    enum CellItem
    {
        cellOff = 1, cellGhost = 2, cellNormal = 3, cellAccent = 4,
        cellChanceFirst = 10, // 10..13: 100, 75, 50, 25 percent
        cellRatchetFirst = 21, // 21..24: 1 to 4 strokes
        cellClearGrid = 30
    };

    /** Result IDs of the lane menu; their order on screen differs. */
    enum LaneItem
    {
        laneMute = 1, laneSolo = 2, laneClear = 3, laneRandomize = 4, laneEuclidean = 5, laneResetVolume = 6,
        laneRemove = 7, laneAdjustVolume = 8, laneAdjustVelocity = 9, laneResetVelocity = 10, laneReplace = 11
    };

    /** Shows the menu of a step of a lane of the selected drum part; nothing when they do not exist. */
    static void showCellMenu (DrumPatternPanel& panel, int lane, int step);
    /** Shows the menu of a lane of the selected drum part; nothing when it does not exist. */
    static void showLaneMenu (DrumPatternPanel& panel, int lane);

    /** The menus as they show now; empty menus without such a lane or step. */
    static juce::PopupMenu buildCellMenu (const DrumPatternPanel& panel, int lane, int step);
    static juce::PopupMenu buildLaneMenu (const DrumPatternPanel& panel, int lane);

    /** Carry out a menu's result on the kept lane, when it is still there. The drum chooser of
        "Replace this drum..." points at the given screen area. */
    static void cellItemChosen (DrumPatternPanel& panel, const DrumPatternPanel::KeptLane& kept, int step, int result);
    static void laneItemChosen (DrumPatternPanel& panel, const DrumPatternPanel::KeptLane& kept, int result, juce::Rectangle<int> chooserArea);

    DrumLaneMenus() = delete;
};
