#include "ui/OrvoLookAndFeel.h"

namespace
{
// Skin pictures are drawn at full opacity and with the best resampling, whatever state the caller
// left in the context.
struct SkinPictureState
{
    explicit SkinPictureState (juce::Graphics& graphics) : saved (graphics)
    {
        graphics.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        graphics.setOpacity (1.0f);
    }

    juce::Graphics::ScopedSaveState saved;
};

// The transform that fits a picture, keeping its proportions, into the square of side twice the
// radius around the centre.
juce::AffineTransform fitIntoSquare (const juce::Image& image, juce::Point<float> centre, float radius)
{
    const auto side = radius * 2.0f;
    const auto scale = juce::jmin (side / (float) image.getWidth(), side / (float) image.getHeight());
    const auto width = (float) image.getWidth() * scale;
    const auto height = (float) image.getHeight() * scale;

    return juce::AffineTransform::scale (scale).translated (centre.x - width * 0.5f, centre.y - height * 0.5f);
}
} // namespace

OrvoLookAndFeel::OrvoLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, textLight);
    setColour (juce::Slider::textBoxBackgroundColourId, panelShadow);
    setColour (juce::Slider::textBoxOutlineColourId, trackColour);
    setColour (juce::Label::textColourId, textLight);
    setColour (juce::TextButton::textColourOffId, textDim);
    setColour (juce::TextButton::textColourOnId, textLight);
    setColour (juce::ResizableWindow::backgroundColourId, panelBg);
}

OrvoLookAndFeel::~OrvoLookAndFeel() = default;

float OrvoLookAndFeel::pixelScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

const Skin::Art* OrvoLookAndFeel::pickControlArt (const Skin::ControlLayers& layers, bool over, bool down, bool on)
{
    if (on && layers.on.isPresent())
        return &layers.on;
    if (down && layers.down.isPresent())
        return &layers.down;
    if (over && layers.over.isPresent())
        return &layers.over;
    if (layers.normal.isPresent())
        return &layers.normal;
    // A pressed control is also under the mouse: hover art is closer to it than the painted look.
    if (down && layers.over.isPresent())
        return &layers.over;
    return nullptr;
}

const juce::Image* OrvoLookAndFeel::pickImage (const Skin::Art& art, float scale)
{
    if (scale >= 1.5f && art.image2x.isValid())
        return &art.image2x;
    if (art.image1x.isValid())
        return &art.image1x;
    if (art.image2x.isValid())
        return &art.image2x;
    return nullptr;
}

OrvoLookAndFeel::NineSlice OrvoLookAndFeel::computeNineSlice (int slice, bool twoX, int pictureWidth, int pictureHeight,
                                                              int destinationWidth, int destinationHeight)
{
    if (slice < 1)
        return {};

    const auto source = juce::jmin (twoX ? slice * 2 : slice, pictureWidth / 2 - 1, pictureHeight / 2 - 1);
    const auto destination = juce::jmin (twoX ? source / 2 : source, destinationWidth / 2, destinationHeight / 2);

    if (source < 1 || destination < 1)
        return {};

    return { source, destination };
}

