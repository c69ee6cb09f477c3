#include "ui/ArcSlider.h"

ArcSlider::~ArcSlider() = default;

void ArcSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);

    if (onMouseEnter)
        onMouseEnter();
}

void ArcSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    if (onMouseExit)
        onMouseExit();
}

bool ArcSlider::hitTest (int x, int y)
{
    const auto dx = (float) x - (float) getWidth() * 0.5f;
    const auto dy = (float) y - (float) getHeight() * 0.5f;
    const auto distance = std::sqrt (dx * dx + dy * dy);

    if (distance < hitInnerRadius || distance > hitOuterRadius)
        return false;

    auto angle = std::atan2 (dx, -dy);

    if (angle < 0.0f)
        angle += juce::MathConstants<float>::twoPi;

    // A little slack at the ends, so that a thumb resting at either end stays easy to grab.
    constexpr auto slack = 0.05f;
    return angle >= juce::jmin (arcStartAngle, arcEndAngle) - slack
        && angle <= juce::jmax (arcStartAngle, arcEndAngle) + slack;
}
