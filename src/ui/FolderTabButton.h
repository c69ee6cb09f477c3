#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A section tab shaped like a folder tab: rounded at the top, standing full height while selected
    and lower while not, tinted and outlined in its on colour when selected. The skin's "tab"
    pictures replace the painted shape when the skin has them; the text is drawn either way.
*/
class FolderTabButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~FolderTabButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTabButton)
};
