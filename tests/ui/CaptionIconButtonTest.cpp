/*
 * Paints caption buttons into an image, without a window, and counts pixels of the text colour to
 * tell whether an icon was drawn. A plain caption must yield no icon, and the button's text must
 * stay as given.
 */
#include "ui/CaptionIconButton.h"
#include "ui/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Counts exact matches only, alpha included, so the blended pixels along an icon's smooth edges
// are left out and the count stays below the icon's full area.
int pixelsOfColour (const juce::Image& image, juce::Colour colour)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                ++count;

    return count;
}
} // namespace

// The header's emoji captions paint as icons in the text colour; the caption stays the emoji.
TEST (CaptionIconButton, EmojiCaptionsPaintAnIconInTheTextColour)
{
    OrvoLookAndFeel lookAndFeel;
    // Fully opaque, so a pixel the icon covers completely takes exactly this value whatever was
    // painted beneath it.
    const juce::Colour textColour (0xFF00FF00);

    const struct { const char* name; juce::String caption; bool hasIcon; } cases[] {
        { "floppy disk", juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x92\xbe")), true },
        { "guitar", juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8")), true },
        { "gear", juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\x99\xef\xb8\x8f")), true },
        { "plain text", "CC", false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (! CaptionIconButton::iconFor (c.caption).isEmpty(), c.hasIcon) << c.name;

        CaptionIconButton button (c.caption);
        button.setLookAndFeel (&lookAndFeel);
        button.setColour (juce::TextButton::textColourOffId, textColour);
        button.setBounds (0, 0, 40, 40);

        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        EXPECT_EQ (button.getButtonText(), c.caption) << c.name;

        if (c.hasIcon)
        {
            // About a quarter of the 20 x 20 icon box is solid icon.
            EXPECT_GT (pixelsOfColour (image, textColour), 60) << c.name;
            EXPECT_EQ (image.getPixelAt (3, 3).getARGB() == textColour.getARGB(), false) << c.name << ": outside the icon box";
        }

        button.setLookAndFeel (nullptr);
    }
}
