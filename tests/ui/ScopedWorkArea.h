// A desktop panel on the test's own laptop screen: the work area a window manager publishes on the
// root window, set and removed with xprop.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace orvo::test
{
/** True on a display of the test's own (with-display.sh starts one for the suites that write the
    root window's properties and says so) whose screen is 1366 x 768. Never a desktop in use:
    its panels' work area is not the test's to change. */
inline bool onOwnLaptopScreen()
{
    const auto* own = std::getenv ("ORVO_TEST_OWN_DISPLAY");
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return own != nullptr && display != nullptr && display->totalArea == juce::Rectangle<int> (0, 0, 1366, 768);
}

/** Why a test that is not onOwnLaptopScreen() skips. */
inline const char* const needsOwnLaptopScreen = "needs a 1366 x 768 display of its own: run it through tests/support/with-display.sh";

/** Runs xprop on the root window with the arguments; true once it ended well, by which time the
    server has made the change. */
inline bool xpropRoot (const juce::StringArray& arguments)
{
    juce::StringArray command { "xprop", "-root" };
    command.addArray (arguments);
    juce::ChildProcess xprop;
    return xprop.start (command, 0) && xprop.waitForProcessToFinish (60000) && xprop.getExitCode() == 0;
}

/** For as long as it lives, the root window says what a window manager with a panel says: the
    work area of each virtual desktop and, when given, which desktop is shown. Removes both again
    when it goes. Build it only where onOwnLaptopScreen(). */
class ScopedWorkArea
{
public:
    explicit ScopedWorkArea (juce::Rectangle<int> area) : ScopedWorkArea ({ area }) {}

    ScopedWorkArea (std::initializer_list<juce::Rectangle<int>> desktops, int shownDesktop = -1)
    {
        juce::StringArray numbers;
        for (const auto& area : desktops)
            for (auto n : { area.getX(), area.getY(), area.getWidth(), area.getHeight() })
                numbers.add (juce::String (n));

        EXPECT_TRUE (xpropRoot ({ "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", numbers.joinIntoString (",") }));
        if (shownDesktop >= 0)
        {
            EXPECT_TRUE (xpropRoot ({ "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP", juce::String (shownDesktop) }));
        }
    }

    ~ScopedWorkArea()
    {
        EXPECT_TRUE (xpropRoot ({ "-remove", "_NET_WORKAREA", "-remove", "_NET_CURRENT_DESKTOP" }));
    }

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedWorkArea)
};
} // namespace orvo::test
