#pragma once

#include "ui/RightClickTextButton.h"

/**
    The metronome toggle: a painted metronome glyph on a rounded face whose outline flashes with
    the beat.

    The owner's animation timer writes blinkLevel (0 = no flash, 1 = full) and blinkOnDownbeat, then
    repaints; the flash is white on the downbeat and a light tint of the on colour on other beats.
    Popup clicks go to onRightClick (the blink menu) and never toggle the button.
*/
class MetronomeIconButton : public RightClickTextButton
{
public:
    using RightClickTextButton::RightClickTextButton;
    ~MetronomeIconButton() override;

    float blinkLevel = 0.0f;
    bool blinkOnDownbeat = false;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeIconButton)
};
