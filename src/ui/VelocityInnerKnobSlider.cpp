/*
 * Accepts a point inside a visible child's bounds, even beyond the disc, or else one within
 * hitRadius of the component's centre, edge included.
 */
#include "ui/VelocityInnerKnobSlider.h"

VelocityInnerKnobSlider::~VelocityInnerKnobSlider() = default;

bool VelocityInnerKnobSlider::hitTest (int x, int y)
{
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y))
            return true;

    const auto distance = juce::Point<float> ((float) x, (float) y)
                              .getDistanceFrom ({ (float) getWidth() * 0.5f, (float) getHeight() * 0.5f });
    return distance <= hitRadius;
}
