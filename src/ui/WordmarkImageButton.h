#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A button whose face is the look and feel's button background with a picture (the product
    wordmark) fitted and centred on it; the picture dims while the button is held down.

    The owner loads the picture into image; the button only fits whatever it is given, enlarging it
    when the face is larger.
*/
class WordmarkImageButton : public juce::Button
{
public:
    explicit WordmarkImageButton (const juce::String& buttonName = {}) : juce::Button (buttonName) {}
    ~WordmarkImageButton() override;

    juce::Image image;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WordmarkImageButton)
};
