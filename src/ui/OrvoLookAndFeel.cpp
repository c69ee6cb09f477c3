/*
 * Paints buttons, combo boxes and rotary sliders, taking pictures from the skin where it supplies
 * them and drawing vector shapes otherwise. Buttons and combo boxes first offer themselves to
 * drawSkinnedControl, whose false answer means that nothing was drawn and the painted look must
 * follow. Rotary sliders are first reduced to a KnobPose, then handed to one drawing helper chosen
 * by the slider's runtime type. The skin pointer is the state these paths share; it may be null,
 * and it is looked at afresh on each draw. The smaller "compact" look is a property kept on the
 * control itself, which the font, text layout and combo box methods read back.
 */
#include "ui/OrvoLookAndFeel.h"

#include "ui/ArcSlider.h"
#include "ui/AutomationChanceRingSlider.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/VelocityInnerKnobSlider.h"
#include "ui/VelocityRingSlider.h"

#include <array>

namespace
{
// Skin pictures are drawn at full opacity and with the best resampling, whatever state the caller
// left in the context.
struct SkinPictureState
{
    // The state is saved before the body changes it and restored when this object is destroyed, so
    // it has to be a named local that lives until the picture is drawn.
    explicit SkinPictureState (juce::Graphics& graphics) : saved (graphics)
    {
        graphics.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Images are drawn with the context's current opacity, so a translucent colour set earlier
        // by the caller would otherwise fade the picture.
        graphics.setOpacity (1.0f);
    }

    juce::Graphics::ScopedSaveState saved;
};

// The transform that fits a picture, keeping its proportions, into the square of side twice the
// radius around the centre.
juce::AffineTransform fitIntoSquare (const juce::Image& image, juce::Point<float> centre, float radius)
{
    const auto side = radius * 2.0f;
    // The smaller ratio wins, so the whole picture fits. For a 200 x 100 picture and radius 40,
    // side is 80, the ratios are 0.4 and 0.8, and the picture becomes 80 x 40. The image must not
    // be empty, as its size is a divisor.
    const auto scale = juce::jmin (side / (float) image.getWidth(), side / (float) image.getHeight());
    const auto width = (float) image.getWidth() * scale;
    const auto height = (float) image.getHeight() * scale;

    // Scaling comes first, about the origin; the other way round, the offset to the centre would
    // be scaled too.
    return juce::AffineTransform::scale (scale).translated (centre.x - width * 0.5f, centre.y - height * 0.5f);
}
} // namespace

OrvoLookAndFeel::OrvoLookAndFeel()
{
    // These are fallbacks: a colour set on a component itself takes precedence over the look and
    // feel's.
    setColour (juce::Slider::textBoxTextColourId, textLight);
    setColour (juce::Slider::textBoxBackgroundColourId, panelShadow);
    setColour (juce::Slider::textBoxOutlineColourId, trackColour);
    setColour (juce::Label::textColourId, textLight);
    setColour (juce::TextButton::textColourOffId, textDim);
    setColour (juce::TextButton::textColourOnId, textLight);
    setColour (juce::ResizableWindow::backgroundColourId, panelBg);
}

OrvoLookAndFeel::~OrvoLookAndFeel() = default;

// Physical pixels per logical unit in this context, with which pickImage chooses between the two
// picture sizes.
float OrvoLookAndFeel::pixelScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

// Picks the picture for a state, the strongest state first: on, down, over, normal. A state
// without a picture of its own falls through to the next, so an "on" control with only normal art
// looks like one that is off. Null means that nothing suits and the caller should paint.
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

// Takes the double-size picture from a scale of 1.5 upwards, so 1.25 still uses the single one,
// and falls back to whichever of the two is valid. The result points into art, so it lives no
// longer than art does, and drawSkinPanel compares its address to learn which size it got.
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

