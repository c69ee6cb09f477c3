/*
 * Renders two PNG pictures from code alone, a round mark and a wordmark, each drawn with paths,
 * strokes and gradients into a transparent ARGB image. drawImages is the way in: it hands each
 * finished image to writePng, which encodes it in memory and then replaces the target file. The
 * first failure ends the run and leaves its message in the caller's error string. Both pictures
 * take their colours from the same three constants, so a change there shows in both.
 */
#include "StarterContent.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
const juce::Colour accentBlue { 0xff3a8dff };
const juce::Colour accentViolet { 0xff8a5cff };
const juce::Colour letterColour { 0xfff2f4f8 };

// Encoding goes to memory first, so a picture that fails to encode leaves the file on disk
// untouched. The steps run in order and stop at the first failure; the folder has to exist before
// the data is written. The error text is set only on failure.
bool writePng (const juce::Image& image, const juce::File& target, juce::String& error)
{
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, bytes) || ! target.getParentDirectory().createDirectory()
        || ! target.replaceWithData (bytes.getData(), bytes.getDataSize()))
    {
        error = "Couldn't write the image: " + target.getFullPathName();
        return false;
    }

    return true;
}

/** One and a half periods of a wave across the given width, centred on the line y. */
juce::Path wave (float left, float width, float y, float amplitude)
{
    juce::Path path;
    constexpr int steps = 96;

    for (int i = 0; i <= steps; ++i)
    {
        // t runs from 0 to 1 inclusive, so 97 points span the full width. Subtracting the sine
        // makes the wave rise first, as y grows downwards: peaks at i = 16 and 80, the trough at
        // 48, both ends on y.
        const auto t = (float) i / (float) steps;
        const auto point = juce::Point<float> (left + t * width,
                                               y - amplitude * std::sin (t * juce::MathConstants<float>::twoPi * 1.5f));

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

/** The mark: a ring in the accent colours around a sound wave. */
juce::Image drawMark()
{
    constexpr int size = 256;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);

    const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) size, (float) size).reduced (18.0f);
    g.setGradientFill (juce::ColourGradient (accentBlue, bounds.getTopLeft(), accentViolet, bounds.getBottomRight(), false));

    juce::Path ring;
    ring.addEllipse (bounds);
    ring.addEllipse (bounds.reduced (26.0f));
    // Even-odd filling turns the smaller ellipse into a hole: 220 across outside and 168 inside
    // leave a ring 26 thick.
    ring.setUsingNonZeroWinding (false);
    g.fillPath (ring);

    g.setColour (letterColour);
    const auto inner = bounds.reduced (52.0f);
    g.strokePath (wave (inner.getX(), inner.getWidth(), inner.getCentreY(), inner.getHeight() * 0.28f),
                  juce::PathStrokeType (14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

/** The wordmark: the letters O R V O drawn as strokes, the last O carrying the accent. */
juce::Image drawWordmark()
{
    constexpr int width = 400, height = 100;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    constexpr float top = 16.0f, bottom = 84.0f, stroke = 12.0f;
    const juce::PathStrokeType pen (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path letters;
    letters.addEllipse (22.0f, top, 68.0f, bottom - top);

    // R: stem, bowl and leg.
    letters.startNewSubPath (122.0f, bottom);
    letters.lineTo (122.0f, top);
    letters.lineTo (148.0f, top);
    letters.cubicTo (176.0f, top, 176.0f, 52.0f, 148.0f, 52.0f);
    letters.lineTo (122.0f, 52.0f);
    letters.startNewSubPath (146.0f, 52.0f);
    letters.lineTo (172.0f, bottom);

    // V
    letters.startNewSubPath (198.0f, top);
    letters.lineTo (232.0f, bottom);
    letters.lineTo (266.0f, top);

    g.setColour (letterColour);
    g.strokePath (letters, pen);

    juce::Path lastO;
    lastO.addEllipse (296.0f, top, 68.0f, bottom - top);
    g.setGradientFill (juce::ColourGradient (accentBlue, 296.0f, top, accentViolet, 364.0f, bottom, false));
    g.strokePath (lastO, pen);

    g.setColour (letterColour);
    // Centred in the last O: 322 + 8 = 296 + 34 across, and 42 + 8 = 50 is midway between top and
    // bottom.
    g.fillEllipse (322.0f, 42.0f, 16.0f, 16.0f);
    return image;
}
} // namespace

namespace StarterContent
{
bool drawImages (const juce::File& resources, juce::String& error)
{
    return writePng (drawMark(), resources.getChildFile ("ORVO_mark_transparent.png"), error)
        && writePng (drawWordmark(), resources.getChildFile ("ORVO_wordmark.png"), error);
}
} // namespace StarterContent
