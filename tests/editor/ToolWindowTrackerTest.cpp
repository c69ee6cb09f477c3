// The window's tool window record: closing everything still open, including windows whose
// closing closes another.
#include "editor/ToolWindowTracker.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A tool window that takes another window with it when it goes, as a window owning a helper
    window would. */
struct ChainedWindow : juce::DialogWindow
{
    ChainedWindow() : juce::DialogWindow ("Tool", juce::Colours::grey, true, false) {}
    ~ChainedWindow() override { delete follower.getComponent(); }
    juce::Component::SafePointer<juce::Component> follower;
};
} // namespace

TEST (ToolWindowTrackerTest, CloseAllDeletesEachOpenWindowOnceEvenWhenOneClosesAnother)
{
    using Kind = ToolWindowTracker::Kind;
    ToolWindowTracker tracker;

    auto* states = new ChainedWindow();
    auto* grid = new ChainedWindow();
    auto* other = new juce::DialogWindow ("Other", juce::Colours::grey, true, false);
    // The first deleted takes a later tracked window and a window given by the caller with it.
    auto* loudness = new ChainedWindow();
    loudness->follower = grid;
    grid->follower = other;
    tracker.window (Kind::loudness) = loudness;
    tracker.window (Kind::states) = states;
    tracker.window (Kind::arrangementGrid) = grid;

    const juce::Component::SafePointer<juce::Component> watched[] { loudness, states, grid, other };
    tracker.closeAll ({ other });

    for (const auto& window : watched)
        EXPECT_EQ (window.getComponent(), nullptr);
    for (auto kind : { Kind::loudness, Kind::checkTemplate, Kind::oscMapping, Kind::ccMappings, Kind::states, Kind::arrangementGrid })
        EXPECT_EQ (tracker.window (kind), nullptr);
}
