// The usable area of a display: the work area the window manager publishes, carried into each
// display at its scale, read from the root window, and the application's window placed in it.
#include "ui/DesktopWorkArea.h"
#include "ui/ScopedWorkArea.h"
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace DesktopWorkAreaTest
{
// Makes a display whose user area equals its total area, so a smaller result can only come from
// the work area handed in. The logical rectangle is in scaled units, the top left corner in
// physical pixels.
juce::Displays::Display display (juce::Rectangle<int> logical, juce::Point<int> physicalTopLeft, double scale)
{
    juce::Displays::Display d;
    d.totalArea = d.userArea = logical;
    d.topLeftPhysical = physicalTopLeft;
    d.scale = scale;
    return d;
}

const juce::Rectangle<int> laptop (0, 0, 1366, 768);
// The 30 px panel and the 738 px below it make up the full height of 768.
const juce::Rectangle<int> belowTopPanel (0, 30, 1366, 738);
} // namespace DesktopWorkAreaTest

using namespace DesktopWorkAreaTest;

TEST (DesktopWorkArea, TheWorkAreaCarriesIntoEachDisplayAtItsScale)
{
    using Area = std::optional<juce::Rectangle<int>>;
    struct Case
    {
        const char* what;
        juce::Displays::Display display;
        Area workArea; // physical pixels, across every monitor
        juce::Rectangle<int> usable;
    };

    const auto alone = display (laptop, {}, 1.0);
    // A second monitor right of a first of 1920 x 1080, in the logical place the toolkit gives it.
    const auto second = display ({ 1920, 0, 1366, 768 }, { 1920, 0 }, 1.0);
    // At scale 2 this monitor covers physical x from 1920 to 1920 + 2 x 1366 = 4652. The work
    // area's part on it starts 0, 60 from its corner and measures 2732 x 1476; halved and moved to
    // the logical corner, that gives 1920, 30, 1366, 738.
    const auto secondAtTwo = display ({ 1920, 0, 1366, 768 }, { 1920, 0 }, 2.0);

    // Work areas span all monitors, so each expectation is the part on the given display, divided
    // by its scale: at 1.5, 45 becomes 30 and 1035 becomes 690. The last area ends at x = 1920,
    // just where the second monitor begins, so nothing overlaps and the display's own user area is
    // the answer.
    const Case cases[] {
        { "none published",                       alone,                                { },                            laptop },
        { "a panel along the top",                alone,                                belowTopPanel,                  belowTopPanel },
        { "a panel along the bottom",             alone,                                juce::Rectangle<int> (0, 0, 1366, 738), { 0, 0, 1366, 738 } },
        { "a dock at the left",                   alone,                                juce::Rectangle<int> (48, 0, 1318, 768), { 48, 0, 1318, 768 } },
        { "at scale 2, a panel of 60 pixels",     display (laptop, {}, 2.0),            juce::Rectangle<int> (0, 60, 2732, 1476), belowTopPanel },
        { "at scale 1.5, a panel of 45 pixels",   display ({ 0, 0, 1280, 720 }, {}, 1.5), juce::Rectangle<int> (0, 45, 1920, 1035), { 0, 30, 1280, 690 } },
        { "the second monitor of two",            second,                               juce::Rectangle<int> (0, 30, 3286, 738), { 1920, 30, 1366, 738 } },
        { "the second monitor, at scale 2",       secondAtTwo,                          juce::Rectangle<int> (0, 60, 4652, 1476), { 1920, 30, 1366, 738 } },
        { "a work area on the other monitor",     second,                               juce::Rectangle<int> (0, 30, 1920, 1050), second.userArea },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DesktopWorkArea::usableArea (c.display, c.workArea), c.usable) << c.what;
}

TEST (DesktopWorkArea, ReadsTheWorkAreaOfTheDesktopShownFromTheRootWindow)
{
    if (! onOwnLaptopScreen())
        GTEST_SKIP() << needsOwnLaptopScreen;

    // A small rectangle in the middle of the screen, enough to say which display is meant.
    const auto centre = laptop.withSizeKeepingCentre (10, 10);
    EXPECT_FALSE (DesktopWorkArea::published().has_value());
    EXPECT_EQ (DesktopWorkArea::usableAreaAround (centre), laptop) << "without a work area, the whole screen";

    struct Case
    {
        const char* what;
        std::initializer_list<juce::Rectangle<int>> desktops;
        // Counted from 0: 1 picks the second area. With 3 and a single area listed, the first area
        // is expected instead.
        int shownDesktop;
    };

    const Case cases[] {
        { "one desktop, a panel along the top",          { belowTopPanel },         -1 },
        { "the second of two desktops shown",            { laptop, belowTopPanel }, 1 },
        { "a desktop shown that has no area of its own", { belowTopPanel },         3 },
    };

    for (const auto& c : cases)
    {
        // Lives for one turn of the loop, so each case starts without the previous one's area; the
        // check after the loop relies on the same removal.
        ScopedWorkArea panel (c.desktops, c.shownDesktop);
        EXPECT_EQ (DesktopWorkArea::published(), std::optional<juce::Rectangle<int>> (belowTopPanel)) << c.what;
        EXPECT_EQ (DesktopWorkArea::usableAreaAround (centre), belowTopPanel) << c.what;
    }

    EXPECT_EQ (DesktopWorkArea::usableAreaAround (centre), laptop) << "once the panel is gone, the whole screen again";
}

TEST (DesktopWorkArea, TheApplicationsWindowAndItsFrameComeBelowATopPanel)
{
    if (! onOwnLaptopScreen())
        GTEST_SKIP() << needsOwnLaptopScreen;

    // Set up before placing, since the usable area is asked for inside the loop.
    ScopedWorkArea panel (belowTopPanel);

    // The editor's fixed window, centred on the screen, as the application's placer finds its display.
    const juce::Rectangle<int> centred (63, -116, 1240, 1000);
    // The window's 1000 px exceed the 738 available, so the test insists on the top edge: with the
    // 20 px title bar the content has to start at y = 50, without a frame at 30. The width fits,
    // so x stays at (1366 - 1240) / 2 = 63.
    for (const auto& frame : { juce::BorderSize<int> (20, 1, 1, 1), juce::BorderSize<int>() })
    {
        // The centred window begins above the screen, at y = -116, so its centre is used to find
        // the display; with the larger frame that is about 683, 374.
        const auto* screen = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (frame.addedTo (centred).getCentre());
        ASSERT_NE (screen, nullptr);
        const auto placed = WindowPlacement::place (centred, frame, DesktopWorkArea::usableArea (*screen));
        EXPECT_EQ (frame.addedTo (placed).getY(), 30) << "the frame's top with a title bar of " << frame.getTop();
        EXPECT_EQ (placed.getX(), 63);
    }
}
