#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The widths at which controls show their texts whole, neither squeezed nor cut short, measured
    at a given height with the fonts and text places of the controls' look and feel, so that a row
    laid out by them follows the platform's fonts.

    Message thread only.
*/
namespace TextWidths
{
/** The width at which the combo box shows each of its items whole. */
int comboBox (juce::ComboBox& box, int height);

/** The width at which the bar slider (its text box spanning the bar) shows each of the texts
    whole. */
int barSlider (juce::Slider& slider, const juce::StringArray& texts);

/** The width at which the text button shows each of the texts whole, with the indent that
    LookAndFeel_V4 keeps on either side of button text. */
int textButton (juce::TextButton& button, int height, const juce::StringArray& texts);
} // namespace TextWidths
