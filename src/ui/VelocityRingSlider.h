#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The outer ring of the velocity-range knob (the softest velocity of the range). It takes clicks
    only on its band, hitInnerRadius to hitOuterRadius from the centre, so that the disc inside it
    gets the clicks in the middle. The knob rescales the radii at every layout.
*/
class VelocityRingSlider : public juce::Slider
{
public:
    VelocityRingSlider() = default;
    ~VelocityRingSlider() override;

    float ringRadius = 40.0f;
    float hitInnerRadius = 30.0f;
    float hitOuterRadius = 46.0f;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocityRingSlider)
};
