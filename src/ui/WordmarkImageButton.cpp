/*
 * Paints the look and feel's button background, then the picture over it, scaled evenly and
 * centred inside a margin.
 */
#include "ui/WordmarkImageButton.h"

WordmarkImageButton::~WordmarkImageButton() = default;

void WordmarkImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId),
                                           shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Also keeps a missing picture's zero size out of the divisions below.
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (shouldDrawButtonAsDown ? 0.7f : 1.0f);

    const auto area = getLocalBounds().toFloat().reduced (12.0f, 6.0f);
    const auto imageWidth = (float) image.getWidth();
    const auto imageHeight = (float) image.getHeight();
    // The tighter side decides: a 400 by 100 picture in a 176 by 38 area scales by 0.38, not 0.44,
    // to 152 by 38.
    const auto scale = juce::jmin (area.getWidth() / imageWidth, area.getHeight() / imageHeight);

    g.drawImageTransformed (image, juce::AffineTransform::scale (scale).translated (
                                       area.getX() + (area.getWidth() - imageWidth * scale) * 0.5f,
                                       area.getY() + (area.getHeight() - imageHeight * scale) * 0.5f));
}
