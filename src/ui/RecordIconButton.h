#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The record-to-file toggle: a red ring while off, a filled red disc while recording. A disabled
    button (nothing to record into) shows its ring in dim text colour.
*/
class RecordIconButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~RecordIconButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The ring (off) or disc (on) of a record button over the bounds, outlined in the colour;
        returns the circle's square for a mark drawn inside it. */
    static juce::Rectangle<float> paintRecordMark (juce::Graphics&, juce::Rectangle<float> bounds, bool on,
                                                   juce::Colour outline);

    /** The ring colour of a record button that is off. */
    static juce::Colour ringColour() { return juce::Colours::red.withAlpha ((juce::uint8) 0xB2); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordIconButton)
};
