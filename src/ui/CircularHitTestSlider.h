#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A slider that takes clicks only on its round knob (within hitRadius of the centre) and on a
    strip along its bottom edge (bottomHitStrip pixels high, where its text box sits), so that
    neighbours overlapping its square corners get their own clicks. With both at 0 it hits like
    any slider.
*/
class CircularHitTestSlider : public juce::Slider
{
public:
    CircularHitTestSlider() = default;
    ~CircularHitTestSlider() override;

    float hitRadius = 0.0f;
    int bottomHitStrip = 0;

    bool hitTest (int x, int y) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircularHitTestSlider)
};
