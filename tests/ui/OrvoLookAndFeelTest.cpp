/*
 * Checks which skin picture OrvoLookAndFeel picks, how it slices, scales and turns it, and what is
 * painted when the skin has nothing for a control. The first tests call the static helpers
 * directly; the later ones go through a look and feel object that is given a skin with setSkin.
 * Painting goes into an offscreen image, and single pixels are then compared with flat colours, so
 * a pixel tells which layer or slice it came from. Coordinates passed to the painting code are
 * logical, while those read back are physical pixels.
 */
#include "PaintProbe.h"

#include "ui/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
const auto red = juce::Colour (0xFFFF0000);
const auto green = juce::Colour (0xFF00FF00);
const auto blue = juce::Colour (0xFF0000FF);
const auto white = juce::Colour (0xFFFFFFFF);
const auto yellow = juce::Colour (0xFFFFFF00);

// A blue square picture with red corner squares of the given side.
juce::Image cornerPicture (int size, int corner)
{
    auto picture = solid (size, size, blue);
    for (auto x : { 0, size - corner })
        for (auto y : { 0, size - corner })
            picture.clear ({ x, y, corner, corner }, red);
    return picture;
}

// The skin has an entry for this one kind only, which the fallback checks rely on. The layers come
// in by value, so a caller can change its own copy afterwards without touching a skin already
// built.
std::shared_ptr<Skin> skinWith (const juce::String& kind, Skin::ControlLayers layers)
{
    auto skin = std::make_shared<Skin>();
    skin->controls[kind] = std::move (layers);
    return skin;
}

// Calls drawButtonBackground directly, so over and down are plain arguments instead of real mouse
// state, and no button text covers the sampled pixel.
juce::Colour buttonCentre (OrvoLookAndFeel& lookAndFeel, juce::TextButton& button, bool over, bool down)
{
    button.setSize (40, 20);
    const auto image = paint (40, 20, 1.0f, [&] (juce::Graphics& g)
                              { lookAndFeel.drawButtonBackground (g, button, juce::Colours::black, over, down); });
    return image.getPixelAt (20, 10);
}
} // namespace

TEST (OrvoLookAndFeel, NineSliceBordersAreClampedToPictureAndDestination)
{
    struct Case
    {
        int slice;
        bool twoX;
        int pictureWidth, pictureHeight, destinationWidth, destinationHeight;
        int source, destination;
    };

    // The two sides are limited separately, in whole numbers. In the fourth row the slice of 40
    // doubles to 80, is cut to 64 / 2 - 1 = 31 and halves to 15. In the sixth, 3 / 2 - 1 is 0. In
    // the last, 1 / 2 is 0 for the destination, and the source drops to 0 with it.
    const Case cases[] = {
        { 8, false, 10, 10, 100, 100, 4, 4 },     // limited by half the picture minus 1
        { 20, false, 100, 100, 80, 24, 20, 12 },  // corners 12 x 12 from 20 x 20, no middle row
        { 10, true, 64, 64, 100, 100, 20, 10 },   // 2x picture: doubled in the source, halved again
        { 40, true, 64, 64, 100, 100, 31, 15 },
        { 0, false, 100, 100, 80, 24, 0, 0 },     // no slice: stretched whole
        { 5, false, 3, 3, 80, 24, 0, 0 },         // clamps below 1 pixel: stretched
        { 5, false, 100, 100, 80, 1, 0, 0 },      // destination too thin for a border
    };

    for (const auto& c : cases)
    {
        const auto result = OrvoLookAndFeel::computeNineSlice (c.slice, c.twoX, c.pictureWidth, c.pictureHeight,
                                                               c.destinationWidth, c.destinationHeight);
        EXPECT_EQ (result.source, c.source) << "slice " << c.slice << " picture " << c.pictureWidth;
        EXPECT_EQ (result.destination, c.destination) << "slice " << c.slice << " picture " << c.pictureWidth;
    }
}

