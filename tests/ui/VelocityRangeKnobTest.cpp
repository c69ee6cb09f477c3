/*
 * Exercises a knob made of a ring slider, a disc slider and a text label that together show one
 * velocity range. Values go in by slider, typed text, mouse or parameter, and the other parts are
 * then read back. The tests set sliders and label with synchronous notification, so results can be
 * checked on the next line without running a message loop. Each case of a table gets a new knob,
 * which keeps its values out of the next case. The last test joins the knob to a parameter tree
 * and a control registry, both of which outlive it.
 */
#include "MouseEvents.h"

#include "processor/ParameterHolder.h"
#include "processor/ParamIDs.h"
#include "ui/VelocityRangeKnob.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A knob whose sliders hold MIDI velocities as its parameters would, starting at 10 and 90, with
// refusals counted instead of shown.
struct KnobFixture
{
    VelocityRangeKnob knob;
    int refusals = 0;

    KnobFixture()
    {
        // The casts give the braced list a single element type. The range has to be set before the
        // values, because a slider limits a value to the range it has at that moment.
        for (juce::Slider* slider : { (juce::Slider*) &knob.ringSlider, (juce::Slider*) &knob.innerSlider })
            slider->setRange (1.0, 127.0, 1.0);
        knob.ringSlider.setValue (10.0, juce::sendNotificationSync);
        knob.innerSlider.setValue (90.0, juce::sendNotificationSync);
        // The callback holds this fixture's address, so a fixture has to stay where it was built;
        // the tests keep it as a local variable.
        knob.onInvalidEntry = [this] { ++refusals; };
    }

    // Stands in for a finished edit of the label. The notification is what makes the knob read the
    // text; without it only the displayed text would change.
    void type (const juce::String& text) { knob.valueLabel.setText (text, juce::sendNotificationSync); }
};
} // namespace

TEST (VelocityRangeKnob, LabelShowsTheRangeSmallerFirst)
{
    KnobFixture f;
    EXPECT_EQ (f.knob.valueLabel.getText(), "10-90");
    // The ring passes the disc here, 100 against 90, so the label has to swap the two ends.
    f.knob.ringSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (f.knob.valueLabel.getText(), "90-100");
    // Two equal ends are shown as one number, not as "100-100".
    f.knob.innerSlider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (f.knob.valueLabel.getText(), "100");
}

// A single number sets both sliders. In a range the first number goes to the ring and the second
// to the disc, even when they fall: "100-20" gives ring 100 and disc 20, and only the label sorts
// them.
TEST (VelocityRangeKnob, TypedRangesSetRingThenDiscWithoutReordering)
{
    struct Case
    {
        const char* typed;
        int ring, inner;
        const char* label;
    };

    const Case cases[] = {
        { " 64 ", 64, 64, "64" },
        { "20 - 100", 20, 100, "20-100" },
        { "100-20", 100, 20, "20-100" },
        { "1-127", 1, 127, "1-127" },
        { "0064-0100", 64, 100, "64-100" },
        { "\t5\n", 5, 5, "5" },
    };

    for (const auto& c : cases)
    {
        // Starting again from 10 and 90 means that every case moves both sliders, and it is that
        // change which rewrites the label in its normal form.
        KnobFixture f;
        f.type (c.typed);
        EXPECT_EQ (f.refusals, 0) << c.typed;
        EXPECT_EQ (f.knob.ringSlider.getValue(), c.ring) << c.typed;
        EXPECT_EQ (f.knob.innerSlider.getValue(), c.inner) << c.typed;
        EXPECT_EQ (f.knob.valueLabel.getText(), c.label) << c.typed;
    }

    // Typing the values already set changes no slider, so the text stays as typed.
    KnobFixture f;
    f.type (" 10 - 90 ");
    EXPECT_EQ (f.refusals, 0);
    EXPECT_EQ (f.knob.valueLabel.getText(), " 10 - 90 ");
}

