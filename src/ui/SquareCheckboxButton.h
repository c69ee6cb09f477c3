#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small square check box: an outlined square while off, a filled light square while on, or the
    skin's "checkbox" pictures when the skin has them. Popup clicks are ignored entirely, so a
    context menu opened over it never toggles it.
*/
class SquareCheckboxButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~SquareCheckboxButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SquareCheckboxButton)
};
