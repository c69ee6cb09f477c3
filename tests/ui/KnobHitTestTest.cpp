#include "ui/ArcSlider.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/VelocityInnerKnobSlider.h"
#include "ui/VelocityRingSlider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The pixel at a distance and angle (radians, 0 up, clockwise) from the centre of a square of the
// given side; large squares keep the rounding of the angle small.
juce::Point<int> polar (int side, double radius, double angle)
{
    const auto centre = side / 2.0;
    return { (int) std::lround (centre + radius * std::sin (angle)), (int) std::lround (centre - radius * std::cos (angle)) };
}
} // namespace

TEST (KnobHitTest, ArcSliderHitsOnlyItsBandWithSlackAtTheEnds)
{
    ArcSlider slider;
    slider.setSize (1000, 1000);
    slider.hitInnerRadius = 300.0f;
    slider.hitOuterRadius = 400.0f;

    struct Case
    {
        float start, end;
        double radius, angle;
        bool hits;
    };

    const Case cases[] = {
        { 3.5f, 5.8f, 350, 4.6, true },
        { 3.5f, 5.8f, 350, 3.46, true },   // within the 0.05 slack before the start
        { 3.5f, 5.8f, 350, 3.4, false },
        { 3.5f, 5.8f, 350, 5.84, true },
        { 3.5f, 5.8f, 350, 5.9, false },
        { 3.5f, 5.8f, 300, 4.71238898, true },  // exactly on the inner radius (straight left)
        { 3.5f, 5.8f, 400, 4.71238898, true },  // exactly on the outer radius
        { 3.5f, 5.8f, 299, 4.71238898, false },
        { 3.5f, 5.8f, 401, 4.71238898, false },
        { 5.8f, 3.5f, 350, 4.6, true },    // angles given the other way round
        { 5.0f, 7.0f, 350, 6.2, true },    // just left of straight up counts as nearly 2 pi
        { 5.0f, 7.0f, 350, 0.3, false },   // an arc past 2 pi cannot be hit past it
        { 0.0f, 1.0f, 350, 6.26, false },  // the slack below 0 does not wrap round to just left of up
    };

    for (const auto& c : cases)
    {
        slider.arcStartAngle = c.start;
        slider.arcEndAngle = c.end;
        const auto point = polar (1000, c.radius, c.angle);
        EXPECT_EQ (slider.hitTest (point.x, point.y), c.hits)
            << "arc " << c.start << ".." << c.end << " at r " << c.radius << " angle " << c.angle;
    }
}

TEST (KnobHitTest, ArcSliderReportsEnterAndExitAfterTheSlider)
{
    ArcSlider slider;
    slider.setSize (50, 50);
    int entered = 0, exited = 0;
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 25, 25 }, {}, 1.0f, 0, 0, 0, 0,
                                         &slider, &slider, juce::Time(), { 25, 25 }, juce::Time(), 1, false);

    slider.mouseEnter (event); // no callbacks set: nothing happens
    slider.onMouseEnter = [&] { ++entered; };
    slider.onMouseExit = [&] { ++exited; };
    slider.mouseEnter (event);
    slider.mouseExit (event);
    EXPECT_EQ (entered, 1);
    EXPECT_EQ (exited, 1);
}

TEST (KnobHitTest, RingDiscAndRoundSliderHitAreas)
{
    VelocityRingSlider ring;
    ring.setSize (100, 100);
    VelocityInnerKnobSlider disc;
    disc.setSize (100, 100);
    CircularHitTestSlider round;
    round.setSize (100, 100);

    struct Case
    {
        int x, y;
        bool ringHits, discHits;
    };

    // Initial radii: ring 30..46, disc 26.
    const Case cases[] = {
        { 50, 50, false, true },
        { 50, 76, false, true },  // exactly on the disc radius
        { 50, 77, false, false },
        { 50, 80, true, false },  // exactly on the ring's inner edge, at any angle
        { 80, 50, true, false },
        { 50, 96, true, false },  // exactly on the outer edge
        { 50, 97, false, false },
        { 2, 2, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ring.hitTest (c.x, c.y), c.ringHits) << c.x << "," << c.y;
        EXPECT_EQ (disc.hitTest (c.x, c.y), c.discHits) << c.x << "," << c.y;
    }

    // A visible child of the disc (its text box, say) takes clicks outside the disc.
    juce::Component textBox;
    textBox.setBounds (0, 0, 10, 10);
    disc.addChildComponent (textBox);
    EXPECT_FALSE (disc.hitTest (2, 2));
    textBox.setVisible (true);
    EXPECT_TRUE (disc.hitTest (2, 2));

    // The round slider: plain until configured, then the circle plus the bottom strip.
    EXPECT_TRUE (round.hitTest (1, 1));
    round.hitRadius = 30.0f;
    round.bottomHitStrip = 18;

    const Case roundCases[] = {
        { 50, 50, false, true },
        { 50, 80, false, true },
        { 50, 81, false, false },
        { 50, 82, false, true },  // in the strip, beyond the circle
        { 1, 99, false, true },   // strip corner, far outside the circle
        { 1, 81, false, false },
        { 71, 71, false, true },
        { 72, 72, false, false },
    };
    for (const auto& c : roundCases)
        EXPECT_EQ (round.hitTest (c.x, c.y), c.discHits) << c.x << "," << c.y;
}
