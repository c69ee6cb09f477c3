#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A text button whose caption is one of the colour emoji of the editor's header ("💾", "🎸",
    "⚙️"). JUCE draws no colour emoji on Linux, so the button keeps the emoji as its text (menus,
    tests and screen readers read it) and paints a small vector icon of the same meaning in its
    place, in the colour its text would have. Any other caption is drawn as text.
*/
class CaptionIconButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** The icon drawn for a caption, in a 10 x 10 box; an empty path for a caption without one. */
    static juce::Path iconFor (const juce::String& caption);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptionIconButton)
};
