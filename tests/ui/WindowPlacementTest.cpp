/*
 * Checks a placement function against a table of screens, window frames and starting positions. It
 * takes the window's bounds without the frame, the frame's borders and the usable area, and
 * returns the bounds moved as little as needed to bring the framed window inside. Where the window
 * is too large to fit, its top and left edges win and the rest hangs over. No real window or
 * display is involved, so the cases run on any machine.
 */
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
// The editor's fixed page, and the frame openbox draws around it: a title bar of 20 and borders of 1.
constexpr int width = 1240, height = 1000;
// The order is top, left, bottom, right. The framed window therefore measures 1242 by 1021.
const juce::BorderSize<int> openboxFrame { 20, 1, 1, 1 };
const juce::BorderSize<int> noFrame;

// The far edges limit the position first and the near edges last. Saved at y 500 on a height of
// 1080, the window comes up to 1080 - 1000 - 1 = 79. On a height of 768 the same sum gives -233,
// which the top limit then raises to 20, the height of the title bar. In the other order the title
// bar would end up off the screen.
TEST (WindowPlacement, KeepsTheTopAndTheLeftOfTheWindowWithItsFrameInTheUsableArea)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> usableArea;
        juce::BorderSize<int> frame;
        // Both points are the top left corner of the window without its frame, so a framed window
        // flush with the screen's corner is at 1, 20.
        juce::Point<int> before; // where the window is: centred, or a saved position
        juce::Point<int> after;
    };

    const Case cases[] {
        { "1366x768 centred, no window manager",           { 0, 0, 1366, 768 },    noFrame,      { 63, -116 },   { 63, 0 } },
        { "1366x768 centred, framed",                      { 0, 0, 1366, 768 },    openboxFrame, { 63, -116 },   { 63, 20 } },
        { "1366x768 below a panel of 30, framed",          { 0, 30, 1366, 738 },   openboxFrame, { 63, -101 },   { 63, 50 } },
        { "1366x768 above a panel of 30, no frame",        { 0, 0, 1366, 738 },    noFrame,      { 63, -131 },   { 63, 0 } },
        { "1366x768 beside a panel of 40 on the left",     { 40, 0, 1326, 768 },   openboxFrame, { 83, -116 },   { 83, 20 } },
        { "1600x1200 centred stays",                       { 0, 0, 1600, 1200 },   openboxFrame, { 180, 100 },   { 180, 100 } },
        { "1600x1200 saved position stays",                { 0, 0, 1600, 1200 },   openboxFrame, { 5, 21 },      { 5, 21 } },
        { "1920x1080 centred stays",                       { 0, 0, 1920, 1080 },   openboxFrame, { 340, 40 },    { 340, 40 } },
        { "1920x1080 centred, no frame, stays",            { 0, 0, 1920, 1080 },   noFrame,      { 340, 40 },    { 340, 40 } },
        { "1920x1080 at the bottom exactly stays",         { 0, 0, 1920, 1080 },   openboxFrame, { 679, 79 },    { 679, 79 } },
        { "1920x1080 saved off the bottom comes up",       { 0, 0, 1920, 1080 },   openboxFrame, { 340, 500 },   { 340, 79 } },
        { "1920x1080 saved with the title bar above",      { 0, 0, 1920, 1080 },   openboxFrame, { 340, 5 },     { 340, 20 } },
        { "1366x768 saved off the bottom of a 1200",       { 0, 0, 1366, 768 },    openboxFrame, { 100, 700 },   { 100, 20 } },
        { "1366x768 saved off the top",                    { 0, 0, 1366, 768 },    openboxFrame, { 100, -600 },  { 100, 20 } },
        { "1366x768 saved off the right of a 1920",        { 0, 0, 1366, 768 },    openboxFrame, { 640, 20 },    { 125, 20 } },
        { "1366x768 saved off the left",                   { 0, 0, 1366, 768 },    openboxFrame, { -300, 20 },   { 1, 20 } },
        { "1366x768 saved beyond the bottom right corner", { 0, 0, 1366, 768 },    noFrame,      { 2000, 1500 }, { 126, 0 } },
        { "1024x768 narrower than the window",             { 0, 0, 1024, 768 },    openboxFrame, { -108, -116 }, { 1, 20 } },
        { "1024x768 narrower, saved at the right",         { 0, 0, 1024, 768 },    noFrame,      { 500, 0 },     { 0, 0 } },
        { "second display right of the first",             { 1920, 0, 1366, 768 }, openboxFrame, { 1983, -116 }, { 1983, 20 } },
    };

    // The size goes in and is expected back unchanged, even on screens smaller than the window:
    // placing moves it but never shrinks it.
    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::place ({ c.before.x, c.before.y, width, height }, c.frame, c.usableArea),
                   juce::Rectangle<int> (c.after.x, c.after.y, width, height))
            << c.what;
}
} // namespace
