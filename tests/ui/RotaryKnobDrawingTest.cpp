/*
 * Renders each kind of rotary knob off screen through OrvoLookAndFeel and compares single pixels
 * with the colours its geometry should put there. Probes are offsets from the centre, mostly a
 * radius and an angle: makeSlider picks the class, draw sets it up and paints it, and pixelAt
 * reads the pixel under the offset. The first tests look at the painted knobs alone; later ones
 * set a Skin and check which kinds take its art, where body and pointer art land and which picture
 * is used. The last one paints squares too small for the margins.
 */
#include "PaintProbe.h"

#include "ui/ArcSlider.h"
#include "ui/AutomationChanceRingSlider.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/VelocityInnerKnobSlider.h"
#include "ui/VelocityRingSlider.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
using LF = OrvoLookAndFeel;

enum class Kind { arc, chanceRing, velocityRing, innerDisc, gain, ordinary };

const char* nameOf (Kind kind)
{
    // Without a default label, a compiler can warn when a Kind is added and not handled here.
    switch (kind)
    {
        case Kind::arc: return "arc knob";
        case Kind::chanceRing: return "chance ring";
        case Kind::velocityRing: return "velocity ring";
        case Kind::innerDisc: return "inner disc";
        case Kind::gain: return "gain knob";
        case Kind::ordinary: return "ordinary knob";
    }
    return "";
}

const auto fill = juce::Colour (0xFF3A86E8);
const auto white = juce::Colours::white;
const auto black = juce::Colours::black;
const auto red = juce::Colour (0xFFFF0000);
const auto green = juce::Colour (0xFF00FF00);
const auto blue = juce::Colour (0xFF0000FF);

// The knobs turn from a little past the bottom on the left, through the top at half way, to a
// little before the bottom on the right; the gap at the bottom is where the lane dot sits.
constexpr float pi = juce::MathConstants<float>::pi;
// Angles run clockwise from the top, so pi is the bottom. The start is about 3.74, the end about
// 8.82, and their middle is exactly 2 pi, the top.
constexpr float startAngle = pi + 0.6f;
constexpr float endAngle = 3.0f * pi - 0.6f;
constexpr float top = 2.0f * pi;
// A quarter turn plus a full one, so that it lies between start and end. It is about 0.81 of the
// way along the range, hence past the value at position 0.5.
constexpr float right = 2.5f * pi;

// A 101-pixel square puts every centre on (50.5, 50.5), a pixel centre. The first three kinds
// carry their radius (40); the others sit in the square less 4 pixels: R = 46.5.
constexpr int size = 101;
constexpr float ownRadius = 40.0f;
constexpr float outer = 46.5f;
const juce::Point<float> centre (50.5f, 50.5f);

// An offset from the centre with y growing downwards: polar (40, pi) is (0, 40), straight below.
juce::Point<float> polar (float radius, float angle) { return juce::Point<float>().getPointOnCircumference (radius, angle); }

// What a translucent colour gives where nothing else was painted, the background being black. The
// cast picks the withAlpha that takes 0 to 255; the float one takes 0 to 1.
juce::Colour overBlack (juce::Colour colour, int alpha) { return black.overlaidWith (colour.withAlpha ((juce::uint8) alpha)); }

// The painted body's colour a fraction of the way from its top (0) to its bottom (1).
juce::Colour bodyAt (float fraction) { return LF::knobBodyLight.interpolatedWith (LF::knobBodyDark, fraction); }

