/*
 * Gives each knob's slider its drag style and text box when the knob is built, before bind can
 * attach a parameter.
 */
#include "ui/ParameterControls.h"

namespace
{
void styleRotary (juce::Slider& slider, bool withTextBox)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // The false leaves the box editable, so a value can be typed.
    slider.setTextBoxStyle (withTextBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, 75, 23);
}
} // namespace

RotaryKnob::RotaryKnob()
{
    styleRotary (slider, true);
}

TickKnob::TickKnob()
{
    styleRotary (slider, true);
}

ArcKnob::ArcKnob (float arcRadius, float innerHitRadius, float outerHitRadius, float startAngle, float endAngle)
{
    slider.arcRadius = arcRadius;
    slider.hitInnerRadius = innerHitRadius;
    slider.hitOuterRadius = outerHitRadius;
    slider.arcStartAngle = startAngle;
    slider.arcEndAngle = endAngle;
    styleRotary (slider, false);
    // Juce keeps its own rotary angles, separate from the arc fields above, so both pairs are set
    // from the same arguments.
    slider.setRotaryParameters (startAngle, endAngle, true);
}

CircularKnob::CircularKnob()
{
    styleRotary (slider, true);
}