TEST (OrvoLookAndFeel, ControlArtIsPickedOnDownOverNormalThenOverForPressed)
{
    // The order is tied to the expected array in the loop below, which is indexed by these values;
    // none must stay 0 to select the null pointer.
    enum Which { none, normal, over, down, on };
    struct Case
    {
        const char* present; // letters n, o, d, p (on) of the layers the skin has
        bool isOver, isDown, isOn;
        Which expected;
    };

    // The flags are tried as on, down, over, and one without art passes to the next; the first
    // four rows remove one layer at a time to show this. Art for a state the control is not in is
    // skipped, as in the row with only "p", except that hover art can serve a pressed control.
    const Case cases[] = {
        { "nodp", true, true, true, on },
        { "nod", true, true, true, down },
        { "no", true, true, true, over },
        { "n", true, true, true, normal },
        { "o", false, true, false, over },     // pressed with only hover art
        { "o", false, false, false, none },
        { "n", false, true, false, normal },   // pressed with only normal art
        { "nodp", false, false, false, normal },
        { "nodp", true, false, false, over },
        { "p", false, false, false, none },
        { "", true, true, true, none },
    };

    for (const auto& c : cases)
    {
        const juce::String present (c.present);
        Skin::ControlLayers layers;
        if (present.containsChar ('n')) layers.normal = art (red);
        if (present.containsChar ('o')) layers.over = art (red);
        if (present.containsChar ('d')) layers.down = art (red);
        if (present.containsChar ('p')) layers.on = art (red);

        const auto* picked = OrvoLookAndFeel::pickControlArt (layers, c.isOver, c.isDown, c.isOn);
        // The comparison is by address, so pickControlArt has to return a pointer into the layers
        // passed in, not a copy. That is also why all layers can share one colour.
        const Skin::Art* expected[] = { nullptr, &layers.normal, &layers.over, &layers.down, &layers.on };
        EXPECT_EQ (picked, expected[c.expected]) << c.present << " over " << c.isOver << " down " << c.isDown << " on " << c.isOn;
    }
}

TEST (OrvoLookAndFeel, SkinPanelChoosesThePictureByPixelScale)
{
    struct Case
    {
        juce::Colour colour1x, colour2x;
        float scale;
        juce::Colour expected;
    };

    // art leaves out a picture whose colour is transparent, so none stands for a missing
    // resolution.
    const auto none = juce::Colours::transparentBlack;
    // 1.4 and 1.5 bracket the switch: 1.5 already takes the 2x picture. With only one picture
    // present, that one is used even where the scale favours the other.
    const Case cases[] = {
        { red, green, 1.0f, red },
        { red, green, 2.0f, green },
        { red, green, 1.5f, green },
        { red, green, 1.4f, red },
        { red, none, 2.0f, red },
        { none, green, 1.0f, green },
        { none, none, 2.0f, juce::Colours::black }, // nothing drawn
    };

    for (const auto& c : cases)
    {
        const auto image = paint (20, 20, c.scale, [&] (juce::Graphics& g)
                                  { OrvoLookAndFeel::drawSkinPanel (g, art (c.colour1x, c.colour2x), 4, { 0, 0, 20, 20 }, OrvoLookAndFeel::pixelScaleOf (g)); });
        const auto centre = image.getWidth() / 2;
        EXPECT_TRUE (near (image.getPixelAt (centre, centre), c.expected)) << "scale " << c.scale;
    }
}

