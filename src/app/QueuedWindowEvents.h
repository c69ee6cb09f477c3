#pragma once

#include <juce_events/juce_events.h>

/**
    Hands the windows the X events that wait in Xlib's queue while nothing is left to read on the
    display's connection.

    The message loop runs the toolkit's X event handler only when the connection has data to read.
    A call that waits for a reply from the X server (the pointer's place, asked for by the tooltip
    window's timer; the wait for a finished shared-memory paint) first reads every event that came
    before the reply into Xlib's queue. When no event follows them, the connection stays quiet and
    they stay queued: a click or a key press does nothing until another event comes in, often the
    pointer's next move. This timer looks into that queue once a frame and runs the handler while
    anything waits there.

    Make it on the message thread; it does nothing while no display is open.
*/
class QueuedWindowEvents : private juce::Timer
{
public:
    static constexpr int periodMs = 16;

    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    /** Runs the toolkit's X event handler when Xlib holds events that it has read and nobody has
        taken yet; returns whether it ran. */
    bool deliver();

    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedWindowEvents)
};
