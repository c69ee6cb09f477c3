#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    The display colour of each part place, the same in every view that marks parts (the keyboard,
    the range bars, the arrangement grid, the part pages). The first four places have fixed
    colours; each further place gets a random colour once, far enough in hue from the others, and
    keeps it for the rest of the run, so that a part does not change colour between two paints.

    Message thread only.
*/
class PartColours
{
public:
    PartColours() = default;

    /** A stable display colour for a part index. */
    juce::Colour colourForPart (int index);
    /** How many colours past the four fixed ones have been chosen so far; each is kept for good. */
    int getNumChosenPartColours() const noexcept { return (int) chosenColours.size(); }

private:
    std::vector<juce::Colour> chosenColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartColours)
};