// Each of the first three kinds keeps its radius in a field of a different name, so it is set on
// the concrete class before the slider is handed back as a plain juce::Slider. The lane state
// reaches the chance ring alone; the other kinds ignore it.
std::unique_ptr<juce::Slider> makeSlider (Kind kind, int laneState = 0)
{
    switch (kind)
    {
        case Kind::arc:
        {
            auto slider = std::make_unique<ArcSlider>();
            slider->arcRadius = ownRadius;
            return slider;
        }
        case Kind::chanceRing:
        {
            auto slider = std::make_unique<AutomationChanceRingSlider>();
            slider->dotOffset = ownRadius;
            slider->state = laneState;
            return slider;
        }
        case Kind::velocityRing:
        {
            auto slider = std::make_unique<VelocityRingSlider>();
            slider->ringRadius = ownRadius;
            return slider;
        }
        case Kind::innerDisc: return std::make_unique<VelocityInnerKnobSlider>();
        case Kind::gain: return std::make_unique<CircularHitTestSlider>();
        case Kind::ordinary: return std::make_unique<juce::Slider>();
    }
    return nullptr;
}

// Paints the slider as the editor would, through its own paint and the look and feel, at the
// given position of its 0..1 range.
juce::Image draw (LF& lookAndFeel, juce::Slider& slider, double position, float scale = 1.0f, int side = size)
{
    // All the settings are made again on each call, so a slider can be drawn several times and
    // differ only in what the caller changed. The range is set before the value, because setValue
    // clips to the range in force.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setRange (0.0, 1.0);
    slider.setValue (position, juce::dontSendNotification);
    slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSize (side, side);

    auto image = paint (side, side, scale, [&] (juce::Graphics& g) { slider.paintEntireComponent (g, false); });
    // The slider belongs to the caller, so it is let go of the look and feel before the picture is
    // returned.
    slider.setLookAndFeel (nullptr);
    return image;
}

// Builds a new slider for one picture of the standard size. Tests that set a name, draw twice or
// need another side use the overload above with a slider of their own.
juce::Image draw (LF& lookAndFeel, Kind kind, double position, int laneState = 0, float scale = 1.0f)
{
    auto slider = makeSlider (kind, laneState);
    return draw (lookAndFeel, *slider, position, scale);
}

// Rounds down, because a pixel covers the points from its index up to the next one: the centre
// (50.5, 50.5) is pixel 50 at scale 1 and pixel 202 at scale 4. The scale must be the one the
// image was drawn with, or the probe lands elsewhere.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> offset, float scale = 1.0f)
{
    const auto p = (centre + offset) * scale;
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

juce::String describe (juce::Colour colour) { return colour.toDisplayString (true); }
} // namespace