// Works out the border width in picture pixels (source) and in the target area (destination). The
// slice is given in single-size pixels, so it doubles for the 2x picture and halves again on the
// way to the target.
OrvoLookAndFeel::NineSlice OrvoLookAndFeel::computeNineSlice (int slice, bool twoX, int pictureWidth, int pictureHeight,
                                                              int destinationWidth, int destinationHeight)
{
    if (slice < 1)
        return {};

    // Half the picture less one leaves at least two pixels for the stretched middle. With slice 12
    // on a 96 x 40 double-size picture, source is min (24, 47, 19) = 19.
    const auto source = juce::jmin (twoX ? slice * 2 : slice, pictureWidth / 2 - 1, pictureHeight / 2 - 1);
    // Continuing that example for a 100 x 30 target, destination is min (19 / 2, 50, 15) = 9.
    // Capping at half the target keeps opposite corners from overlapping.
    const auto destination = juce::jmin (twoX ? source / 2 : source, destinationWidth / 2, destinationHeight / 2);

    // Tiny pictures end here: a 2x picture 5 pixels wide allows a source of 1, which halves to a
    // destination of 0, so no border can be drawn.
    if (source < 1 || destination < 1)
        return {};

    return { source, destination };
}

void OrvoLookAndFeel::drawSkinPanel (juce::Graphics& g, const Skin::Art& art, int slice, juce::Rectangle<float> area, float scale)
{
    const auto* image = pickImage (art, scale);

    if (image == nullptr || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Position and size are rounded separately, so a panel keeps the same pixel width wherever it
    // stands.
    const auto dx = juce::roundToInt (area.getX());
    const auto dy = juce::roundToInt (area.getY());
    const auto dw = juce::roundToInt (area.getWidth());
    const auto dh = juce::roundToInt (area.getHeight());
    const auto w = image->getWidth();
    const auto h = image->getHeight();

    SkinPictureState state (g);
    const auto borders = computeNineSlice (slice, image == &art.image2x, w, h, dw, dh);

    // Without usable borders the whole picture is stretched over the area in one go.
    if (borders.source < 1)
    {
        g.drawImage (*image, dx, dy, dw, dh, 0, 0, w, h);
        return;
    }

    const auto s = borders.source;
    const auto d = borders.destination;
    // Draws one of the nine pieces: the target rectangle is relative to the panel's corner, the
    // source rectangle is in picture pixels.
    const auto piece = [&] (int x, int y, int width, int height, int sx, int sy, int sw, int sh)
    {
        // A target exactly two borders wide has no middle: with dw = 18 and d = 9 the middle
        // pieces get width 0 and only the corners and side edges remain.
        if (width > 0 && height > 0)
            g.drawImage (*image, dx + x, dy + y, width, height, sx, sy, sw, sh);
    };

    // Corners keep their size; edges stretch along one axis and the centre along both.
    piece (0, 0, d, d, 0, 0, s, s);
    piece (dw - d, 0, d, d, w - s, 0, s, s);
    piece (0, dh - d, d, d, 0, h - s, s, s);
    piece (dw - d, dh - d, d, d, w - s, h - s, s, s);

    // The top and bottom edges come first, then the left and right ones, then the centre. All
    // pieces share the same whole-number borders, so they meet without gaps and translucent art is
    // not drawn twice along a seam.
    piece (d, 0, dw - 2 * d, d, s, 0, w - 2 * s, s);
    piece (d, dh - d, dw - 2 * d, d, s, h - s, w - 2 * s, s);
    piece (0, d, d, dh - 2 * d, 0, s, s, h - 2 * s);
    piece (dw - d, d, d, dh - 2 * d, w - s, s, s, h - 2 * s);
    piece (d, d, dw - 2 * d, dh - 2 * d, s, s, w - 2 * s, h - 2 * s);
}

void OrvoLookAndFeel::drawSkinBody (juce::Graphics& g, const Skin::Art& art, juce::Point<float> centre, float radius, float scale)
{
    // A body is a pointer that is never turned; angle 0 skips the rotation.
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

    // The turn is applied after the fit and about the knob's centre. Angles are clockwise radians,
    // so pointer art has to be drawn as it should look at angle 0, pointing straight up.
    if (angle != 0.0f)
        transform = transform.rotated (angle, centre.x, centre.y);

    g.drawImageTransformed (*image, transform);
}

// Returns true only once a picture has been chosen and handed to drawSkinPanel. Each false comes
// before any drawing, so the caller can paint its own look on an untouched background.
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
    // The outline colour has two uses: set on the button itself, it selects the "checkbox" skin
    // style when no style is named, and it colours the idle outline of the painted look.
    const auto hasOutlineColour = button.isColourSpecified (toggleOutlineColourId);
    // A button without this property yields an empty string here, not an error.
    auto style = button.getProperties()["skinStyle"].toString();

    if (style.isEmpty() && hasOutlineColour)
        style = "checkbox";

    const auto on = button.getToggleState();

    if (style.isNotEmpty() && drawSkinnedControl (g, style, bounds, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, on))
        return;

    // The inset of 1 leaves room for the outline, which is centred on the edge: the thickest one,
    // 1.6, reaches 0.8 outwards.
    const auto face = bounds.reduced (1.0f);
    constexpr auto corner = 6.0f;

    if (shouldDrawButtonAsDown)
        g.setColour (panelShadow);
    else
        g.setColour (on ? panelRaised.brighter (0.04f) : panelRaised);

    g.fillRoundedRectangle (face, corner);

    // The on look is a thin wash of the button's own colour over the face plus a full-strength
    // outline. It returns early, so hovering does not change a painted button that is on.
    if (on)
    {
        const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
        g.setColour (onColour.withAlpha ((juce::uint8) 0x2E));
        g.fillRoundedRectangle (face, corner);
        g.setColour (onColour);
        g.drawRoundedRectangle (face, corner, 1.6f);
        return;
    }

    // Hovering takes precedence over a checkbox's own outline colour.
    if (shouldDrawButtonAsHighlighted)
        g.setColour (textDim.withAlpha ((juce::uint8) 0x99));
    else
        g.setColour (hasOutlineColour ? button.findColour (toggleOutlineColourId) : trackColour);

    g.drawRoundedRectangle (face, corner, 1.0f);
}

