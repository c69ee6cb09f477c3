/*
 * Draws the button's icon from plain shapes, with one colour chosen from the mouse state and every
 * part of the letter scaled from the circle's diameter.
 */
#include "ui/InfoIconButton.h"

#include "ui/OrvoLookAndFeel.h"

InfoIconButton::~InfoIconButton() = default;

void InfoIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = OrvoLookAndFeel::textDim;
    juce::uint8 fillAlpha = 0;

    // Pressed is tested first, so it wins when both flags are set.
    if (shouldDrawButtonAsDown)
    {
        colour = OrvoLookAndFeel::accentBlue.brighter (0.3f);
        fillAlpha = 0x38;
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        colour = OrvoLookAndFeel::accentBlue;
        fillAlpha = 0x38;
    }

    // The inset leaves room for the outline, half of whose 1.3-pixel stroke falls outside the
    // circle.
    const auto area = getLocalBounds().toFloat().reduced (1.5f);
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    const auto circle = area.withSizeKeepingCentre (side, side);

    if (fillAlpha > 0)
    {
        g.setColour (colour.withAlpha (fillAlpha));
        g.fillEllipse (circle);
    }

    g.setColour (colour);
    g.drawEllipse (circle, 1.3f);

    // The letter is laid out on a circle 14 units across: a 17 by 17 button gives a side of 14 and
    // u = 1, with the dot 3 to 5.2 pixels below the top and the stem 6.4 to 11.
    const auto u = side / 14.0f;
    const auto cx = circle.getCentreX();
    const auto top = circle.getY();
    g.fillEllipse (cx - 1.1f * u, top + 3.0f * u, 2.2f * u, 2.2f * u);
    g.fillRoundedRectangle (cx - 0.9f * u, top + 6.4f * u, 1.8f * u, 4.6f * u, 0.5f * u);
}