TEST (RotaryKnobDrawing, EachKindPaintsItsTrackArcsPointerAndBodyWhereItsGeometryPutsThem)
{
    struct Case
    {
        const char* what;
        Kind kind;
        double position;
        int laneState;
        juce::Point<float> probe; // from the centre
        juce::Colour expected;
        // Handed to near. Only the halo case narrows it, to 2, as it pins down one exact alpha.
        int tolerance = 8;
    };

    const auto start = startAngle;
    // Body radii, about 28.8, 40.0 and 31.6. The tracks lie outside them: the gain knob's at 0.98
    // of outer, about 45.6, and the ordinary knob's at 0.92, about 42.8.
    const auto innerB = 0.62f * outer, gainB = 0.86f * outer, ordinaryB = 0.68f * outer;
    const auto thumb = fill.brighter (0.3f);
    // The lane dot is probed at its middle and 3.2 to the side. A hollow dot shows its colour at
    // the side and black in the middle. Straight below it, 7.0 away meets the outer glow alone,
    // while 5.4 away meets the inner glow laid over the outer one.
    const auto laneDot = polar (ownRadius, pi);

    // Position 0.5 puts the thumb or pointer at the top. Position 1.0 takes it to the end, so that
    // the top shows the bare arc, and 0.0 leaves it at the start in its resting colour. The
    // fraction given to bodyAt is the probe's height within the body: half a radius below the
    // centre is 1.5 of 2 radii, or 0.75, and 0.74 of a radius above it is 0.26 of 2, or 0.13.
    const Case cases[] = {
        { "track past the value", Kind::arc, 0.5, 0, polar (ownRadius, right), LF::trackColourFaint },
        { "opaque core at full value", Kind::arc, 1.0, 0, polar (ownRadius, top), fill },
        { "widest halo alone: alpha 83", Kind::arc, 1.0, 0, polar (ownRadius + 7.0f, top), overBlack (fill, 83), 2 },
        { "thumb centre", Kind::arc, 0.5, 0, polar (ownRadius, top), thumb.overlaidWith (white.withAlpha ((juce::uint8) 0xD9)) },
        { "thumb ring", Kind::arc, 0.5, 0, polar (ownRadius + 5.0f, top), thumb },
        { "thumb rim", Kind::arc, 0.5, 0, polar (ownRadius + 10.0f, top), LF::knobBodyDark },
        { "thumb at rest", Kind::arc, 0.0, 0, polar (ownRadius + 5.0f, start), LF::textDim },

        { "track past the value", Kind::chanceRing, 0.5, 0, polar (ownRadius, right), LF::trackColourFaint },
        { "opaque core at full value", Kind::chanceRing, 1.0, 0, polar (ownRadius, top), fill },
        { "thumb at rest", Kind::chanceRing, 0.0, 0, polar (ownRadius + 3.5f, start), overBlack (white, 0xE6) },
        { "no lane dot in state 0", Kind::chanceRing, 0.5, 0, laneDot + juce::Point<float> (3.2f, 0.0f), black },
        { "dim hollow dot in state 1", Kind::chanceRing, 0.5, 1, laneDot + juce::Point<float> (3.2f, 0.0f), LF::textDim },
        { "hollow in state 1", Kind::chanceRing, 0.5, 1, laneDot, black },
        { "glowing dot in state 2", Kind::chanceRing, 0.5, 2, laneDot, fill.brighter (0.4f) },
        { "outer glow of the dot", Kind::chanceRing, 0.5, 2, laneDot + juce::Point<float> (0.0f, 7.0f), overBlack (fill, 0x4C) },
        { "inner glow of the dot", Kind::chanceRing, 0.5, 2, laneDot + juce::Point<float> (0.0f, 5.4f),
          overBlack (fill, 0x4C).overlaidWith (fill.withAlpha ((juce::uint8) 0x33)) },
        { "amber hollow dot in state 3", Kind::chanceRing, 0.5, 3, laneDot + juce::Point<float> (3.2f, 0.0f), LF::accentAmber },
        { "hollow in state 3", Kind::chanceRing, 0.5, 3, laneDot, black },

        { "ring covers the range past the value", Kind::velocityRing, 0.1, 0, polar (ownRadius, right), overBlack (fill, 0xD9) },
        { "ring covers the range at rest", Kind::velocityRing, 0.0, 0, polar (ownRadius, top), overBlack (fill, 0xD9) },
        { "thumb", Kind::velocityRing, 0.5, 0, polar (ownRadius + 3.5f, top), overBlack (white, 0xE6) },

        { "body below the centre", Kind::innerDisc, 0.5, 0, polar (0.5f * innerB, pi), bodyAt (0.75f) },
        { "pointer", Kind::innerDisc, 0.5, 0, polar (0.74f * innerB, top), bodyAt (0.13f).overlaidWith (white.withAlpha ((juce::uint8) 0xE6)) },
        { "no ring around it", Kind::innerDisc, 1.0, 0, polar (0.9f * outer, top), black },

        { "body", Kind::gain, 0.5, 0, polar (0.5f * gainB, pi), bodyAt (0.75f) },
        { "track past the value", Kind::gain, 0.5, 0, polar (0.98f * outer, right), LF::trackColourFaint },
        { "inside the track's width", Kind::gain, 0.5, 0, polar (0.98f * outer + 1.7f, right), LF::trackColourFaint },
        { "gap between body and track", Kind::gain, 0.5, 0, polar (0.98f * outer - 2.5f, right), black },
        { "opaque core at full value", Kind::gain, 1.0, 0, polar (0.98f * outer, top), fill },
        { "pointer", Kind::gain, 0.5, 0, polar (0.77f * gainB, top), thumb },
        { "pointer at rest", Kind::gain, 0.0, 0, polar (0.77f * gainB, start), LF::textDim },

        { "body", Kind::ordinary, 0.5, 0, polar (0.5f * ordinaryB, pi), bodyAt (0.75f) },
        { "track past the value", Kind::ordinary, 0.5, 0, polar (0.92f * outer, right), LF::trackColour },
        { "inside the track's width", Kind::ordinary, 0.5, 0, polar (0.92f * outer + 1.4f, right), LF::trackColour },
        { "beyond the track's width", Kind::ordinary, 0.5, 0, polar (0.92f * outer + 2.2f, right), black },
        { "only the track at rest", Kind::ordinary, 0.0, 0, polar (0.92f * outer, top), LF::trackColour },
        { "opaque core at full value", Kind::ordinary, 1.0, 0, polar (0.92f * outer, top), fill },
        { "dot", Kind::ordinary, 0.5, 0, polar (0.8f * ordinaryB, top), fill.brighter (0.4f) },
        { "dot at rest, at the start", Kind::ordinary, 0.0, 0, polar (0.8f * ordinaryB, start), LF::textDim },
    };

    // Drawn at four physical pixels per point, so that a probe a fraction of a pixel inside a
    // stroke's edge reads the stroke and not its anti-aliased rim.
    constexpr auto scale = 4.0f;
    LF lookAndFeel;

    for (const auto& c : cases)
    {
        const auto image = draw (lookAndFeel, c.kind, c.position, c.laneState, scale);
        const auto actual = pixelAt (image, c.probe, scale);
        EXPECT_TRUE (near (actual, c.expected, c.tolerance))
            << nameOf (c.kind) << ", " << c.what << ": " << describe (actual) << " instead of " << describe (c.expected);
    }
}

