#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Tells the polling timers of the window whether anything they repaint could be seen, so that a
    minimised or hidden window spends no time painting what nobody sees.

    A component is hidden from view when it lies in a window on the desktop and either it or a
    component above it is hidden, or the window is minimised. A component in no window at all is
    not: it is painted only into pictures taken on purpose, so its timers keep their state up to
    date as usual.

    While the whole window is minimised or hidden its polls have nothing to do for a long while,
    and every tick still wakes the program; a timer paced by checkAndPace then ticks only every
    hiddenWindowTickMs until the window shows again, and gets its own period back at that tick.
    The window's own repaint shows everything as it is when it comes back.

    Asking the window system whether a window is minimised is a round trip to the display server,
    and several timers ask it many times a second; the answer for a window is therefore kept for a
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

    /** check() for the tick of a timer that polls for the component, running with periodMs while
        the component's window shows; while the window is minimised or hidden the timer is slowed
        to hiddenWindowTickMs. A timer that is not running is left stopped. */
    static bool checkAndPace (const juce::Component& component, juce::Timer& timer, int periodMs);

    HiddenFromView() = delete;
};
