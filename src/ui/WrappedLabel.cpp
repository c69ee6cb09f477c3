/*
 * Measures and paints a label's text through WrappedText. Both sides take font and border from the
 * look and feel, and must keep doing so, or the measured height would not match the lines drawn.
 */
#include "ui/WrappedLabel.h"

#include "ui/WrappedText.h"

int WrappedLabel::heightForWidth (int width, const juce::String& text)
{
    auto& lookAndFeel = getLookAndFeel();
    const auto border = lookAndFeel.getLabelBorderSize (*this);
    return border.getTopAndBottom()
           + WrappedText::height (text, lookAndFeel.getLabelFont (*this), (float) (width - border.getLeftAndRight()));
}

// Replaces the look and feel's label drawing; the outline comes last, so it lies over the
// background and text.
void WrappedLabel::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();
    g.fillAll (findColour (backgroundColourId));

    // The same colours, font and border as the look and feel's own labels.
    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    g.setFont (lookAndFeel.getLabelFont (*this));
    WrappedText::draw (g, getText(), lookAndFeel.getLabelBorderSize (*this).subtractedFrom (getLocalBounds()).toFloat(),
                       getJustificationType());

    g.setColour (findColour (outlineColourId));
    g.drawRect (getLocalBounds());
}
