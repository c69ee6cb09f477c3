/*
 * Checks the bottom strip before the circle, so the strip takes clicks even outside hitRadius; a
 * positive radius rejects all other points beyond it.
 */
#include "ui/CircularHitTestSlider.h"

CircularHitTestSlider::~CircularHitTestSlider() = default;

bool CircularHitTestSlider::hitTest (int x, int y)
{
    if (bottomHitStrip > 0 && y >= getHeight() - bottomHitStrip)
        return true;

    if (hitRadius > 0.0f)
        return juce::Point<float> ((float) x, (float) y).getDistanceFrom (getLocalBounds().toFloat().getCentre()) <= hitRadius;

    return juce::Slider::hitTest (x, y);
}
