#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Runs a component's polling timer in step with the frames of the window the component shows in.

    Every window already wakes the program at each frame of its display to send what was repainted
    since the last one. A poll of its own at a period unrelated to the frames adds a wake-up of the
    timer thread and of the message thread at every tick, which costs far more than a tick that
    finds nothing new. While the component lies in a window, this therefore stops the timer and
    calls its timerCallback from the window's frames instead, once every periodMs on average (a
    tick comes at the first frame after it is due). While the component lies in no window (it is
    painted only into pictures taken on purpose) the timer runs by itself as before; it is
    started again when the component leaves its window.

    For a timer that runs for the component's whole life: the owner starts it as usual, and stops
    it only as the component goes. Message thread only.
*/
class FramePacedTimer final : private juce::ComponentListener
{
public:
    FramePacedTimer (juce::Component& owner, juce::Timer& timer, int periodMs);
    ~FramePacedTimer() override;

    /** True while the window's frames call the timer's ticks. */
    bool isFollowingFrames() const noexcept { return followingFrames; }

private:
    void frame();
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& owner;
    juce::Timer& timer;
    const int periodMs;
    bool followingFrames = false;
    double dueMs = 0.0;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (FramePacedTimer)
};
