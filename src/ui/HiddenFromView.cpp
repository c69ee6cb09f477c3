#include "ui/HiddenFromView.h"

#include <algorithm>
#include <vector>

namespace
{
/** The last answer of one window about whether it is minimised. */
struct MinimisedAnswer
{
    const juce::ComponentPeer* window = nullptr;
    juce::uint32 askedAt = 0;
    bool minimised = false;
};

bool isMinimised (const juce::ComponentPeer& window)
{
    // A handful of windows at most: the main window and the tool windows open beside it.
    static std::vector<MinimisedAnswer> answers;
    const auto now = juce::Time::getMillisecondCounter();

    for (auto& answer : answers)
    {
        if (answer.window != &window)
            continue;

        if (now - answer.askedAt >= HiddenFromView::checkIntervalMs)
            answer = { &window, now, window.isMinimised() };
        return answer.minimised;
    }

    // A new window: forget those that have closed since, which are no longer on the desktop.
    answers.erase (std::remove_if (answers.begin(), answers.end(), [] (const MinimisedAnswer& a)
                   {
                       for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                           if (juce::ComponentPeer::getPeer (i) == a.window)
                               return false;
                       return true;
                   }),
                   answers.end());

    answers.push_back ({ &window, now, window.isMinimised() });
    return answers.back().minimised;
}
} // namespace

bool HiddenFromView::check (const juce::Component& component)
{
    const auto* window = component.getPeer();
    if (window == nullptr)
        return false;

    for (const auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return true;

    return isMinimised (*window);
}

bool HiddenFromView::isWindowHidden (const juce::Component& component)
{
    const auto* window = component.getPeer();
    return window != nullptr && (! component.getTopLevelComponent()->isVisible() || isMinimised (*window));
}

bool HiddenFromView::checkAndPace (const juce::Component& component, juce::Timer& timer, int periodMs)
{
    if (component.getPeer() == nullptr)
        return false;

    const bool windowHidden = isWindowHidden (component);
    const int wanted = windowHidden ? hiddenWindowTickMs : periodMs;

    if (timer.isTimerRunning() && timer.getTimerInterval() != wanted)
        timer.startTimer (wanted);

    return windowHidden || check (component);
}
