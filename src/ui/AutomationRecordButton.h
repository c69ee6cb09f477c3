#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The automation-record toggle: the record ring or disc with a bold "A" inside, white on the
    red disc while recording and in the ring colour while off.
*/
class AutomationRecordButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~AutomationRecordButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRecordButton)
};