namespace
{
/** The combo box arrow of the skinned and the compact look: a chevron centred in the area. */
void drawComboBoxArrow (juce::Graphics& g, juce::ComboBox& box, juce::Rectangle<int> area)
{
    const auto centre = area.reduced (3).toFloat().getCentre();
    juce::Path arrow;
    arrow.startNewSubPath (centre.x - 3.5f, centre.y - 1.5f);
    arrow.lineTo (centre.x, centre.y + 2.0f);
    arrow.lineTo (centre.x + 3.5f, centre.y - 1.5f);

    // The alpha replaces the one in the arrow colour: 0xE6 is about 90 % and 0x33, for a disabled
    // box, is 20 %.
    const auto alpha = (juce::uint8) (box.isEnabled() ? 0xE6 : 0x33);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (alpha));
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// One constant for both the writer and the reader of the flag, so the two cannot drift apart in
// spelling.
const juce::Identifier compactProperty { "compact" };
} // namespace

void OrvoLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                    int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    // Children are included because the text label lies over the box; without them, hover would
    // end as soon as the mouse reached the text.
    const auto over = box.isMouseOver (true);
    const juce::Rectangle<int> arrowArea (buttonX, buttonY, buttonW, buttonH);

    if (drawSkinnedControl (g, "dropdown", { 0.0f, 0.0f, (float) width, (float) height }, over, isButtonDown, false))
    {
        drawComboBoxArrow (g, box, arrowArea);
        return;
    }

    if (isCompact (box))
    {
        // LookAndFeel_V4's face, with the arrow where the compact text ends.
        const auto bounds = juce::Rectangle<int> (width, height).toFloat();
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (bounds, 3.0f);
        g.setColour (box.findColour (juce::ComboBox::outlineColourId));
        // Moving the outline in by half its width keeps the 1 pixel stroke inside the component.
        g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
        drawComboBoxArrow (g, box, arrowArea);
        return;
    }

    juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
}

