/*
 * Turns two public counters into a caption and a number, and paints them one above the other on a
 * translucent rounded panel.
 */
#include "ui/MeasureCounterDisplay.h"

#include "ui/OrvoLookAndFeel.h"

MeasureCounterDisplay::~MeasureCounterDisplay() = default;

juce::String MeasureCounterDisplay::captionText() const
{
    // Padding adds zeros but never cuts: loop 3 gives "L03" and loop 100 gives "L100".
    if (measure > 0 && loopCount > 0)
        return "MEASURE  L" + juce::String (loopCount).paddedLeft ('0', 2);

    return "MEASURE";
}

juce::String MeasureCounterDisplay::numberText() const
{
    return measure > 0 ? juce::String (measure) : juce::String ("--");
}

void MeasureCounterDisplay::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const juce::Rectangle<float> panel (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f));

    g.setColour (OrvoLookAndFeel::panelRaised.withAlpha ((juce::uint8) 0x8C));
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2E));
    g.drawRoundedRectangle (panel, 6.0f, 1.0f);

    // The sizes are held at zero or more for a component smaller than its margins. The caption
    // takes up to 13 pixels first: a height of 60 leaves h = 48 and 35 for the number, while a
    // height of 20 leaves h = 8, all of it for the caption.
    const auto w = juce::jmax (width - 4.0f, 0.0f);
    const auto h = juce::jmax (height - 12.0f, 0.0f);
    const auto top = juce::jmin (h, 13.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (captionText(), juce::Rectangle<float> (2.0f, 6.0f, w, top), juce::Justification::centred, true);

    g.setColour (measure > 0 ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (numberText(), juce::Rectangle<float> (2.0f, 6.0f + top, w, h - top), juce::Justification::centred, true);
}
