#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The type of the editor's plain labels, set in one call where a window's controls are built.

    Message thread only.
*/
namespace LabelStyle
{
/** Sets the label's font to the height, bold or plain, and its text colour. */
void apply (juce::Label& label, float height, bool bold, juce::Colour colour);

/** Makes the label the paragraph that opens a tool window and says what it is for: the text in
    dim 13-point type, set from the top left so that it wraps down the area it is given. */
void explanation (juce::Label& label, const juce::String& text);
} // namespace LabelStyle