TEST (RotaryKnobDrawing, ValueArcAndLitPointerStartJustAboveAThousandth)
{
    struct Case
    {
        double position;
        bool lit;
    };

    // About 25.3 from the centre. The dot moves with the value, but 0.0011 of the sweep shifts it
    // by only some 0.14 pixels, so one probe serves both cases.
    const auto dot = polar (0.8f * 0.68f * outer, startAngle);
    LF lookAndFeel;

    for (const auto& c : { Case { 0.001, false }, Case { 0.0011, true } })
    {
        const auto image = draw (lookAndFeel, Kind::ordinary, c.position);
        const auto arcStart = pixelAt (image, polar (0.92f * outer, startAngle));
        // Checks both ways at once: the pixel has to match the track at rest and has to differ
        // from it when lit.
        EXPECT_EQ (near (arcStart, LF::trackColour), ! c.lit) << c.position << ": " << describe (arcStart);
        EXPECT_TRUE (near (pixelAt (image, dot), c.lit ? fill.brighter (0.4f) : LF::textDim)) << c.position;
    }
}

TEST (RotaryKnobDrawing, PaintedBodiesAreOutlinedExceptTheGainKnobs)
{
    struct Case
    {
        Kind kind;
        float bodyRadius;
        bool outlined;
    };

    constexpr auto scale = 4.0f;
    LF lookAndFeel;

    // Position 0.0 turns the pointer to the start, away from the probe at the top.
    for (const auto& c : { Case { Kind::innerDisc, 0.62f * outer, true }, Case { Kind::gain, 0.86f * outer, false },
                           Case { Kind::ordinary, 0.68f * outer, true } })
    {
        // Just inside the top of the disc, where the outline's inner half lies: black at 0.7 over the body.
        const auto image = draw (lookAndFeel, c.kind, 0.0, 0, scale);
        // 0.3 points inside the edge is 1.2 pixels at this scale, enough to clear the edge's own
        // blended pixel.
        const auto edge = pixelAt (image, { 0.0f, 0.3f - c.bodyRadius }, scale);
        // The gradient spans the body's diameter, so for the ordinary knob the fraction is 0.3 /
        // 63.2, about 0.005: very nearly knobBodyLight.
        const auto body = bodyAt (0.3f / (2.0f * c.bodyRadius));

        // 0xB2 is 178 of 255, which is 0.7 rounded down.
        if (c.outlined)
            EXPECT_TRUE (near (edge, body.overlaidWith (black.withAlpha ((juce::uint8) 0xB2)))) << nameOf (c.kind) << ": " << describe (edge);
        else
            EXPECT_TRUE (near (edge, body)) << nameOf (c.kind) << ": " << describe (edge);
    }
}

