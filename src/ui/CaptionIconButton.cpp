/*
 * Turns a known caption into a vector path and fills it where the text would stand. paintButton
 * draws the look and feel's background first, then asks iconFor for a path; an empty one sends it
 * to the normal text drawing. The icon builders choose their own coordinates, since the path is
 * scaled to the button at the end.
 */
#include "ui/CaptionIconButton.h"

#include <cmath>

namespace
{
const juce::String floppyDisk (juce::CharPointer_UTF8 ("\xf0\x9f\x92\xbe"));
const juce::String guitar (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8"));
const juce::String gear (juce::CharPointer_UTF8 ("\xe2\x9a\x99\xef\xb8\x8f"));
// The same sign can come without the trailing variation bytes, and string comparison is exact, so
// both forms are kept.
const juce::String gearWithoutVariation (juce::CharPointer_UTF8 ("\xe2\x9a\x99"));

// A disk with its shutter and label cut out.
juce::Path floppyDiskIcon()
{
    juce::Path p;
    p.addRoundedRectangle (0.0f, 0.0f, 10.0f, 10.0f, 1.2f);
    p.addRectangle (2.6f, 0.9f, 4.4f, 2.7f);
    p.addRoundedRectangle (1.8f, 5.4f, 6.4f, 3.7f, 0.5f);
    // With even-odd filling, the shutter and label lie inside two outlines and become holes;
    // non-zero winding could fill them in.
    p.setUsingNonZeroWinding (false);
    return p;
}

// A body of two rounds with a neck and a head towards the top right.
juce::Path guitarIcon()
{
    // This path keeps the default non-zero winding, so the overlapping rounds and neck merge
    // instead of cutting holes in each other.
    juce::Path p;
    p.addEllipse (0.0f, 4.6f, 5.4f, 5.4f);
    p.addEllipse (1.6f, 3.3f, 4.0f, 4.0f);

    juce::Path neck;
    neck.addRectangle (-0.45f, -6.2f, 0.9f, 6.2f);
    neck.addRoundedRectangle (-0.8f, -7.6f, 1.6f, 1.9f, 0.4f);
    // The neck is built upright with its foot at the origin, so the rotation turns it 45 degrees
    // clockwise about that foot before the move sets it inside the body.
    p.addPath (neck, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f).translated (3.2f, 6.8f));
    return p;
}

// A wheel of eight teeth with a hole in its middle.
juce::Path gearIcon()
{
    juce::Path p;
    constexpr int teeth = 8;
    constexpr float outer = 5.0f, inner = 3.7f;

    for (int i = 0; i < teeth * 4; ++i)
    {
        const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
        // Each tooth takes four of the 32 points, 11.25 degrees apart: points 0 and 1 lie on the
        // outer radius, 2 and 3 on the inner one.
        const float radius = (i % 4) < 2 ? outer : inner;
        // Sine for x and minus cosine for y start the wheel at the top and run clockwise.
        const juce::Point<float> point (5.0f + radius * std::sin (angle), 5.0f - radius * std::cos (angle));

        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }

    p.closeSubPath();
    p.addEllipse (3.4f, 3.4f, 3.2f, 3.2f);
    p.setUsingNonZeroWinding (false);
    return p;
}
} // namespace

juce::Path CaptionIconButton::iconFor (const juce::String& caption)
{
    if (caption == floppyDisk)
        return floppyDiskIcon();

    if (caption == guitar)
        return guitarIcon();

    if (caption == gear || caption == gearWithoutVariation)
        return gearIcon();

    return {};
}

void CaptionIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto icon = iconFor (getButtonText());

    if (icon.isEmpty())
    {
        lf.drawButtonText (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // The icon's square is half the shorter side: a button of 80 by 30 gives 15 by 15, and the fit
    // keeps the icon's proportions within it.
    const auto side = 0.5f * (float) juce::jmin (getWidth(), getHeight());
    const auto area = getLocalBounds().toFloat().withSizeKeepingCentre (side, side);
    const auto colour = findColour (getToggleState() ? textColourOnId : textColourOffId);

    g.setColour (colour.withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.fillPath (icon, icon.getTransformToScaleToFit (area, true));
}
