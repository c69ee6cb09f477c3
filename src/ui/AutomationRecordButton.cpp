/*
 * Lets RecordIconButton draw the mark, then centres the letter in the circle that call returns, so
 * both scale together: a circle 20 pixels wide gives a font height of 11.
 */
#include "ui/AutomationRecordButton.h"

#include "ui/RecordIconButton.h"

AutomationRecordButton::~AutomationRecordButton() = default;

void AutomationRecordButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto outline = RecordIconButton::ringColour();
    const auto circle = RecordIconButton::paintRecordMark (g, getLocalBounds().toFloat(), on, outline);

    g.setColour (on ? juce::Colours::white : outline);
    g.setFont (juce::Font (circle.getWidth() * 0.55f, juce::Font::bold));
    g.drawText ("A", circle, juce::Justification::centred, true);
}