// Both ends must lie between 1 and 127, and one bad end refuses the whole entry: "64-128" leaves
// the ring at 10 although 64 alone would be valid. Spaces may surround a number but not split it,
// so "1 0" is not read as 10. Leading zeros are allowed, yet the long string ending in 128 still
// fails on its value.
TEST (VelocityRangeKnob, InvalidTextIsRefusedAndTheLabelRestored)
{
    const char* invalid[] = {
        "", "   ", "abc", "-5", "5-", " - ", "0", "128", "0-64", "64-128", "1 0", "5-10-20", "+5", "5.0", "1e2",
        "64 -- 100", "\xc2\xb2", "\xd9\xa5",   // a superscript two, an Arabic-Indic five
        // Digit strings longer than any integer: they must not wrap around to a valid velocity
        // (4294967360 is 2^32 + 64, 18446744073709551680 is 2^64 + 64).
        "4294967360", "18446744073709551680", "64-4294967360", "99999999999999999999999999999999",
        "000000000000000000000000000128",
    };

    for (const auto* text : invalid)
    {
        KnobFixture f;
        f.type (text);
        EXPECT_EQ (f.refusals, 1) << text;
        EXPECT_EQ (f.knob.ringSlider.getValue(), 10.0) << text;
        EXPECT_EQ (f.knob.innerSlider.getValue(), 90.0) << text;
        EXPECT_EQ (f.knob.valueLabel.getText(), "10-90") << text;
        // Asks the parser directly for its result. This comes last so that it cannot disturb the
        // count of exactly one refusal checked above.
        EXPECT_FALSE (f.knob.applyTypedText (text)) << text;
    }
}

TEST (VelocityRangeKnob, LayoutScalesSlidersAndHitRadiiWithItsSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label, square;
        float ringRadius, hitInner, hitOuter, discRadius;
    };

    const Case cases[] = {
        { 80, 103, { 0, 80, 80, 23 }, { 0, 0, 80, 80 }, 35.2f, 24.8f, 40.8f, 24.0f },
        { 120, 63, { 0, 40, 120, 23 }, { 40, 0, 40, 40 }, 17.6f, 12.4f, 20.4f, 12.0f },
        { 60, 123, { 0, 100, 60, 23 }, { 0, 20, 60, 60 }, 26.4f, 18.6f, 30.6f, 18.0f },
        { 80, 10, { 0, 0, 80, 10 }, { 40, 0, 0, 0 }, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        VelocityRangeKnob knob;
        // The radius before any layout matches none of the cases, so the values checked below must
        // come from the resize.
        EXPECT_FLOAT_EQ (knob.ringSlider.hitOuterRadius, 46.0f);
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.valueLabel.getBounds(), c.label) << c.width << "x" << c.height;
        EXPECT_EQ (knob.ringSlider.getBounds(), c.square) << c.width << "x" << c.height;
        EXPECT_EQ (knob.innerSlider.getBounds(), c.square) << c.width << "x" << c.height;
        EXPECT_NEAR (knob.ringSlider.ringRadius, c.ringRadius, 1.0e-4f);
        EXPECT_NEAR (knob.ringSlider.hitInnerRadius, c.hitInner, 1.0e-4f);
        EXPECT_NEAR (knob.ringSlider.hitOuterRadius, c.hitOuter, 1.0e-4f);
        EXPECT_NEAR (knob.innerSlider.hitRadius, c.discRadius, 1.0e-4f);
    }
}

