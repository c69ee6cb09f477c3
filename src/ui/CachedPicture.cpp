/*
 * Renders the caller's drawing into an image at physical pixel size and copies that image into the
 * area on each paint. The size and scale of the last rendering decide whether it is reused, and
 * clear() forces a new one by emptying the image.
 */
#include "ui/CachedPicture.h"

void CachedPicture::paint (juce::Graphics& g, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& draw)
{
    if (area.isEmpty())
        return;

    const float physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> wanted { area.getWidth(), area.getHeight() };

    if (picture.isNull() || wanted != size || ! juce::approximatelyEqual (physicalScale, scale))
    {
        picture = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) area.getWidth() * physicalScale)),
                               juce::jmax (1, juce::roundToInt ((float) area.getHeight() * physicalScale)), true);
        juce::Graphics pictureGraphics (picture);
        pictureGraphics.addTransform (juce::AffineTransform::scale (physicalScale));
        draw (pictureGraphics);

        size = wanted;
        scale = physicalScale;
    }

    juce::Graphics::ScopedSaveState saved (g);
    // The image is drawn with the context's current opacity, so one left by the caller would fade
    // it.
    g.setOpacity (1.0f);
    // Scaling by the image's real size absorbs the rounding: 101 pixels at scale 1.5 make an image
    // 152 wide, and 101 / 152 still fills the area exactly.
    g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) area.getWidth() / (float) picture.getWidth(),
                                                                   (float) area.getHeight() / (float) picture.getHeight())
                                         .translated ((float) area.getX(), (float) area.getY()));
}

void CachedPicture::clear()
{
    picture = {};
}
