#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Where a window goes on its display: into the usable area (the display less the panels the
    desktop keeps for itself, as DesktopWorkArea reads it), frame and all.

    A window that lies in the usable area stays where it is, and one that could but does not, such
    as a position saved on a larger screen or a tool window centred over an editor that runs past
    the screen's edge, moves only as far as it takes to come in. A window too large for the area
    keeps its top and its left in it: the application's window has a fixed size, which a small
    screen cannot hold, and its title bar, by which the user moves it, and the editor's header,
    with the template and instrument menus, the key and the settings, run along its top, and the
    header's menus start at its left; what does not fit is its bottom and its right.

    The frame the window manager draws around the window counts as part of it. The bounds are those
    of the window inside the frame, as JUCE's components give them.
*/
struct WindowPlacement
{
    /** How far inside the display the toolkit keeps a window it centres around a component. The
        editor's tool windows and alerts, which it centres, keep as far inside the usable area. */
    static constexpr int centringMargin = 12;

    /** The bounds the window of the given bounds, in a frame of the given borders, takes on a
        display whose usable area is given. */
    static juce::Rectangle<int> place (juce::Rectangle<int> window,
                                       juce::BorderSize<int> frame,
                                       juce::Rectangle<int> usableArea) noexcept
    {
        const auto framed = frame.addedTo (window);

        const auto inside = [] (int start, int size, int areaStart, int areaEnd)
        {
            return juce::jlimit (areaStart, juce::jmax (areaStart, areaEnd - size), start);
        };

        return frame.subtractedFrom (framed.withPosition (inside (framed.getX(), framed.getWidth(), usableArea.getX(), usableArea.getRight()),
                                                          inside (framed.getY(), framed.getHeight(), usableArea.getY(), usableArea.getBottom())));
    }
};
