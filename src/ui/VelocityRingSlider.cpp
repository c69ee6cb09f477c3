/*
 * Accepts points whose distance from the component's centre lies between the two hit radii, both
 * ends included.
 */
#include "ui/VelocityRingSlider.h"

VelocityRingSlider::~VelocityRingSlider() = default;

bool VelocityRingSlider::hitTest (int x, int y)
{
    const auto distance = juce::Point<float> ((float) x, (float) y)
                              .getDistanceFrom ({ (float) getWidth() * 0.5f, (float) getHeight() * 0.5f });
    return distance >= hitInnerRadius && distance <= hitOuterRadius;
}
