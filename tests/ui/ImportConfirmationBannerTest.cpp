/*
 * Checks a banner with a message and four buttons: its first state, what each button calls and
 * whether it hides the banner, and how the row is shared out as the width shrinks. Clicks are made
 * by calling a button's onClick directly, so no window or mouse is needed.
 */
#include "ui/ImportConfirmationBanner.h"

#include <gtest/gtest.h>

TEST (ImportConfirmationBanner, StartsHiddenWithConfirmAlwaysOn)
{
    ImportConfirmationBanner banner;
    EXPECT_FALSE (banner.isVisible());
    EXPECT_TRUE (banner.confirmButton.getToggleState());
    // The button is toggled on for its colour alone; a click must not switch it off, or the colour
    // checked below would be lost.
    EXPECT_FALSE (banner.confirmButton.getClickingTogglesState());
    EXPECT_TRUE (banner.messageLabel.isVisible());
    EXPECT_EQ (banner.confirmButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF4FD3AC));
}

TEST (ImportConfirmationBanner, DiscardHidesButConfirmAndPitchButtonsDoNot)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop body click the same button on two separate banners.
        juce::TextButton ImportConfirmationBanner::*button;
        bool staysVisible;
    };
    const Case cases[] = {
        { "confirm", &ImportConfirmationBanner::confirmButton, true },   // the save it offers may be dismissed
        { "discard", &ImportConfirmationBanner::discardButton, false },
        { "pitch up", &ImportConfirmationBanner::pitchUpButton, true },
        { "pitch down", &ImportConfirmationBanner::pitchDownButton, true },
    };

    for (const auto& c : cases)
    {
        ImportConfirmationBanner banner;
        juce::StringArray calls;
        banner.onConfirm = [&] { calls.add ("confirm"); };
        banner.onDiscard = [&] { calls.add ("discard"); };
        banner.onPitchUp = [&] { calls.add ("pitch up"); };
        banner.onPitchDown = [&] { calls.add ("pitch down"); };
        // The banner starts hidden, so without this the discard case would pass even if the button
        // did nothing.
        banner.setVisible (true);

        (banner.*c.button).onClick();
        // The joined list equals the name only if this button's callback ran, ran once, and no
        // other did.
        EXPECT_EQ (calls.joinIntoString (","), c.name);
        EXPECT_EQ (banner.isVisible(), c.staysVisible) << c.name;

        // Without callbacks the buttons still work on the banner.
        ImportConfirmationBanner bare;
        bare.setVisible (true);
        (bare.*c.button).onClick();
        EXPECT_EQ (bare.isVisible(), c.staysVisible) << c.name;
    }
}

// Cells are cut from the right, 90 for "Discard", 130 for "Confirm", then 75 for each pitch
// button, and a button sits 4 px inside its cell. At width 300 the area is 14..286: after 90 and
// 130, 52 px remain, so "Pitch +1" gets 52 - 8 = 44 and "Pitch -1" nothing. Widths stop at 0 and
// never turn negative.
TEST (ImportConfirmationBanner, NarrowBannersGiveUpTheLeftCellsFirst)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> message, pitchDown, pitchUp, confirm, discard;
    };

    const Case cases[] = {
        // Area 14..586; the 380 strip from 206, 10 px of it left over; the message ends 10 px before.
        { 600, { 14, 8, 182, 24 }, { 220, 12, 67, 16 }, { 295, 12, 67, 16 }, { 370, 12, 122, 16 }, { 500, 12, 82, 16 } },
        // Exactly 380 + 28: the message gets no width.
        { 408, { 14, 8, 0, 24 }, { 28, 12, 67, 16 }, { 103, 12, 67, 16 }, { 178, 12, 122, 16 }, { 308, 12, 82, 16 } },
        // Narrower: "Pitch -1" goes first, then "Pitch +1" shrinks; "Discard" keeps 90 px.
        { 300, { 14, 8, 0, 24 }, { 18, 12, 0, 16 }, { 18, 12, 44, 16 }, { 70, 12, 122, 16 }, { 200, 12, 82, 16 } },
        { 100, { 14, 8, 0, 24 }, { 18, 12, 0, 16 }, { 18, 12, 0, 16 }, { 18, 12, 0, 16 }, { 18, 12, 64, 16 } },
    };

    for (const auto& c : cases)
    {
        ImportConfirmationBanner banner;
        // Setting the size lays the children out at once, so their bounds can be read straight
        // away. Of the 40 px height the message keeps 24 and the buttons 16.
        banner.setSize (c.width, 40);
        EXPECT_EQ (banner.messageLabel.getBounds(), c.message) << c.width;
        EXPECT_EQ (banner.pitchDownButton.getBounds(), c.pitchDown) << c.width;
        EXPECT_EQ (banner.pitchUpButton.getBounds(), c.pitchUp) << c.width;
        EXPECT_EQ (banner.confirmButton.getBounds(), c.confirm) << c.width;
        EXPECT_EQ (banner.discardButton.getBounds(), c.discard) << c.width;
    }
}