void OrvoLookAndFeel::drawSkinPanel (juce::Graphics& g, const Skin::Art& art, int slice, juce::Rectangle<float> area, float scale)
{
    const auto* image = pickImage (art, scale);

    if (image == nullptr || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    const auto dx = juce::roundToInt (area.getX());
    const auto dy = juce::roundToInt (area.getY());
    const auto dw = juce::roundToInt (area.getWidth());
    const auto dh = juce::roundToInt (area.getHeight());
    const auto w = image->getWidth();
    const auto h = image->getHeight();

    SkinPictureState state (g);
    const auto borders = computeNineSlice (slice, image == &art.image2x, w, h, dw, dh);

    if (borders.source < 1)
    {
        g.drawImage (*image, dx, dy, dw, dh, 0, 0, w, h);
        return;
    }

    const auto s = borders.source;
    const auto d = borders.destination;
    const auto piece = [&] (int x, int y, int width, int height, int sx, int sy, int sw, int sh)
    {
        if (width > 0 && height > 0)
            g.drawImage (*image, dx + x, dy + y, width, height, sx, sy, sw, sh);
    };

    // Corners keep their size; edges stretch along one axis and the centre along both.
    piece (0, 0, d, d, 0, 0, s, s);
    piece (dw - d, 0, d, d, w - s, 0, s, s);
    piece (0, dh - d, d, d, 0, h - s, s, s);
    piece (dw - d, dh - d, d, d, w - s, h - s, s, s);

    piece (d, 0, dw - 2 * d, d, s, 0, w - 2 * s, s);
    piece (d, dh - d, dw - 2 * d, d, s, h - s, w - 2 * s, s);
    piece (0, d, d, dh - 2 * d, 0, s, s, h - 2 * s);
    piece (dw - d, d, d, dh - 2 * d, w - s, s, s, h - 2 * s);
    piece (d, d, dw - 2 * d, dh - 2 * d, s, s, w - 2 * s, h - 2 * s);
}

void OrvoLookAndFeel::drawSkinBody (juce::Graphics& g, const Skin::Art& art, juce::Point<float> centre, float radius, float scale)
{
    drawSkinPointer (g, art, centre, radius, 0.0f, scale);
}

void OrvoLookAndFeel::drawSkinPointer (juce::Graphics& g, const Skin::Art& art, juce::Point<float> centre, float radius,
                                       float angle, float scale)
{
    const auto* image = pickImage (art, scale);

    if (image == nullptr || radius <= 0.0f)
        return;

    SkinPictureState state (g);
    auto transform = fitIntoSquare (*image, centre, radius);

    if (angle != 0.0f)
        transform = transform.rotated (angle, centre.x, centre.y);

    g.drawImageTransformed (*image, transform);
}

bool OrvoLookAndFeel::drawSkinnedControl (juce::Graphics& g, const juce::String& style, juce::Rectangle<float> area,
                                          bool over, bool down, bool on) const
{
    if (skin == nullptr)
        return false;

    const auto* layers = skin->findControl (style);

    if (layers == nullptr)
        return false;

    const auto* art = pickControlArt (*layers, over, down, on);

    if (art == nullptr)
        return false;

    drawSkinPanel (g, *art, layers->slice, area, pixelScaleOf (g));
    return true;
}

void OrvoLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto hasOutlineColour = button.isColourSpecified (toggleOutlineColourId);
    auto style = button.getProperties()["skinStyle"].toString();

    if (style.isEmpty() && hasOutlineColour)
        style = "checkbox";

    const auto on = button.getToggleState();

    if (style.isNotEmpty() && drawSkinnedControl (g, style, bounds, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, on))
        return;

    const auto face = bounds.reduced (1.0f);
    constexpr auto corner = 6.0f;

    if (shouldDrawButtonAsDown)
        g.setColour (panelShadow);
    else
        g.setColour (on ? panelRaised.brighter (0.04f) : panelRaised);

    g.fillRoundedRectangle (face, corner);

    if (on)
    {
        const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
        g.setColour (onColour.withAlpha ((juce::uint8) 0x2E));
        g.fillRoundedRectangle (face, corner);
        g.setColour (onColour);
        g.drawRoundedRectangle (face, corner, 1.6f);
        return;
    }

    if (shouldDrawButtonAsHighlighted)
        g.setColour (textDim.withAlpha ((juce::uint8) 0x99));
    else
        g.setColour (hasOutlineColour ? button.findColour (toggleOutlineColourId) : trackColour);

    g.drawRoundedRectangle (face, corner, 1.0f);
}

void OrvoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                    int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto over = box.isMouseOver (true);

    if (drawSkinnedControl (g, "dropdown", { 0.0f, 0.0f, (float) width, (float) height }, over, isButtonDown, false))
    {
        const auto centre = juce::Rectangle<int> (buttonX, buttonY, buttonW, buttonH).reduced (3).toFloat().getCentre();
        juce::Path arrow;
        arrow.startNewSubPath (centre.x - 3.5f, centre.y - 1.5f);
        arrow.lineTo (centre.x, centre.y + 2.0f);
        arrow.lineTo (centre.x + 3.5f, centre.y - 1.5f);

        const auto alpha = (juce::uint8) (box.isEnabled() ? 0xE6 : 0x33);
        g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (alpha));
        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}
