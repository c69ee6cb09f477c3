#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A label for a paragraph that must read as it is written: its text breaks at its spaces onto
    as many lines as the label's height holds (WrappedText), where a plain label would squeeze its
    lines or split a word to fit them. Its owner makes it as tall as heightForWidth says for the
    texts it will show, and each shows whole.

    Message thread only.
*/
class WrappedLabel : public juce::Label
{
public:
    using juce::Label::Label;

    /** The height at which the label shows the text whole at the width, its border included. */
    int heightForWidth (int width, const juce::String& text);

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappedLabel)
};