// Only sets the flag: nothing is repainted or laid out again. Call it before the control gets its
// text box or its text is positioned, or those keep their ordinary look until they are next made
// or laid out.
void OrvoLookAndFeel::makeCompact (juce::Component& control)
{
    control.getProperties().set (compactProperty, true);
}

bool OrvoLookAndFeel::isCompact (const juce::Component& control)
{
    // A control that was never flagged gives an empty value, which converts to false.
    return control.getProperties()[compactProperty];
}

juce::Font OrvoLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return isCompact (box) ? juce::Font (compactFontHeight) : juce::LookAndFeel_V4::getComboBoxFont (box);
}

void OrvoLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (! isCompact (box))
    {
        juce::LookAndFeel_V4::positionComboBoxText (box, label);
        return;
    }

    // The label starts at x = 1, so subtracting that 1 makes it end exactly compactArrowWidth
    // short of the right edge. The clamps keep a very small box from producing a negative size.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - 1 - compactArrowWidth), juce::jmax (0, box.getHeight() - 2));
    label.setBorderSize ({ 1, 3, 1, 1 });
    label.setFont (getComboBoxFont (box));
}

juce::Label* OrvoLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and the slider takes ownership of it, so only its font and
    // border are adjusted here.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    if (isCompact (slider))
    {
        label->setFont (juce::Font (compactFontHeight));
        label->setBorderSize ({ 1, 3, 1, 3 });
    }
    return label;
}

juce::Font OrvoLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The compact font has a fixed height and does not grow with the button.
    return isCompact (button) ? juce::Font (compactFontHeight) : juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

