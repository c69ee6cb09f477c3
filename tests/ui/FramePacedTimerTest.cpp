#include "ui/FramePacedTimer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct CountingTimer : juce::Timer
{
    int ticks = 0;
    void timerCallback() override { ++ticks; }
};
} // namespace

TEST (FramePacedTimer, InAWindowTheFramesTickAtThePeriodAndTheTimerRestsOutOfOneItRunsAgain)
{
    juce::Component component;
    component.setSize (40, 40);
    CountingTimer timer;
    timer.startTimer (33);
    FramePacedTimer pacing (component, timer, 33);

    // In no window the timer ticks by itself.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return timer.ticks >= 3; }, 2000));
    EXPECT_FALSE (pacing.isFollowingFrames());

    component.setVisible (true);
    component.addToDesktop (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pacing.isFollowingFrames(); }, 2000));
    EXPECT_FALSE (timer.isTimerRunning()) << "the frames wake the program anyway: no timer of its own";

    // At least a second of frames, and until the first tick came however late a loaded machine
    // delivers the frames; the ticks counted over that time never come more often than the period.
    timer.ticks = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto elapsed = [start] { return juce::Time::getMillisecondCounterHiRes() - start; };
    EXPECT_TRUE (runMessageLoopUntil ([&] { return timer.ticks > 0 && elapsed() >= 1000.0; }, 30000)) << "the frames tick it";
    EXPECT_LE (timer.ticks, (int) (elapsed() / 33.0) + 1) << "never more often than its period, at whatever rate the frames come";
    EXPECT_FALSE (timer.isTimerRunning());

    // Taken off the desktop, the window tells its component nothing: the watch finds out.
    component.removeFromDesktop();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! pacing.isFollowingFrames(); }, 3 * FramePacedTimer::watchMs));
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 33);
    timer.ticks = 0;
    EXPECT_TRUE (runMessageLoopUntil ([&] { return timer.ticks >= 3; }, 2000)) << "out of the window";
}

TEST (FramePacedTimer, AChildTakenOutOfItsWindowTicksByItselfAgain)
{
    juce::Component window, panel;
    window.setSize (80, 80);
    panel.setBounds (0, 0, 40, 40);
    window.addAndMakeVisible (panel);
    window.setVisible (true);
    window.addToDesktop (0);

    CountingTimer timer;
    timer.startTimer (66);
    FramePacedTimer pacing (panel, timer, 66);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pacing.isFollowingFrames() && timer.ticks >= 2; }, 2000));
    EXPECT_FALSE (timer.isTimerRunning());

    window.removeChildComponent (&panel);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 66);
    window.removeFromDesktop();
}
