#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The measure counter of the header: a caption ("MEASURE", with the loop count while a loop
    plays) over the current measure number in large type, or "--" while nothing plays.

    The owner writes measure and loopCount from its animation timer and repaints only when one of
    them changed.
*/
class MeasureCounterDisplay : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    MeasureCounterDisplay() = default;
    ~MeasureCounterDisplay() override;

    int measure = 0;
    int loopCount = 0;

    /** The caption above the number: the loop count (two digits at least) joins it only while both
        a measure and a loop are counted. */
    juce::String captionText() const;

    /** The large number: the measure, or "--" before the first measure. */
    juce::String numberText() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasureCounterDisplay)
};