TEST (OrvoLookAndFeel, NineSliceKeepsCornersAndSkipsEmptyMiddle)
{
    // A 100 x 100 picture with red 20-pixel corners, drawn over an 80 x 24 button.
    Skin::Art skinArt;
    skinArt.image1x = cornerPicture (100, 20);
    // The slice of 20 is cut to 24 / 2 = 12 in the destination, so the top and bottom corners meet
    // at y 12 and the right-hand ones start at x 68.
    const auto image = paint (80, 24, 1.0f, [&] (juce::Graphics& g)
                              { OrvoLookAndFeel::drawSkinPanel (g, skinArt, 20, { 0, 0, 80, 24 }, 1.0f); });

    // (10, 10) and (69, 13) lie just inside the 12 x 12 corners, so they fail if a corner is drawn
    // smaller.
    for (auto inside : { juce::Point<int> (2, 2), { 10, 10 }, { 77, 2 }, { 2, 21 }, { 77, 21 }, { 69, 13 } })
        EXPECT_TRUE (near (image.getPixelAt (inside.x, inside.y), red)) << inside.toString();

    // (14, 5) and (65, 18) sit just past the corners, so they fail if a corner is drawn wider.
    for (auto edge : { juce::Point<int> (14, 5), { 40, 6 }, { 40, 18 }, { 65, 18 } })
        EXPECT_TRUE (near (image.getPixelAt (edge.x, edge.y), blue)) << edge.toString();

    // An empty area draws nothing.
    const auto empty = paint (20, 20, 1.0f, [&] (juce::Graphics& g)
                              { OrvoLookAndFeel::drawSkinPanel (g, skinArt, 20, { 5, 5, 0, 10 }, 1.0f); });
    // The sampled point is on the left edge of the area, where a width rounded up to 1 would show.
    EXPECT_TRUE (near (empty.getPixelAt (5, 8), juce::Colours::black));
}

TEST (OrvoLookAndFeel, TwoTimesPictureOnDoubleScaleTakesTheSliceDoubledInTheSource)
{
    // Only a 2x picture, 40 x 40 with red 8-pixel corners, over 200 x 200 at scale 2: a slice of 4
    // takes the 8 x 8 source corners and draws them 4 x 4 (8 x 8 physical pixels). Taking 4-pixel
    // corners would stretch the rest of the red across the top edge.
    Skin::Art skinArt;
    skinArt.image2x = cornerPicture (40, 8);
    const auto image = paint (200, 200, 2.0f, [&] (juce::Graphics& g)
                              { OrvoLookAndFeel::drawSkinPanel (g, skinArt, 4, { 0, 0, 200, 200 }, 2.0f); });

    EXPECT_TRUE (near (image.getPixelAt (6, 6), red));
    EXPECT_TRUE (near (image.getPixelAt (393, 393), red));
    // With 4-pixel source corners still drawn 8 pixels wide, the 32-pixel middle strip would
    // stretch 12 times to 384. Its 4 leftover red columns would then carry red to x 56, and both
    // points on this row would fail.
    EXPECT_TRUE (near (image.getPixelAt (12, 3), blue));
    EXPECT_TRUE (near (image.getPixelAt (30, 3), blue));
    EXPECT_TRUE (near (image.getPixelAt (200, 200), blue));
}

TEST (OrvoLookAndFeel, KnobPicturesFitTheSquareAndPointerTurns)
{
    // A 20 x 10 pointer picture: left half red, right half green.
    auto picture = solid (20, 10, red);
    picture.clear ({ 10, 0, 10, 10 }, green);
    Skin::Art pointer;
    pointer.image1x = picture;

    // Fitted into the 40 x 40 square around (50, 50): 40 x 20, centred, so rows 40..60 hold it.
    const auto upright = paint (100, 100, 1.0f, [&] (juce::Graphics& g)
                                { OrvoLookAndFeel::drawSkinBody (g, pointer, { 50, 50 }, 20, 1.0f); });
    // The width decides the scale: 40 / 20 = 2, while the height would allow 4. Row 35 lies in the
    // square but above the picture, so black there shows that the proportions were kept.
    EXPECT_TRUE (near (upright.getPixelAt (35, 50), red));
    EXPECT_TRUE (near (upright.getPixelAt (65, 50), green));
    EXPECT_TRUE (near (upright.getPixelAt (50, 35), juce::Colours::black));

    // A quarter turn clockwise puts the left half on top.
    const auto turned = paint (100, 100, 1.0f, [&] (juce::Graphics& g)
                               { OrvoLookAndFeel::drawSkinPointer (g, pointer, { 50, 50 }, 20, juce::MathConstants<float>::halfPi, 1.0f); });
    // The turned picture covers columns 40 to 60 and rows 30 to 70. (35, 50) was red when upright,
    // so black there shows that the picture really turned.
    EXPECT_TRUE (near (turned.getPixelAt (50, 35), red));
    EXPECT_TRUE (near (turned.getPixelAt (50, 65), green));
    EXPECT_TRUE (near (turned.getPixelAt (35, 50), juce::Colours::black));
}