TEST (VelocityRangeKnob, ClicksReachTheSliderUnderThem)
{
    KnobFixture f;
    f.knob.setSize (80, 103);
    // A component starts out invisible, and getComponentAt finds nothing in an invisible one.
    f.knob.setVisible (true);

    // Centre (40, 40): the disc reaches 24, the ring's band 24.8 to 40.8.
    EXPECT_EQ (f.knob.getComponentAt (40, 40), &f.knob.innerSlider);
    // 22 pixels below the centre is still on the disc; the next two points, 30 below and 31 to the
    // left, lie in the ring's band.
    EXPECT_EQ (f.knob.getComponentAt (40, 62), &f.knob.innerSlider);
    EXPECT_EQ (f.knob.getComponentAt (40, 70), &f.knob.ringSlider);
    EXPECT_EQ (f.knob.getComponentAt (9, 40), &f.knob.ringSlider);
    // The corner is inside both sliders' bounds but about 54 pixels from the centre, beyond the
    // band, so the click falls through to the knob itself.
    EXPECT_EQ (f.knob.getComponentAt (2, 2), &f.knob);
    EXPECT_EQ (f.knob.getComponentAt (40, 90), &f.knob.valueLabel);

    // Dragging up on the ring raises the minimum and leaves the disc alone.
    auto& ring = f.knob.ringSlider;
    const juce::Point<float> pressed (40, 70);
    ring.mouseDown (mouseevents::at (ring, pressed));
    ring.mouseDrag (mouseevents::at (ring, { 40, 30 }, mouseevents::left, pressed));
    ring.mouseUp (mouseevents::at (ring, { 40, 30 }, mouseevents::left, pressed));
    // How far the value rises depends on the slider's drag sensitivity, so only the direction is
    // checked.
    EXPECT_GT (ring.getValue(), 10.0);
    EXPECT_EQ (f.knob.innerSlider.getValue(), 90.0);
    // This text relies on the ring staying below 90; past that the label would put 90 first.
    EXPECT_EQ (f.knob.valueLabel.getText(), juce::String ((int) ring.getValue()) + "-90");
}

TEST (VelocityRangeKnob, BindsBothEndsAndEntersBothSlidersUntilItGoes)
{
    orvo::test::ParameterHolder holder;
    auto& tree = holder.tree;
    ControlRegistry registry;
    juce::StringArray touched;
    registry.onControlTouched = [&touched] (const juce::String& id) { touched.add (id); };
    // Takes a velocity as a user reads it. The host call expects a value from 0 to 1, hence the
    // conversion.
    const auto setPlain = [&tree] (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    // The minimum is deliberately above the maximum: the parameters may cross just as the sliders
    // may.
    setPlain (ParamIDs::generativeVelocityMin, 100.0f);
    setPlain (ParamIDs::generativeVelocityMax, 20.0f);

    auto knob = std::make_unique<VelocityRangeKnob>();
    knob->bind (tree, ParamIDs::generativeVelocityMin, ParamIDs::generativeVelocityMax, registry);
    EXPECT_EQ (knob->valueLabel.getText(), "20-100") << "shows the parameters at once, smaller first";

    // Typed text moves the parameters, and the parameters move the sliders.
    knob->valueLabel.setText ("30-90", juce::sendNotificationSync);
    EXPECT_EQ (tree.getRawParameterValue (ParamIDs::generativeVelocityMin)->load(), 30.0f);
    EXPECT_EQ (tree.getRawParameterValue (ParamIDs::generativeVelocityMax)->load(), 90.0f);
    setPlain (ParamIDs::generativeVelocityMax, 64.0f);
    EXPECT_EQ (knob->innerSlider.getValue(), 64.0);
    EXPECT_EQ (knob->valueLabel.getText(), "30-64");

    // Each slider is the registered control of its parameter, and a drag on it names it.
    const std::pair<juce::Slider*, juce::String> sliders[] { { &knob->ringSlider, ParamIDs::generativeVelocityMin },
                                                             { &knob->innerSlider, ParamIDs::generativeVelocityMax } };
    for (const auto& [slider, id] : sliders)
    {
        ASSERT_NE (registry.parameterOf (slider), nullptr) << id;
        EXPECT_EQ (*registry.parameterOf (slider), id);
        EXPECT_EQ (slider->getComponentID(), id);
        // Calls the drag callback without a mouse. An empty std::function would throw here, so
        // this also shows that one is installed.
        slider->onDragStart();
    }
    // Exactly these two entries: neither the typed text nor the parameter changes above counted as
    // a touch.
    EXPECT_EQ (touched, (juce::StringArray { ParamIDs::generativeVelocityMin, ParamIDs::generativeVelocityMax }));

    // The registry is still alive here, and an entry left behind would refer to a destroyed
    // slider.
    knob.reset();
    EXPECT_TRUE (registry.entries().empty());
}
