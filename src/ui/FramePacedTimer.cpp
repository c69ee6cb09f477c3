#include "ui/FramePacedTimer.h"

#include "ui/HiddenFromView.h"

FramePacedTimer::FramePacedTimer (juce::Component& c, juce::Timer& t, int period)
    : owner (c), timer (t), periodMs (period), frames (&c, [this] { frame(); })
{
    owner.addComponentListener (this);
}

FramePacedTimer::~FramePacedTimer()
{
    juce::Timer::stopTimer();
    owner.removeComponentListener (this);
}

void FramePacedTimer::frame()
{
    const double now = juce::Time::getMillisecondCounterHiRes();

    // The owner may start its timer again at any time (to change its period, say): the frames
    // keep the ticks all the same.
    if (timer.isTimerRunning())
        timer.stopTimer();

    if (! followingFrames)
    {
        followingFrames = true;
        dueMs = now;
        juce::Timer::startTimer (watchMs);
    }

    if (now < dueMs)
        return;

    // Due times advance by whole periods, so that frames at another rate keep the period on
    // average; after a stall (a long paint, a modal loop) the ticks start afresh instead of
    // catching up. A minimised window still has frames, but its ticks have nothing to show:
    // they come as seldom as a paced timer's.
    const int period = HiddenFromView::isWindowHidden (owner) ? HiddenFromView::hiddenWindowTickMs : periodMs;
    dueMs += period;
    if (dueMs <= now)
        dueMs = now + period;

    timer.timerCallback();
}

void FramePacedTimer::resumeTimerOutOfWindow()
{
    // Out of its window no frame comes: the timer ticks by itself again.
    if (followingFrames && owner.getPeer() == nullptr)
    {
        followingFrames = false;
        juce::Timer::stopTimer();
        timer.startTimer (periodMs);
    }
}

void FramePacedTimer::componentParentHierarchyChanged (juce::Component&)
{
    resumeTimerOutOfWindow();
}

void FramePacedTimer::timerCallback()
{
    resumeTimerOutOfWindow();
}
