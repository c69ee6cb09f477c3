/*
 * Draws a toggle as a small square and keeps popup clicks away from juce::Button: both mouse
 * handlers drop them, so neither the press nor the release reaches the base class. Painting tries
 * the skin first and falls back to the built-in square.
 */
#include "ui/SquareCheckboxButton.h"

#include "ui/OrvoLookAndFeel.h"
#include "ui/PopupClick.h"

SquareCheckboxButton::~SquareCheckboxButton() = default;

void SquareCheckboxButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isPopupClick (e))
        juce::Button::mouseDown (e);
}

void SquareCheckboxButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isPopupClick (e))
        juce::Button::mouseUp (e);
}

void SquareCheckboxButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();

    if (const auto* orvo = dynamic_cast<const OrvoLookAndFeel*> (&getLookAndFeel()))
        if (orvo->drawSkinnedControl (g, "checkbox", bounds, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, on))
            return;

    // Takes 28% off each side, so a 24 pixel box leaves a square of 10.56 pixels; the shorter side
    // decides when the bounds are not square.
    const auto inner = bounds.reduced (bounds.getWidth() * 0.28f, bounds.getHeight() * 0.28f);
    const auto side = juce::jmin (inner.getWidth(), inner.getHeight());
    const auto square = inner.withSizeKeepingCentre (side, side);

    if (on)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
        g.fillRoundedRectangle (square, 1.5f);
    }
    else
    {
        g.setColour (OrvoLookAndFeel::textDim);
        g.drawRoundedRectangle (square.reduced (1.0f), 1.5f, 1.6f);
    }
}
