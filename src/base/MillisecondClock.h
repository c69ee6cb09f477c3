#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The millisecond counter something times itself on: the system's high-resolution counter, unless
    a test replaces it to decide how much time passes between two looks, however slowly it runs.

    Set it before the clock is read on other threads; reading it is as safe as the function given.
*/
class MillisecondClock
{
public:
    /** Replaces the counter; an empty function gives the system's counter back. */
    void replace (std::function<double()> counter) { replacement = std::move (counter); }
    /** True while a test's counter stands in for the system's. */
    bool isReplaced() const noexcept { return replacement != nullptr; }
    /** The time on the clock, in milliseconds. */
    double now() const { return replacement != nullptr ? replacement() : juce::Time::getMillisecondCounterHiRes(); }

private:
    std::function<double()> replacement;
};
