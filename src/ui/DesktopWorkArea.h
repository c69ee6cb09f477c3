#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    The usable area of a display: the part that windows may cover, the display less the panels
    (a task bar, a dock, a menu strip) the desktop keeps for itself.

    JUCE gives the whole display as its usable area on Linux, where it reads no work area, so a
    window it centres or an alert it fits may lie under a panel. The window manager publishes its
    work area on the root window (`_NET_WORKAREA`, for each virtual desktop one rectangle, in the
    X server's pixels, across every monitor of the screen); a display's usable area is the part
    of its own area that lies in the work area of the desktop shown. Where no window manager
    publishes one, or it misses the display, the whole display is usable, as before. Without a
    display there is nothing to read and nothing changes.

    The property is read afresh on every call, over a connection of its own to the display that
    DISPLAY names, the one the toolkit opened: a panel may come or go while the program runs.
    The xcb library is loaded at run time, as the toolkit loads its own X libraries.

    Message thread only.
*/
struct DesktopWorkArea
{
    /** The usable area of the display, in the toolkit's logical pixels. */
    static juce::Rectangle<int> usableArea (const juce::Displays::Display& display);

    /** The usable area of the display that holds most of the area given (the nearest display
        when it lies on none), in logical pixels; empty without a display. */
    static juce::Rectangle<int> usableAreaAround (juce::Rectangle<int> area);

    /** The usable area of the display for a published work area, in the X server's physical
        pixels (none where none is published): the part of the display inside it, scaled as the
        display is, or the whole display where the work area misses it. */
    static juce::Rectangle<int> usableArea (const juce::Displays::Display& display,
                                            std::optional<juce::Rectangle<int>> workArea);

    /** The work area the window manager publishes for the desktop shown, in physical pixels;
        none without a display, a window manager that publishes one, or the xcb library. */
    static std::optional<juce::Rectangle<int>> published();
};