TEST (RotaryKnobDrawing, SkinKnobArtDressesOnlyDiscsGainAndOrdinaryKnobs)
{
    struct Case
    {
        const char* what;
        std::map<juce::String, juce::Colour> bodies; // knob entries of the skin, by name
        Kind kind;
        juce::String sliderName;
        juce::Colour expected; // at the centre; transparent: exactly as without a skin
    };

    const auto transparent = juce::Colours::transparentBlack;
    const std::map<juce::String, juce::Colour> both { { "default", red }, { "gain", green } };
    const std::map<juce::String, juce::Colour> defaultOnly { { "default", red } };
    const std::map<juce::String, juce::Colour> named { { "default", red }, { "cutoff", blue } };

    // Inner discs and ordinary knobs look for an entry of the slider's name and fall back to
    // "default". The gain knob looks for "gain" and, where there is none, is painted rather than
    // dressed in the default art. Arcs and both rings keep their painted look whatever the skin
    // holds.
    const Case cases[] = {
        { "always painted", both, Kind::arc, {}, transparent },
        { "always painted", both, Kind::chanceRing, {}, transparent },
        { "always painted", both, Kind::velocityRing, {}, transparent },
        { "default art", both, Kind::innerDisc, {}, red },
        { "gain art", both, Kind::gain, {}, green },
        { "default art", both, Kind::ordinary, {}, red },
        { "no gain entry: painted", defaultOnly, Kind::gain, {}, transparent },
        { "default art", defaultOnly, Kind::innerDisc, {}, red },
        { "default art", defaultOnly, Kind::ordinary, {}, red },
        { "entry of its name", named, Kind::ordinary, "cutoff", blue },
        { "entry of its name", named, Kind::innerDisc, "cutoff", blue },
        { "unknown name: default", named, Kind::ordinary, "resonance", red },
    };

    LF lookAndFeel;

    for (const auto& c : cases)
    {
        auto skin = std::make_shared<Skin>();
        for (const auto& [name, colour] : c.bodies)
            skin->knobs[name].body = art (colour);

        // State 3 gives the chance ring its lane dot, so that the comparison takes in the dot too.
        auto slider = makeSlider (c.kind, 3);
        slider->setName (c.sliderName);
        // The look and feel is shared by all the cases, so the skin of the one before has to go
        // before the reference picture is drawn. Both pictures come from the same slider and
        // differ in the skin alone.
        lookAndFeel.setSkin (nullptr);
        const auto painted = draw (lookAndFeel, *slider, 0.5);
        lookAndFeel.setSkin (skin);
        const auto skinned = draw (lookAndFeel, *slider, 0.5);

        if (c.expected.isTransparent())
        {
            // Exact equality, with no tolerance. Both loop conditions test the flag, so the scan
            // ends at the first pixel that differs.
            auto same = true;
            for (int y = 0; y < size && same; ++y)
                for (int x = 0; x < size && same; ++x)
                    same = painted.getPixelAt (x, y) == skinned.getPixelAt (x, y);
            EXPECT_TRUE (same) << nameOf (c.kind) << ", " << c.what;
        }
        else
        {
            // The empty offset is the centre, which the pointer, turned to the top at 0.5, leaves
            // clear.
            EXPECT_TRUE (near (pixelAt (skinned, {}), c.expected)) << nameOf (c.kind) << ", " << c.what;
        }
    }
}

