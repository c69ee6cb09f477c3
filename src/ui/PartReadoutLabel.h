#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A label that shows the selected part's name and, while showsDropdown is set, looks like a combo
    box: a box in the combo box colours behind the text and a chevron near its right end that
    lights up (with a pointing-hand cursor) while the mouse is over the label.

    The part panels set the text and switch showsDropdown; clicks are routed by the editor. The
    chevron's place, arrowArea, is worked out while painting, so the label cannot turn hot before
    it has been painted once.
*/
class PartReadoutLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~PartReadoutLabel() override;

    juce::Rectangle<float> arrowArea;
    bool arrowHot = false;
    bool showsDropdown = true;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartReadoutLabel)
};
