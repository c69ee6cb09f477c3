/*
 * Paints small buttons into an offscreen image by calling paintButton directly, then checks pixels
 * at chosen places of their shapes. Over and down are passed as arguments, while the toggle state,
 * enablement, colours and blink fields are set on the button and keep their values from one check
 * to the next. The checkbox and the tab are also painted under different skins and a plain look
 * and feel, to show when skin art replaces their own drawing.
 */
#include "PaintProbe.h"

#include "ui/AutomationRecordButton.h"
#include "ui/FolderTabButton.h"
#include "ui/InfoIconButton.h"
#include "ui/MetronomeIconButton.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/RecordIconButton.h"
#include "ui/SquareCheckboxButton.h"
#include "ui/WordmarkImageButton.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
// This is also the ground that paint starts from, so a black pixel counts as not painted.
const auto black = juce::Colours::black;

// A template keeps the concrete type, because juce::Button declares paintButton as protected and a
// base reference could not call it.
template <typename ButtonType>
juce::Image paintButton (ButtonType& button, bool over = false, bool down = false)
{
    return paint (button.getWidth(), button.getHeight(), 1.0f, [&] (juce::Graphics& g) { button.paintButton (g, over, down); });
}

// Only the normal layer has art, so it also has to serve the on state of the buttons tested here.
std::shared_ptr<Skin> skinWith (const juce::String& kind, juce::Colour normal)
{
    auto skin = std::make_shared<Skin>();
    skin->controls[kind].normal = art (normal);
    return skin;
}
} // namespace

TEST (PaintedButtons, RecordButtonsShowRingOrDisc)
{
    RecordIconButton record;
    record.setSize (40, 40);

    // The ring (radius 11.8 around the centre) in translucent red; nothing inside it.
    auto image = paintButton (record);
    EXPECT_GT (image.getPixelAt (20, 8).getRed(), 100);
    EXPECT_LT (image.getPixelAt (20, 8).getGreen(), 20);
    EXPECT_TRUE (near (image.getPixelAt (20, 20), black));

    // Disabled: the ring turns dim grey.
    record.setEnabled (false);
    const auto ring = paintButton (record).getPixelAt (20, 8);
    EXPECT_GT (ring.getGreen(), 40);
    EXPECT_NEAR (ring.getRed(), ring.getGreen(), 12);

    // The button is still disabled here, so the disc shows full red whatever the enablement.
    record.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (paintButton (record).getPixelAt (20, 20), juce::Colours::red, 0));

    // The automation button adds an "A": white on the disc, red on the ring.
    AutomationRecordButton automation;
    automation.setSize (40, 40);
    // The corners of this area are about 8.5 from the centre, so a ring of radius 11.8 stays out
    // of it and cannot be taken for the letter.
    const juce::Rectangle<int> letter (14, 14, 12, 12);
    EXPECT_FALSE (containsColour (paintButton (automation), letter, juce::Colours::white, 60));
    EXPECT_GT (brightestIn (paintButton (automation), letter), 0.4f);
    automation.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (containsColour (paintButton (automation), letter, juce::Colours::white, 10));
}

TEST (PaintedButtons, SquareCheckboxPaintsOrTakesCheckboxArt)
{
    OrvoLookAndFeel lookAndFeel;
    SquareCheckboxButton box;
    box.setSize (40, 40);
    box.setLookAndFeel (&lookAndFeel);

    // Off: an outlined square (11.2 to 28.8) with nothing inside; on: a light filled square.
    auto image = paintButton (box);
    EXPECT_TRUE (near (image.getPixelAt (20, 20), black));
    // The left edge of the square at 11.2 falls between pixels, so the test asks for some
    // brightness in a strip across it and not for an exact colour.
    EXPECT_GT (brightestIn (image, { 11, 18, 3, 4 }), 0.3f);
    EXPECT_TRUE (near (image.getPixelAt (5, 5), black));

    box.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (near (paintButton (box).getPixelAt (20, 20), juce::Colour (0xFFD9D9D9), 2));

    // A skin with other art changes nothing; "checkbox" art covers the whole button.
    lookAndFeel.setSkin (skinWith ("button", juce::Colours::blue));
    // (5, 5) lies outside the painted square but inside the art, so this one pixel tells which of
    // the two was drawn.
    EXPECT_TRUE (near (paintButton (box).getPixelAt (5, 5), black));
    lookAndFeel.setSkin (skinWith ("checkbox", juce::Colours::blue));
    EXPECT_TRUE (near (paintButton (box).getPixelAt (5, 5), juce::Colours::blue));

    // Any other look and feel paints the box.
    juce::LookAndFeel_V4 other;
    box.setLookAndFeel (&other);
    EXPECT_TRUE (near (paintButton (box).getPixelAt (5, 5), black));
    // other is declared after box and so destroyed before it; the link must be cut first.
    box.setLookAndFeel (nullptr);
}