TEST (OrvoLookAndFeel, SkinnedControlNeedsSkinEntryAndArt)
{
    OrvoLookAndFeel lookAndFeel;
    // Starts as true so that the first EXPECT_FALSE can pass only on a value returned by the call.
    // Each draw overwrites it, so it must be checked before the next one.
    bool drawn = true;
    const auto draw = [&] (const juce::String& style, bool over, bool down, bool on)
    {
        return paint (20, 20, 1.0f, [&] (juce::Graphics& g)
                      { drawn = lookAndFeel.drawSkinnedControl (g, style, { 0, 0, 20, 20 }, over, down, on); });
    };

    auto image = draw ("tab", false, false, false);
    EXPECT_FALSE (drawn) << "no skin";
    EXPECT_TRUE (near (image.getPixelAt (10, 10), juce::Colours::black));

    Skin::ControlLayers tab;
    tab.over = art (green);
    lookAndFeel.setSkin (skinWith ("tab", tab));

    draw ("checkbox", false, false, false);
    EXPECT_FALSE (drawn) << "no entry for the kind";
    draw ("Tab", true, false, false);
    EXPECT_FALSE (drawn) << "kinds are looked up with their letter case";
    draw ("tab", false, false, false);
    EXPECT_FALSE (drawn) << "no art for the state";

    image = draw ("tab", true, false, false);
    EXPECT_TRUE (drawn);
    EXPECT_TRUE (near (image.getPixelAt (10, 10), green));
}

TEST (OrvoLookAndFeel, ButtonFacesArePaintedInPaletteColours)
{
    OrvoLookAndFeel lookAndFeel;
    juce::TextButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonOnColourId, yellow);

    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, false, false), OrvoLookAndFeel::panelRaised, 1));
    // Hovering leaves the centre of the face as it was; only pressing changes it.
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, true, false), OrvoLookAndFeel::panelRaised, 1));
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, false, true), OrvoLookAndFeel::panelShadow, 1));

    button.setToggleState (true, juce::dontSendNotification);
    // The face is lightened first, then the on colour is laid over it at alpha 0x2E, which is 46 /
    // 255 or about 18 percent. The tolerance of 2 takes up rounding.
    const auto tinted = OrvoLookAndFeel::panelRaised.brighter (0.04f).overlaidWith (yellow.withAlpha ((juce::uint8) 0x2E));
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, false, false), tinted, 2));

    // A text button with neither "skinStyle" nor an outline colour is painted even under a skin.
    button.setToggleState (false, juce::dontSendNotification);
    Skin::ControlLayers buttonArt;
    buttonArt.normal = art (red);
    lookAndFeel.setSkin (skinWith ("button", buttonArt));
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, false, false), OrvoLookAndFeel::panelRaised, 1));

    button.getProperties().set ("skinStyle", "button");
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, button, false, false), red));
    button.setLookAndFeel (nullptr);
}

