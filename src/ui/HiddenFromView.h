#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Tells the polling timers of the window whether anything they would repaint can be seen, so
    that a minimised or hidden window spends no time painting what nobody sees.

    A component is hidden from view when it lies in a window on the desktop and either it or a
    component above it is hidden, or the window is minimised. A component in no window at all is
    not: it is painted only into pictures taken on purpose, so its timers keep their state up to
    date as usual.

    While the whole window is minimised or hidden its polls have nothing to do for a long while,
    yet every tick still wakes the program; a paced timer then ticks only every
    hiddenWindowTickMs, and gets its own period back at the first tick that finds the window shown
    again. The window's own repaint shows everything as it is when it comes back.

    Asking the window system whether a window is minimised is a round trip to the display server,
    and several timers ask many times a second; the answer for a window is therefore kept for a
    short while (checkIntervalMs).

    Message thread only.
*/
struct HiddenFromView
{
    /** How long the minimised state of a window is trusted before the display server is asked again. */
    static constexpr juce::uint32 checkIntervalMs = 100;
    /** The period of a paced timer while its window is minimised or hidden. */
    static constexpr int hiddenWindowTickMs = 250;

    /** True when the component lies in a window that shows nothing of it now. */
    static bool check (const juce::Component& component);

    /** True when the component's window is minimised or hidden as a whole. */
    static bool isWindowHidden (const juce::Component& component);

    /** For the tick of a timer that polls for the component and runs every periodMs while the
        component's window shows: true when the component is hidden from view, so that the tick
        has nothing to repaint. While the whole window is minimised or hidden the timer is slowed
        to hiddenWindowTickMs; a timer that is not running is left stopped. */
    static bool checkAndPace (const juce::Component& component, juce::Timer& timer, int periodMs);

    HiddenFromView() = delete;
};