TEST (PaintedButtons, FolderTabStandsLowerWhenOffAndTakesTabArt)
{
    OrvoLookAndFeel lookAndFeel;
    FolderTabButton tab ("Tab");
    tab.setSize (100, 40);
    tab.setLookAndFeel (&lookAndFeel);
    tab.setColour (juce::TextButton::buttonOnColourId, juce::Colours::yellow);

    // Off: nothing in the top 22% (8.8 px), a raised face below it.
    auto image = paintButton (tab);
    EXPECT_TRUE (near (image.getPixelAt (50, 4), black));
    EXPECT_TRUE (near (image.getPixelAt (8, 30), OrvoLookAndFeel::panelRaised, 1));

    // On: full height, tinted with the on colour, the text in white.
    tab.setToggleState (true, juce::dontSendNotification);
    image = paintButton (tab);
    const auto tinted = OrvoLookAndFeel::panelRaised.brighter (0.04f).overlaidWith (juce::Colours::yellow.withAlpha ((juce::uint8) 0x2E));
    // (10, 5) lies in the strip that stays empty while the tab is off.
    EXPECT_TRUE (near (image.getPixelAt (10, 5), tinted, 2));
    EXPECT_TRUE (containsColour (image, { 30, 10, 40, 20 }, juce::Colours::white, 10));

    // With "tab" art the picture fills the tab rectangle and the text is still drawn.
    lookAndFeel.setSkin (skinWith ("tab", juce::Colours::green));
    // The tab is still on and the skin has no on art, so the normal picture is used.
    image = paintButton (tab);
    EXPECT_TRUE (near (image.getPixelAt (1, 1), juce::Colours::green));
    EXPECT_TRUE (containsColour (image, { 30, 10, 40, 20 }, juce::Colours::white, 10));
    tab.setToggleState (false, juce::dontSendNotification);
    image = paintButton (tab);
    // When off, the picture also starts at 8.8, so row 4 is empty and row 12 is covered.
    EXPECT_TRUE (near (image.getPixelAt (1, 4), black));
    EXPECT_TRUE (near (image.getPixelAt (1, 12), juce::Colours::green));

    // A skin without "tab" art, or another look and feel, paints the built-in tab.
    lookAndFeel.setSkin (skinWith ("button", juce::Colours::green));
    EXPECT_TRUE (near (paintButton (tab).getPixelAt (8, 30), OrvoLookAndFeel::panelRaised, 1));
    juce::LookAndFeel_V4 other;
    tab.setLookAndFeel (&other);
    EXPECT_TRUE (near (paintButton (tab).getPixelAt (8, 30), OrvoLookAndFeel::panelRaised, 1));
    // Needed before the end of the scope, where other is destroyed before the tab.
    tab.setLookAndFeel (nullptr);
}

TEST (PaintedButtons, InfoIconFillsOnlyUnderTheMouseOrPressed)
{
    InfoIconButton info ("info");
    info.setSize (28, 28);

    // The fill is translucent: alpha 0x38 is 56 / 255, about 22 percent, so the expected value is
    // the colour blended over the black ground.
    const auto fill = [] (juce::Colour c) { return black.overlaidWith (c.withAlpha ((juce::uint8) 0x38)); };
    const auto pressedBlue = OrvoLookAndFeel::accentBlue.brighter (0.3f);

    struct Case
    {
        bool over, down;
        juce::Colour inside, stem;
    };
    const Case cases[] = {
        { false, false, black, OrvoLookAndFeel::textDim },
        { true, false, fill (OrvoLookAndFeel::accentBlue), OrvoLookAndFeel::accentBlue },
        { true, true, fill (pressedBlue), pressedBlue },
    };

    for (const auto& c : cases)
    {
        const auto image = paintButton (info, c.over, c.down);
        EXPECT_TRUE (near (image.getPixelAt (21, 14), c.inside, 2)) << c.over << c.down;
        // The stem is compared with the unblended colour, so it must be drawn opaque on top of the
        // fill.
        EXPECT_TRUE (near (image.getPixelAt (14, 17), c.stem, 2)) << c.over << c.down;
        EXPECT_TRUE (near (image.getPixelAt (14, 5), c.inside, 2)) << "between the dot and the top";
    }
}

