#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Tells the polling timers of the window whether anything they repaint could be seen, so that a
    minimised or hidden window spends no time painting what nobody sees.

    A component is hidden from view when it lies in a window on the desktop and either it or a
    component above it is hidden, or the window is minimised. A component in no window at all is
    not: it is painted only into pictures taken on purpose, so its timers keep their state up to
    date as usual.

    Asking the window system whether a window is minimised is a round trip to the display server,
    and several timers ask it many times a second; the answer for a window is therefore kept for
    a short while (checkIntervalMs). A window being restored shows its whole face again at once, so
    a tick or two spent unpainted after a restore shows nothing stale.

    Message thread only.
*/
struct HiddenFromView
{
    /** How long the minimised state of a window is trusted before the display server is asked again. */
    static constexpr juce::uint32 checkIntervalMs = 100;

    /** True when the component lies in a window that shows nothing of it now. */
    static bool check (const juce::Component& component);

    HiddenFromView() = delete;
};