namespace
{
// How a knob is turned, shared by all kinds. Below a position of 0.001 the knob counts as at rest:
// no value arc is drawn and pointers turn grey, so a knob at its minimum never shows a speck of
// colour at the start of its track.
struct KnobPose
{
    // The skinnable kinds replace this centre in drawRotarySlider before they draw.
    juce::Point<float> centre;
    float startAngle = 0.0f;
    float endAngle = 0.0f;
    // Angles are radians clockwise from the top, as JUCE's arcs and rotations take them.
    float valueAngle = 0.0f;
    float position = 0.0f;
    juce::Colour fill;
    bool showsValue = false;
};

// A value arc stroked widest first: halos whose alpha factors fall by step x position from
// halos x step x position down to step x position, then the core on top. The core is as thick as
// the track it lies in.
struct Glow
{
    float step;
    // How many entries of haloThickness are used, counted from the front; it must not exceed the
    // array's five.
    int halos;
    std::array<float, 5> haloThickness;
    float coreBase, coreSlope, coreThickness;
};

// In each of these three sets coreBase and coreSlope add up to 1, so the core is opaque at full
// position. Here the halos then have alphas 0.325, 0.26, 0.195, 0.13 and 0.065, from the widest to
// the narrowest.
constexpr Glow arcKnobGlow { 0.065f, 5, { 15.0f, 12.8f, 10.6f, 8.4f, 6.2f }, 0.55f, 0.45f, 4.0f };
constexpr Glow chanceRingGlow { 0.08f, 4, { 10.2f, 8.4f, 6.6f, 4.8f, 0.0f }, 0.55f, 0.45f, 3.0f };
constexpr Glow ordinaryKnobGlow { 0.11f, 3, { 15.25f, 11.25f, 7.25f, 0.0f, 0.0f }, 0.5f, 0.5f, 3.25f };

// The thumb that straddles a ring (chance and velocity rings), defined pointing up from the centre.
juce::Rectangle<float> ringThumb (float radius) { return { -1.4f, -radius - 4.5f, 2.8f, 9.0f }; }

// Sets the alpha outright and ignores the colour's own. The limits guard the cast to eight bits,
// where a factor of 1.2 would give 306 and wrap round to a faint 50.
juce::Colour withAlphaFactor (juce::Colour colour, float factor)
{
    if (factor <= 0.0f)
        return colour.withAlpha ((juce::uint8) 0);
    if (factor >= 1.0f)
        return colour.withAlpha ((juce::uint8) 0xFF);
    return colour.withAlpha ((juce::uint8) juce::roundToInt (factor * 255.0f));
}

juce::PathStrokeType knobStroke (float thickness)
{
    // Round ends reach half the thickness beyond the arc, so even a very short arc shows as a dot.
    // That is why a knob at rest must skip its value arc entirely.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path arcPath (juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}

void strokeFullArc (juce::Graphics& g, const KnobPose& pose, float radius, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.strokePath (arcPath (pose.centre, radius, pose.startAngle, pose.endAngle), knobStroke (thickness));
}

// The track over the whole range and, unless the knob is at rest, the glowing value arc in it.
void drawTrackAndValue (juce::Graphics& g, const KnobPose& pose, float radius, juce::Colour track, const Glow& glow)
{
    strokeFullArc (g, pose, radius, track, glow.coreThickness);

    if (! pose.showsValue)
        return;

    const auto path = arcPath (pose.centre, radius, pose.startAngle, pose.valueAngle);
    // The glow grows with the value. For the chance ring at position 0.5 this is 0.04, giving halo
    // alphas of 0.16, 0.12, 0.08 and 0.04 and a core of 0.55 + 0.225 = 0.775.
    const auto a = glow.step * pose.position;

    for (int halo = 0; halo < glow.halos; ++halo)
    {
        g.setColour (withAlphaFactor (pose.fill, (float) (glow.halos - halo) * a));
        g.strokePath (path, knobStroke (glow.haloThickness[(size_t) halo]));
    }

    g.setColour (withAlphaFactor (pose.fill, glow.coreBase + glow.coreSlope * pose.position));
    g.strokePath (path, knobStroke (glow.coreThickness));
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

// A shape defined pointing up from the origin, turned to the value and moved to the centre.
void fillTurnedRectangle (juce::Graphics& g, const KnobPose& pose, juce::Rectangle<float> shape, float corner,
                          juce::Colour colour)
{
    juce::Path path;
    path.addRoundedRectangle (shape, corner);
    g.setColour (colour);
    // The rotation has to come before the move, while the shape is still defined around the
    // origin. ringThumb (20) spans y from -24.5 to -15.5, so after the turn it straddles the ring
    // at the value's angle.
    g.fillPath (path, juce::AffineTransform::rotation (pose.valueAngle).translated (pose.centre));
}

void paintBody (juce::Graphics& g, juce::Point<float> centre, float radius, bool outlined)
{
    if (radius <= 0.0f)
        return;

    const auto disc = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The gradient runs from top to bottom whatever the value, so the light on the body does not
    // turn with the knob.
    g.setGradientFill (juce::ColourGradient (OrvoLookAndFeel::knobBodyLight, centre.x, centre.y - radius,
                                             OrvoLookAndFeel::knobBodyDark, centre.x, centre.y + radius, false));
    g.fillEllipse (disc);

    if (! outlined)
        return;

    juce::Path outline;
    outline.addEllipse (disc);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xB2));
    g.strokePath (outline, knobStroke (1.25f));
}

// The body of a skinnable knob: the skin's picture when the entry has one, else painted. Body and
// pointer are decided apart, so a skin may dress either alone.
void drawKnobBody (juce::Graphics& g, const Skin::KnobLayers* art, const KnobPose& pose, float radius, bool outlined,
                   float scale)
{
    if (art != nullptr && art->body.isPresent())
        OrvoLookAndFeel::drawSkinBody (g, art->body, pose.centre, radius, scale);
    else
        paintBody (g, pose.centre, radius, outlined);
}

// Draws the skin's pointer picture when the entry has one; false leaves the painted pointer to the caller.
bool drawSkinPointerIfAny (juce::Graphics& g, const Skin::KnobLayers* art, const KnobPose& pose, float radius, float scale)
{
    if (art == nullptr || ! art->pointer.isPresent())
        return false;

    // Callers pass the body's radius, so pointer and body pictures are fitted into the same square
    // and line up when drawn to one size.
    OrvoLookAndFeel::drawSkinPointer (g, art->pointer, pose.centre, radius, pose.valueAngle, scale);
    return true;
}

void drawArcKnob (juce::Graphics& g, const KnobPose& pose, float radius)
{
    drawTrackAndValue (g, pose, radius, OrvoLookAndFeel::trackColourFaint, arcKnobGlow);

    // The thumb lies on the end of the value arc and is drawn after it, hiding the arc's round
    // end. Its dark disc leaves a rim of (22.5 - 16.5) / 2 = 3 pixels around the coloured one.
    const auto thumb = pose.centre.getPointOnCircumference (radius, pose.valueAngle);
    fillDisc (g, thumb, 22.5f, OrvoLookAndFeel::knobBodyDark);
    fillDisc (g, thumb, 16.5f, pose.showsValue ? pose.fill.brighter (0.3f) : OrvoLookAndFeel::textDim);
    fillDisc (g, thumb, 5.4f, juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
}

void drawChanceRing (juce::Graphics& g, const KnobPose& pose, float radius, int laneState)
{
    drawTrackAndValue (g, pose, radius, OrvoLookAndFeel::trackColourFaint, chanceRingGlow);
    fillTurnedRectangle (g, pose, ringThumb (radius), 1.2f, juce::Colours::white.withAlpha ((juce::uint8) 0xE6));

    if (laneState == AutomationChanceRingSlider::noAutomation)
        return;

    // The lane dot sits at the bottom of the ring whatever the value, where the ring's gap is.
    const auto dot = pose.centre.translated (0.0f, radius);

    if (laneState == AutomationChanceRingSlider::automationPlaying)
    {
        // The three translucent discs overlap, so the glow becomes denser towards the solid dot in
        // the middle.
        fillDisc (g, dot, 15.6f, pose.fill.withAlpha ((juce::uint8) 0x4C));
        fillDisc (g, dot, 12.4f, pose.fill.withAlpha ((juce::uint8) 0x33));
        fillDisc (g, dot, 9.2f, pose.fill.withAlpha ((juce::uint8) 0x1A));
        fillDisc (g, dot, 6.8f, pose.fill.brighter (0.4f));
        return;
    }

    juce::Path ring;
    ring.addEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre (dot));
    // Lanes that are neither absent nor playing get a hollow ring: amber when taken over, grey in
    // any other state.
    g.setColour (laneState == AutomationChanceRingSlider::takenOver ? OrvoLookAndFeel::accentAmber
                                                                    : OrvoLookAndFeel::textDim);
    g.strokePath (ring, knobStroke (1.5f));
}

void drawVelocityRing (juce::Graphics& g, const KnobPose& pose, float radius)
{
    // The ring is the range itself; only its thumb shows the value.
    strokeFullArc (g, pose, radius, pose.fill.withAlpha ((juce::uint8) 0xD9), 3.0f);
    fillTurnedRectangle (g, pose, ringThumb (radius), 1.2f, juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
}

void drawInnerDisc (juce::Graphics& g, const KnobPose& pose, float outer, const Skin::KnobLayers* art, float scale)
{
    // Sizes follow the available radius: for outer = 30 the body radius is 18.6 and the painted
    // pointer runs from 16.7 to 10.8 above the centre before it is turned. Only its width of 3.2
    // is fixed.
    const auto b = 0.62f * outer;
    drawKnobBody (g, art, pose, b, true, scale);

    if (! drawSkinPointerIfAny (g, art, pose, b, scale))
        fillTurnedRectangle (g, pose, { -1.6f, -0.9f * b, 3.2f, 0.32f * b }, 1.5f,
                             juce::Colours::white.withAlpha ((juce::uint8) 0xE6));
}

void drawGainKnob (juce::Graphics& g, const KnobPose& pose, float outer, const Skin::KnobLayers* art, float scale)
{
    const auto b = 0.86f * outer;
    // The body goes first because the wide halos of the value arc reach inwards over its edge and
    // would be covered by it.
    drawKnobBody (g, art, pose, b, false, scale);
    drawTrackAndValue (g, pose, 0.98f * outer, OrvoLookAndFeel::trackColourFaint, arcKnobGlow);

    if (! drawSkinPointerIfAny (g, art, pose, b, scale))
        fillTurnedRectangle (g, pose, { -1.6f, -0.92f * b, 3.2f, 0.3f * b }, 1.5f,
                             pose.showsValue ? pose.fill.brighter (0.3f) : OrvoLookAndFeel::textDim);
}

void drawOrdinaryKnob (juce::Graphics& g, const KnobPose& pose, float outer, const Skin::KnobLayers* art, float scale)
{
    // For outer = 30 the body radius is 20.4, the track lies at 27.6 and the painted dot at 0.8 x
    // 20.4 = 16.3, inside the body.
    const auto b = 0.68f * outer;
    drawKnobBody (g, art, pose, b, true, scale);
    drawTrackAndValue (g, pose, 0.92f * outer, OrvoLookAndFeel::trackColour, ordinaryKnobGlow);

    if (! drawSkinPointerIfAny (g, art, pose, b, scale))
        fillDisc (g, pose.centre.getPointOnCircumference (0.8f * b, pose.valueAngle), 6.5f,
                  pose.showsValue ? pose.fill.brighter (0.4f) : OrvoLookAndFeel::textDim);
}
} // namespace

void OrvoLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                        float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    KnobPose pose;
    pose.centre = { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    pose.startAngle = rotaryStartAngle;
    pose.endAngle = rotaryEndAngle;
    // The position is mapped linearly onto the angle range: with angles from 4 to 9 and a position
    // of 0.5, the value angle is 6.5.
    pose.valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    pose.position = sliderPosProportional;
    pose.fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    pose.showsValue = sliderPosProportional > 0.001f;

    // The first matching type wins. The three ring kinds take their radius from the slider's own
    // field, not from the bounds, and do not use the skin.
    if (auto* arcKnob = dynamic_cast<ArcSlider*> (&slider))
        return drawArcKnob (g, pose, arcKnob->arcRadius);

    // The lane dot sits on the bottom of the chance ring, so its offset is the ring's radius.
    if (auto* chanceRing = dynamic_cast<AutomationChanceRingSlider*> (&slider))
        return drawChanceRing (g, pose, chanceRing->dotOffset, chanceRing->state);

    if (auto* velocityRing = dynamic_cast<VelocityRingSlider*> (&slider))
        return drawVelocityRing (g, pose, velocityRing->ringRadius);

    // The skinnable kinds sit inside a margin of 4 pixels, centred in what is left.
    const auto inner = juce::Rectangle<float> ((float) x + 4.0f, (float) y + 4.0f,
                                               (float) juce::jmax (0, width - 8), (float) juce::jmax (0, height - 8));
    // For ordinary sizes this is the same point as before; it differs only when a side is under 8
    // pixels, where the inner rectangle shrinks to nothing 4 pixels in.
    pose.centre = inner.getCentre();
    // The shorter side decides: a 60 x 50 slider leaves 52 x 42, so outer is 21.
    const auto outer = juce::jmin (inner.getWidth(), inner.getHeight()) * 0.5f;
    const auto scale = pixelScaleOf (g);
    const auto artFor = [&] (const char* fallback) -> const Skin::KnobLayers*
    {
        // The lookup uses the slider's name plus the fallback entry for its kind. Null is a normal
        // result, on which the helpers paint body and pointer themselves.
        return skin != nullptr ? skin->getKnobLayers (slider.getName(), fallback) : nullptr;
    };

    if (dynamic_cast<VelocityInnerKnobSlider*> (&slider) != nullptr)
        return drawInnerDisc (g, pose, outer, artFor ("default"), scale);

    if (dynamic_cast<CircularHitTestSlider*> (&slider) != nullptr)
        return drawGainKnob (g, pose, outer, artFor ("gain"), scale);

    // Any slider type not recognised above, plain juce::Slider included, is drawn as an ordinary
    // knob.
    drawOrdinaryKnob (g, pose, outer, artFor ("default"), scale);
}