TEST (PaintedButtons, MetronomeOutlineFlashesWithTheBeat)
{
    MetronomeIconButton metronome;
    metronome.setSize (40, 30);
    metronome.setColour (juce::TextButton::buttonOnColourId, juce::Colours::blue);

    // (1, 15) is on the left edge at half height, where the outline runs; blinkLevel still has its
    // initial value.
    EXPECT_LT (paintButton (metronome).getPixelAt (1, 15).getBrightness(), 0.4f);

    metronome.blinkLevel = 1.0f;
    metronome.blinkOnDownbeat = true;
    EXPECT_TRUE (near (paintButton (metronome).getPixelAt (1, 15), juce::Colours::white, 8));

    metronome.blinkOnDownbeat = false;
    const auto beat = paintButton (metronome).getPixelAt (1, 15);
    EXPECT_TRUE (near (beat, juce::Colours::blue.brighter (0.5f), 8));

    // On: the face is tinted with the on colour.
    metronome.blinkLevel = 0.0f;
    metronome.setToggleState (true, juce::dontSendNotification);
    // 0x52 is 82 / 255, about 32 percent; unlike on the tab, the face is not lightened first.
    // Pressing changes the face under the tint, not the tint itself.
    const auto tinted = OrvoLookAndFeel::panelRaised.overlaidWith (juce::Colours::blue.withAlpha ((juce::uint8) 0x52));
    EXPECT_TRUE (near (paintButton (metronome).getPixelAt (6, 15), tinted, 2));
    EXPECT_TRUE (near (paintButton (metronome, false, true).getPixelAt (6, 15),
                       OrvoLookAndFeel::panelShadow.overlaidWith (juce::Colours::blue.withAlpha ((juce::uint8) 0x52)), 2));
}

TEST (PaintedButtons, WordmarkIsFittedAndCentredAndDimsWhilePressed)
{
    OrvoLookAndFeel lookAndFeel;
    WordmarkImageButton wordmark ("play");
    wordmark.setLookAndFeel (&lookAndFeel);
    wordmark.setSize (100, 40);

    // Without an image only the face shows.
    EXPECT_TRUE (near (paintButton (wordmark).getPixelAt (50, 20), OrvoLookAndFeel::panelRaised, 1));

    // 20 x 10 into the 76 x 28 area: scaled by 2.8 to 56 x 28, spanning x 22 to 78.
    wordmark.image = solid (20, 10, juce::Colours::red);
    auto image = paintButton (wordmark);
    // The area leaves margins of 12 and 6. The height decides the scale, as 28 / 10 = 2.8 is less
    // than 76 / 20 = 3.8.
    EXPECT_TRUE (near (image.getPixelAt (50, 20), juce::Colours::red));
    EXPECT_TRUE (near (image.getPixelAt (24, 8), juce::Colours::red));
    // x 18 and x 81 are inside the area but outside the picture, so they would turn red if it were
    // stretched to fill.
    EXPECT_TRUE (near (image.getPixelAt (18, 20), OrvoLookAndFeel::panelRaised, 1));
    EXPECT_TRUE (near (image.getPixelAt (81, 20), OrvoLookAndFeel::panelRaised, 1));

    image = paintButton (wordmark, false, true);
    // Pressing darkens the face and draws the picture at 0.7 opacity, so the face shows through.
    const auto dimmed = OrvoLookAndFeel::panelShadow.overlaidWith (juce::Colours::red.withAlpha (0.7f));
    EXPECT_TRUE (near (image.getPixelAt (50, 20), dimmed, 3));
    wordmark.setLookAndFeel (nullptr);
}
