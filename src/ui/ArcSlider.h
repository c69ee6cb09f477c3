#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A rotary slider drawn as a coloured arc with a round thumb (the envelope knobs), that takes
    clicks only on the band of its arc: between hitInnerRadius and hitOuterRadius from the centre
    and between its start and end angles, with a little slack at both ends. Knobs placed close
    together can then overlap their squares without stealing each other's clicks.

    Angles are in radians, 0 straight up and growing clockwise. The owner sets the radii and
    angles when it builds the slider, and uses the enter and exit callbacks to show and hide the
    value bubble.
*/
class ArcSlider : public juce::Slider
{
public:
    ArcSlider() = default;
    ~ArcSlider() override;

    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    float arcRadius = 0.0f;
    float hitInnerRadius = 0.0f;
    float hitOuterRadius = 0.0f;
    float arcStartAngle = 0.0f;
    float arcEndAngle = 0.0f;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArcSlider)
};
