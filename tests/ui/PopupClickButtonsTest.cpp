/*
 * Sends a left, a right and a ctrl-click to three button classes and compares what came of each.
 * One template builds the button, counts its callbacks and reads its toggle state, so a single
 * case table serves them all: a plain click presses and toggles, a popup click does neither and,
 * on the right-click buttons, reaches onRightClick instead.
 */
#include "MouseEvents.h"

#include "ui/MetronomeIconButton.h"
#include "ui/RightClickTextButton.h"
#include "ui/SquareCheckboxButton.h"

#include <gtest/gtest.h>

namespace
{
struct Outcome
{
    int clicks = 0;
    int rightClicks = 0;
    bool toggled = false;
};

template <typename ButtonType>
Outcome clickWith (juce::ModifierKeys mods)
{
    ButtonType button;
    button.setSize (40, 20);
    button.setVisible (true);
    // The button starts off, so a single press leaves it on.
    button.setClickingTogglesState (true);

    Outcome outcome;
    button.onClick = [&] { ++outcome.clicks; };
    // Decided at compile time, so that a button class without onRightClick still compiles; its
    // rightClicks stays 0.
    if constexpr (std::is_base_of_v<RightClickTextButton, ButtonType>)
        button.onRightClick = [&] (const juce::MouseEvent& e)
        {
            EXPECT_EQ (e.eventComponent, &button);
            ++outcome.rightClicks;
        };

    mouseevents::click (button, mods);
    outcome.toggled = button.getToggleState();
    return outcome;
}

struct Case
{
    const char* name;
    juce::ModifierKeys mods;
    // True expects one click, the toggle on and no right click; false expects no click, the toggle
    // off and, where there is a handler, one right click.
    bool pressesButton;
};

const Case cases[] = {
    { "left click", mouseevents::left, true },
    { "right click", mouseevents::right, false },
    { "ctrl-click", mouseevents::ctrlLeft, false },
};
} // namespace

TEST (PopupClickButtons, RightClickButtonsPassPopupClicksOnWithoutPressing)
{
    for (const auto& c : cases)
    {
        for (const auto& outcome : { clickWith<RightClickTextButton> (c.mods), clickWith<MetronomeIconButton> (c.mods) })
        {
            EXPECT_EQ (outcome.clicks, c.pressesButton ? 1 : 0) << c.name;
            EXPECT_EQ (outcome.toggled, c.pressesButton) << c.name;
            EXPECT_EQ (outcome.rightClicks, c.pressesButton ? 0 : 1) << c.name;
        }
    }

    // A popup click without a handler still leaves the button alone.
    RightClickTextButton button;
    button.setSize (40, 20);
    button.setVisible (true);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    mouseevents::click (button, mouseevents::right);
    EXPECT_EQ (clicks, 0);
}

TEST (PopupClickButtons, SquareCheckboxIgnoresPopupClicks)
{
    for (const auto& c : cases)
    {
        const auto outcome = clickWith<SquareCheckboxButton> (c.mods);
        EXPECT_EQ (outcome.clicks, c.pressesButton ? 1 : 0) << c.name;
        EXPECT_EQ (outcome.toggled, c.pressesButton) << c.name;
    }
}
