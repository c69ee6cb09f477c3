/*
 * Checks the texts and brightness of the measure counter and the shape of the value bubble. Texts
 * are read from the display's own methods, while pixels come from calling paint directly on a
 * sized component, without a window. Fields are changed on the component between paintings.
 */
#include "PaintProbe.h"

#include "ui/ArcValueBubble.h"
#include "ui/MeasureCounterDisplay.h"
#include "ui/OrvoLookAndFeel.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
juce::Image paintComponent (juce::Component& component)
{
    return paint (component.getWidth(), component.getHeight(), 1.0f, [&] (juce::Graphics& g) { component.paint (g); });
}
} // namespace

TEST (MeasureCounterDisplay, CaptionAndNumberFollowMeasureAndLoop)
{
    struct Case
    {
        int measure, loopCount;
        const char* caption;
        const char* number;
    };

    // A loop count is padded to two digits and shown in full beyond that; 0 leaves it out, and so
    // does a measure below 1, whatever the count.
    const Case cases[] = {
        { 3, 7, "MEASURE  L07", "3" },
        { 3, 123, "MEASURE  L123", "3" },
        { 12, 0, "MEASURE", "12" },
        { 0, 5, "MEASURE", "--" },
        { -2, 0, "MEASURE", "--" },
    };

    for (const auto& c : cases)
    {
        MeasureCounterDisplay display;
        display.measure = c.measure;
        display.loopCount = c.loopCount;
        EXPECT_EQ (display.captionText(), c.caption) << c.measure << "/" << c.loopCount;
        EXPECT_EQ (display.numberText(), c.number) << c.measure << "/" << c.loopCount;
    }

    // The number is full white while counting, dim while it shows "--".
    MeasureCounterDisplay display;
    display.setSize (90, 50);
    const juce::Rectangle<int> numberArea (20, 22, 50, 24);
    // Relies on a fresh display having no measure yet, so that it shows "--".
    EXPECT_LT (brightestIn (paintComponent (display), numberArea), 0.6f);
    display.measure = 8;
    EXPECT_GT (brightestIn (paintComponent (display), numberArea), 0.95f);
}

TEST (ArcValueBubble, PointerFacesTheChosenSide)
{
    ArcValueBubble bubble;
    bubble.setSize (46, 22);

    auto image = paintComponent (bubble);
    // Relies on a fresh bubble pointing right. (42, 11) is in the pointer and only has to differ
    // from the ground, while (44, 3) is above its tip and stays empty.
    EXPECT_TRUE (near (image.getPixelAt (3, 11), OrvoLookAndFeel::panelRaised, 1));
    EXPECT_GT (image.getPixelAt (42, 11).getBrightness(), 0.05f);
    EXPECT_TRUE (near (image.getPixelAt (44, 3), juce::Colours::black));

    bubble.pointsRight = false;
    image = paintComponent (bubble);
    EXPECT_TRUE (near (image.getPixelAt (42, 11), OrvoLookAndFeel::panelRaised, 1));
    EXPECT_GT (image.getPixelAt (3, 11).getBrightness(), 0.05f);
    EXPECT_TRUE (near (image.getPixelAt (2, 3), juce::Colours::black));

    // The text is centred in the body.
    bubble.text = "88";
    // The pointer is on the left here, so the body and this area lie right of the component's
    // middle.
    EXPECT_TRUE (containsColour (paintComponent (bubble), { 18, 4, 16, 14 }, OrvoLookAndFeel::textLight, 10));
}
