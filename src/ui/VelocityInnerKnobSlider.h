#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A knob that takes clicks only on its round disc, hitRadius from the centre, and on any visible
    child such as its text box. It is the inner disc of the velocity-range knob (the loudest
    velocity) and the knob that the automation chance rings sit around.
*/
class VelocityInnerKnobSlider : public juce::Slider
{
public:
    VelocityInnerKnobSlider() = default;
    ~VelocityInnerKnobSlider() override;

    float hitRadius = 26.0f;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocityInnerKnobSlider)
};