TEST (OrvoLookAndFeel, OutlinedToggleTakesCheckboxArtOrItsOutlineColour)
{
    OrvoLookAndFeel lookAndFeel;
    juce::TextButton toggle;
    // Setting this colour is what makes the button look for "checkbox" art without a "skinStyle"
    // property.
    toggle.setColour (OrvoLookAndFeel::toggleOutlineColourId, red);

    // No skin: the off outline is the toggle's own outline colour; under the mouse it is dim text.
    toggle.setSize (40, 20);
    // Reads the left edge halfway down, where the outline runs. Anti-aliasing can blend it with
    // its surroundings, so the checks below put wide bounds on single channels instead of asking
    // for an exact colour.
    const auto outlineAt = [&] (bool over)
    {
        return paint (40, 20, 1.0f, [&] (juce::Graphics& g)
                      { lookAndFeel.drawButtonBackground (g, toggle, juce::Colours::black, over, false); })
            .getPixelAt (1, 10);
    };
    EXPECT_GT (outlineAt (false).getRed(), 90);
    EXPECT_LT (outlineAt (false).getGreen(), 60);
    EXPECT_LT (outlineAt (true).getRed(), 90);

    // A skin without "checkbox" art changes nothing.
    Skin::ControlLayers buttonArt;
    buttonArt.normal = art (blue);
    lookAndFeel.setSkin (skinWith ("button", buttonArt));
    EXPECT_GT (outlineAt (false).getRed(), 90);

    Skin::ControlLayers checkbox;
    checkbox.normal = art (blue);
    checkbox.over = art (green);
    checkbox.down = art (white);
    checkbox.on = art (yellow);
    lookAndFeel.setSkin (skinWith ("checkbox", checkbox));

    struct Case
    {
        bool on, over, down;
        juce::Colour expected;
    };
    // Each row clears the strongest remaining flag, so on beats down, down beats over, and over
    // beats normal.
    const Case cases[] = {
        { true, true, true, yellow },
        { false, true, true, white },
        { false, true, false, green },
        { false, false, false, blue },
    };
    for (const auto& c : cases)
    {
        toggle.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_TRUE (near (buttonCentre (lookAndFeel, toggle, c.over, c.down), c.expected)) << c.on << c.over << c.down;
    }

    // Without on art, an on toggle falls back to the state pictures.
    checkbox.on = {};
    // The earlier skin holds its own copy of the layers, so clearing checkbox.on takes effect only
    // through a new skin.
    lookAndFeel.setSkin (skinWith ("checkbox", checkbox));
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, toggle, true, true), white));
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, toggle, true, false), green));
    EXPECT_TRUE (near (buttonCentre (lookAndFeel, toggle, false, false), blue));
}

TEST (OrvoLookAndFeel, ComboBoxDrawsSkinArrowByEnablementElseTheBaseBox)
{
    OrvoLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 base;
    juce::ComboBox box;
    box.setSize (120, 24);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);

    // The drawer is attached while painting because the box looks up colours it has not set itself
    // in its look and feel.
    const auto drawWith = [&] (juce::LookAndFeel& drawer)
    {
        box.setLookAndFeel (&drawer);
        auto image = paint (120, 24, 1.0f, [&] (juce::Graphics& g) { drawer.drawComboBox (g, 120, 24, false, 96, 0, 24, 24, box); });
        box.setLookAndFeel (nullptr);
        return image;
    };

    // Without a "dropdown" entry the base class draws, in unchanged colours.
    const auto plain = drawWith (lookAndFeel);
    const auto reference = drawWith (base);
    for (int y = 0; y < 24; y += 3)
        for (int x = 0; x < 120; x += 3)
            ASSERT_EQ (plain.getPixelAt (x, y).getARGB(), reference.getPixelAt (x, y).getARGB()) << x << "," << y;

    Skin::ControlLayers dropdown;
    dropdown.normal = art (juce::Colour (0xFF000000));
    lookAndFeel.setSkin (skinWith ("dropdown", dropdown));

    const juce::Rectangle<int> arrowArea (100, 4, 16, 16);
    // White over black is as bright as its opacity, so on the black picture this measures an arrow
    // alpha of about 0.9 when enabled and 0.2 when disabled.
    EXPECT_NEAR (brightestIn (drawWith (lookAndFeel), arrowArea), 0.9f, 0.05f);
    box.setEnabled (false);
    EXPECT_NEAR (brightestIn (drawWith (lookAndFeel), arrowArea), 0.2f, 0.05f);
    // Left of the arrow button only the picture shows.
    EXPECT_LT (brightestIn (drawWith (lookAndFeel), { 0, 0, 90, 24 }), 0.01f);
}