TEST (RotaryKnobDrawing, SkinBodyFillsTheBodySquareAndBodyAndPointerArtStandApart)
{
    // A pointer picture: a red bar from the top edge down to a quarter of the picture, the rest clear.
    Skin::Art pointer;
    pointer.image1x = juce::Image (juce::Image::ARGB, 16, 16, true);
    // Columns 7 and 8 of 16 lie either side of the middle, so the bar turns about the knob's axis.
    // Laid over the body square it reaches from the full body radius in to half of it, which puts
    // the probes at 0.85 inside it.
    pointer.image1x.clear ({ 7, 0, 2, 4 }, red);

    const auto b = 0.68f * outer;
    const auto pointerTip = polar (0.85f * b, top);

    struct Case
    {
        const char* what;
        bool bodyArt, pointerArt;
        double position;
        juce::Point<float> probe;
        juce::Colour expected;
    };

    // With b at about 31.6, the two square probes lie 1.6 to either side of the body's left edge;
    // the outer one, at 33.2, is still well inside the track at 42.8 and so meets bare background.
    // The pointer art is probed at two positions to show that it turns with the value. The painted
    // body fractions are again heights within the body: 0.8 of a radius above the centre is 0.1.
    const Case cases[] = {
        { "body art inside its square", true, false, 0.0, { -0.95f * b, 0.0f }, green },
        { "nothing beyond the square", true, false, 0.0, { -1.05f * b, 0.0f }, black },
        { "painted dot over body art", true, false, 0.5, polar (0.8f * b, top), fill.brighter (0.4f) },
        { "pointer art turned up", false, true, 0.5, pointerTip, red },
        { "pointer art turned to the start", false, true, 0.0, polar (0.85f * b, startAngle), red },
        { "no painted dot with pointer art", false, true, 0.0, polar (0.8f * b, top), bodyAt (0.1f) },
        { "painted body under pointer art", false, true, 0.5, {}, bodyAt (0.5f) },
    };

    LF lookAndFeel;

    for (const auto& c : cases)
    {
        // Each case fills in just one of the two pictures. The other stays empty, and that half of
        // the knob has to be painted as it is without a skin.
        auto skin = std::make_shared<Skin>();
        if (c.bodyArt)
            skin->knobs["default"].body = art (green);
        if (c.pointerArt)
            skin->knobs["default"].pointer = pointer;
        lookAndFeel.setSkin (skin);

        // A plain slider is the ordinary kind; having no name, it takes the "default" entry.
        juce::Slider slider;
        const auto image = draw (lookAndFeel, slider, c.position);
        const auto actual = pixelAt (image, c.probe);
        EXPECT_TRUE (near (actual, c.expected, 8)) << c.what << ": " << describe (actual);
    }
}

TEST (RotaryKnobDrawing, TwoTimesOnlyKnobArtServesAOneTimesDisplay)
{
    auto skin = std::make_shared<Skin>();
    // The first picture is given a transparent colour, so blue in a drawing at scale 1 shows that
    // the second one was used.
    skin->knobs["default"].body = art (juce::Colours::transparentBlack, blue);
    LF lookAndFeel;
    lookAndFeel.setSkin (skin);

    juce::Slider slider;
    EXPECT_TRUE (near (pixelAt (draw (lookAndFeel, slider, 0.5, 1.0f), {}), blue));
}

TEST (RotaryKnobDrawing, BoundsSmallerThanTheMarginsDrawWithoutFailing)
{
    LF lookAndFeel;

    // Taking 4 pixels off both sides leaves widths of -7, -3 and 0. The kinds that carry their own
    // radius are left out, since their size does not come from the square.
    for (auto kind : { Kind::innerDisc, Kind::gain, Kind::ordinary })
        for (int side : { 1, 5, 8 })
        {
            auto slider = makeSlider (kind);
            const auto image = draw (lookAndFeel, *slider, 0.5, 1.0f, side);
            EXPECT_TRUE (image.isValid()) << nameOf (kind) << " " << side;
        }
}
