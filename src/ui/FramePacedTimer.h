#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Runs a component's polling timer in step with the frames of the window the component shows in.

    Every window already wakes the program at each frame of its display to send what was repainted
    since the last one. A poll of its own at a period unrelated to the frames adds a wake-up of the
    timer thread and of the message thread at every tick, which costs far more than a tick that
    finds nothing new. While the component lies in a window, this therefore stops the timer and
    calls its timerCallback from the window's frames instead: once every periodMs on average, at
    the first frame after the tick is due, and only every HiddenFromView::hiddenWindowTickMs while
    the window is minimised. While the component lies in no window (it is painted only into
    pictures taken on purpose) the timer runs by itself as before; it is started again when the
    component leaves its window. A window taken off the desktop tells its components nothing, so
    while the frames tick, a check once a second (watchMs) sees whether the window is still there.

    For a timer that runs for the component's whole life: the owner starts it as usual, and stops
    it only as the component goes. Message thread only.
*/
class FramePacedTimer final : private juce::ComponentListener,
                              private juce::Timer
{
public:
    FramePacedTimer (juce::Component& owner, juce::Timer& timer, int periodMs);
    ~FramePacedTimer() override;

    /** True while the window's frames call the timer's ticks. */
    bool isFollowingFrames() const noexcept { return followingFrames; }

    static constexpr int watchMs = 1000;

private:
    void frame();
    /** Gives the ticks back to the timer when the component is in no window any more. */
    void resumeTimerOutOfWindow();
    void componentParentHierarchyChanged (juce::Component&) override;
    void timerCallback() override;

    juce::Component& owner;
    juce::Timer& timer;
    const int periodMs;
    bool followingFrames = false;
    double dueMs = 0.0;
    juce::VBlankAttachment frames;

    JUCE_DECLARE_NON_COPYABLE (FramePacedTimer)
};
