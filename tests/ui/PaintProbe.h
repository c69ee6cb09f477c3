#pragma once

#include "ui/Skin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Small helpers of the ui tests: pictures made in the test, painting at a chosen pixel scale and
// colour comparisons that allow for anti-aliasing.
namespace paintprobe
{
inline juce::Image solid (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

inline Skin::Art art (juce::Colour colour1x, juce::Colour colour2x = juce::Colours::transparentBlack,
                      int size = 16)
{
    Skin::Art result;
    if (! colour1x.isTransparent())
        result.image1x = solid (size, size, colour1x);
    if (! colour2x.isTransparent())
        result.image2x = solid (size * 2, size * 2, colour2x);
    return result;
}

/** Paints into an image of the logical size times the scale, over a black ground, with the
    context scaled so that the painting code sees that physical pixel scale. */
inline juce::Image paint (int width, int height, float scale, const std::function<void (juce::Graphics&)>& painter)
{
    auto image = solid (juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale),
                        juce::Colours::black);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    painter (g);
    return image;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** The largest brightness (0..1) of any pixel in the area. */
inline float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float brightest = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
    return brightest;
}

/** True when both pictures are valid and alike in size and in every pixel. */
inline bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** True when the area holds a pixel close to the colour. */
inline bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

/** Counts what a component is asked to repaint and how often it really paints, and still paints
    it as usual. Installed with attachTo, the component owns it. */
struct PaintCounter : juce::CachedComponentImage
{
    static PaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new PaintCounter (component);
        component.setCachedComponentImage (counter);
        return *counter;
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        component.paintEntireComponent (g, false);
    }

    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        requested.add (area);
        return true;
    }

    void releaseResources() override {}

    void reset()
    {
        paints = 0;
        requested.clear();
    }

    juce::Component& component;
    int paints = 0;
    juce::RectangleList<int> requested;  // every area asked for since the last reset

private:
    explicit PaintCounter (juce::Component& c) : component (c) {}
};
} // namespace paintprobe
