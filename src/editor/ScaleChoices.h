#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fills a scale box: the scales and modes under their group headings, each item's ID its mode
    number plus one. The header's scale box and each row of the key/scale plan's editor list them
    alike. */
void addScaleChoices (juce::ComboBox& box);
