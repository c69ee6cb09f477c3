#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A round "i" button: dim and unfilled at rest, blue with a faint fill under the mouse, and a
    lighter blue while pressed.
*/
class InfoIconButton : public juce::Button
{
public:
    explicit InfoIconButton (const juce::String& buttonName = {}) : juce::Button (buttonName) {}
    ~InfoIconButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoIconButton)
};
