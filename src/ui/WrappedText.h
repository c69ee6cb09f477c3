#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Text broken into lines at its spaces so that it fits a width, and drawn that way: no word is
    split between two lines (an address only after a slash) and no line is squeezed. A text
    longer than its area says so with an ellipsis at the end of the last line the area holds.

    JUCE's fitted text shares a text out over an estimated number of lines instead, which can
    split a word, squeeze a line or shrink the font; the texts that explain a window must read as
    they are written.

    Message thread only.
*/
namespace WrappedText
{
/** The text's lines in the font, none wider than the width, broken where the separator (not
    empty) stands; a run of separators is one break, kept inside a line as it was written and
    dropped at a break. A piece wider than the width breaks at its spaces, a word wider than the
    width after its slashes (an OSC address), and what is wider still stands on a line of its own. */
juce::StringArray lines (const juce::String& text, const juce::Font& font, float width,
                         const juce::String& separator = " ");

/** The height of the text's lines, one font height each, rounded up to whole pixels. */
int height (const juce::String& text, const juce::Font& font, float width, const juce::String& separator = " ");

/** Draws the text's lines in the context's font and colour, placed in the area by the
    justification. When the area holds fewer lines than the text has, its last line takes the rest
    of the text and ends in an ellipsis. */
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
           juce::Justification justification, const juce::String& separator = " ");
} // namespace WrappedText
