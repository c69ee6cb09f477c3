/*
 * Draws the record toggle through the static paintRecordMark, which takes its state and colour as
 * arguments and so needs no button.
 */
#include "ui/RecordIconButton.h"

#include "ui/OrvoLookAndFeel.h"

RecordIconButton::~RecordIconButton() = default;

juce::Rectangle<float> RecordIconButton::paintRecordMark (juce::Graphics& g, juce::Rectangle<float> bounds, bool on,
                                                          juce::Colour outline)
{
    // The 18% comes off every side: bounds of 40 x 30 leave 25.6 x 19.2, so the circle is 19.2
    // wide.
    const auto inner = bounds.reduced (bounds.getWidth() * 0.18f, bounds.getHeight() * 0.18f);
    const auto side = juce::jmin (inner.getWidth(), inner.getHeight());
    const auto circle = inner.withSizeKeepingCentre (side, side);

    if (on)
    {
        g.setColour (juce::Colours::red);
        g.fillEllipse (circle);
    }
    else
    {
        g.setColour (outline);
        // Pulled in by 1 so the 1.8 stroke stays inside the returned square.
        g.drawEllipse (circle.reduced (1.0f), 1.8f);
    }

    return circle;
}

void RecordIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    paintRecordMark (g, getLocalBounds().toFloat(), getToggleState(), isEnabled() ? ringColour() : OrvoLookAndFeel::textDim);
}
