/*
 * Checks the readout label's dropdown chevron by painting it off screen and by handing it mouse
 * events directly. The fixture paints the box black and the text transparent, which leaves the
 * chevron as the bright thing to measure. Painting also gives the chevron its place, and the label
 * turns hot only once it has one, so the hover test has to paint between two moves.
 */
#include "MouseEvents.h"
#include "PaintProbe.h"

#include "ui/PartReadoutLabel.h"

#include <gtest/gtest.h>

using namespace paintprobe;

namespace
{
struct LabelFixture
{
    // Declared before the label, so it is destroyed after it.
    juce::LookAndFeel_V4 lookAndFeel;
    PartReadoutLabel label;

    LabelFixture()
    {
        lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
        lookAndFeel.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
        lookAndFeel.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF808080));
        label.setLookAndFeel (&lookAndFeel);
        label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
        label.setSize (200, 30);
    }

    ~LabelFixture() { label.setLookAndFeel (nullptr); }

    juce::Image paintLabel() { return paint (200, 30, 1.0f, [&] (juce::Graphics& g) { label.paint (g); }); }
    void moveTo (float x, float y) { label.mouseMove (mouseevents::at (label, { x, y })); }

    // The chevron sits 24 px from the box's right end (box 0.5 to 199.5, chevron 175.5 to 184.5).
    float chevronBrightness() { return brightestIn (paintLabel(), { 174, 10, 12, 10 }); }
};
} // namespace

TEST (PartReadoutLabel, ChevronOnlyWithTextAndDropdown)
{
    LabelFixture f;
    // This first paint also fills in arrowArea: 199.5 less 24 is 175.5.
    EXPECT_LT (f.chevronBrightness(), 0.05f) << "no text, no chevron";
    EXPECT_FLOAT_EQ (f.label.arrowArea.getX(), 175.5f);
    EXPECT_FLOAT_EQ (f.label.arrowArea.getWidth(), 9.0f);

    f.label.setText ("Bass", juce::dontSendNotification);
    // The arrow grey 0x80 over black is 128 / 255, about 0.5.
    EXPECT_NEAR (f.chevronBrightness(), 0.5f, 0.05f);

    f.label.showsDropdown = false;
    EXPECT_LT (f.chevronBrightness(), 0.05f);
}

TEST (PartReadoutLabel, TurnsHotOverTheLabelOnlyAfterItsFirstPaint)
{
    LabelFixture f;
    f.label.setText ("Bass", juce::dontSendNotification);

    f.moveTo (180, 15);
    EXPECT_FALSE (f.label.arrowHot) << "no chevron place before the first paint";

    const auto restingBrightness = f.chevronBrightness();
    f.moveTo (180, 15);
    EXPECT_TRUE (f.label.arrowHot);
    EXPECT_GT (f.chevronBrightness(), restingBrightness * 1.4f);

    f.moveTo (250, 15);
    EXPECT_FALSE (f.label.arrowHot) << "outside the label";
    // Well left of the chevron at 175.5: the whole label counts, not the arrow alone.
    f.moveTo (10, 15);
    EXPECT_TRUE (f.label.arrowHot);

    f.label.mouseExit (mouseevents::at (f.label, { 10, 15 }));
    EXPECT_FALSE (f.label.arrowHot);

    f.label.showsDropdown = false;
    f.moveTo (180, 15);
    EXPECT_FALSE (f.label.arrowHot);
}
