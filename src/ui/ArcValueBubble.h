#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The small bubble that shows the value of the hovered arc knob beside it, with a pointer on the
    side that faces the knob (right when pointsRight).

    The owner keeps one bubble on top of its other children, writes text and pointsRight, and moves
    it next to the knob under the mouse.
*/
class ArcValueBubble : public juce::Component
{
public:
    ArcValueBubble() = default;
    ~ArcValueBubble() override;

    bool pointsRight = true;
    juce::String text;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArcValueBubble)
};
