/*
 * Checks how a sample position becomes a place in a key plan, and which change then sets the key
 * of the live template. Positions count measures from 0, while the changes and
 * keyScaleChangeIndexAtMeasure count them from 1. The tests install a plan, then ask for the
 * effective position or update the schedule at chosen samples without rendering. Only the last
 * test also renders, to see the end flag rise in a real block.
 */
#include "engine/KeyScalePlanClock.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
constexpr int64_t measure = 96000; // 4/4 at 120 BPM and 48 kHz

// Measure and beat count from 1, so at (3, 3.0, 7) lies 2 + 2/4 = 2.5 measures in, at sample
// 240000.
GenerativeTemplate::KeyScaleChange at (int m, double beat, int root)
{
    GenerativeTemplate::KeyScaleChange c;
    c.measure = m;
    c.beat = beat;
    c.root = root;
    return c;
}

void installPlan (GenerativeEngine& engine, std::vector<GenerativeTemplate::KeyScaleChange> changes,
                  GenerativeTemplate::KeyScaleScheduleEnd end, double outer = 0.0)
{
    // The plan is held in the live template, so the template is installed first.
    install (engine, makeTemplate ({ makePart (1) }));
    engine.setKeyScaleChanges ({ std::move (changes), end, true, false, 1, 1.0, 0, 0, 0.0, 0, 0.0, outer });
}

int64_t sampleAt (double measures)
{
    return (int64_t) std::llround (measures * (double) measure);
}
} // namespace

TEST (KeyScalePlanClock, PlacesChangesAndMeasuresTheCycle)
{
    GenerativeEngine engine;
    installPlan (engine, { at (1, 1.0, 0), at (3, 3.0, 7) }, GenerativeTemplate::ScheduleHold);

    engine.updateKeyScaleSchedule (240000 - 100); // just outside the 0.001-measure (96-sample) slack
    EXPECT_EQ (engine.getCurrentKeyScaleIndex(), 0);
    engine.updateKeyScaleSchedule (240000 - 90);
    EXPECT_EQ (engine.getCurrentKeyScaleIndex(), 1);
    EXPECT_EQ (engine.getLiveTemplate().key, 7);

    // The last change lasts as long as the gap before it, 8 + 4 = 12, unless an outer length is
    // given, 8 + 2 = 10. A lone change has no gap before it and lasts one measure, 3.5 + 1 = 4.5.
    const struct { std::vector<GenerativeTemplate::KeyScaleChange> changes; double outer, cycle; } cases[] {
        { { at (1, 1.0, 0), at (5, 1.0, 0), at (9, 1.0, 0) }, 0.0, 12.0 },
        { { at (1, 1.0, 0), at (5, 1.0, 0), at (9, 1.0, 0) }, 2.0, 10.0 },
        { { at (4, 3.0, 0) }, 0.0, 4.5 },
    };

    for (const auto& c : cases)
    {
        installPlan (engine, c.changes, GenerativeTemplate::ScheduleLoop, c.outer);
        double cycle = 0.0;
        engine.effectiveKeyScaleMeasuresSinceStart (0, cycle);
        EXPECT_DOUBLE_EQ (cycle, c.cycle);
    }
}

TEST (KeyScalePlanClock, TheLoopRuleStartsThePlanAgain)
{
    GenerativeEngine engine;
    installPlan (engine, { at (1, 1.0, 2), at (5, 1.0, 4), at (9, 1.0, 6) }, GenerativeTemplate::ScheduleLoop);

    double cycle = 0.0;
    EXPECT_DOUBLE_EQ (engine.effectiveKeyScaleMeasuresSinceStart (sampleAt (13.0), cycle), 1.0);
    // 50 samples before the wrap is within the 96-sample slack, so it already counts as the start
    // of the next pass.
    EXPECT_DOUBLE_EQ (engine.effectiveKeyScaleMeasuresSinceStart (sampleAt (12.0) - 50, cycle), 0.0);

    engine.updateKeyScaleSchedule (sampleAt (11.0));
    EXPECT_EQ (engine.getLiveTemplate().key, 6);
    engine.updateKeyScaleSchedule (sampleAt (12.0));
    EXPECT_EQ (engine.getCurrentKeyScaleIndex(), 0);
    EXPECT_EQ (engine.getLiveTemplate().key, 2);

    // One change with the loop rule wraps every measure; it applies once and stays.
    installPlan (engine, { at (1, 1.0, 5) }, GenerativeTemplate::ScheduleLoop);

    for (int m = 0; m < 5; ++m)
        engine.updateKeyScaleSchedule (sampleAt (m + 0.5));

    EXPECT_EQ (engine.getCurrentKeyScaleIndex(), 0);
    EXPECT_EQ (engine.getLiveTemplate().key, 5);
}

TEST (KeyScalePlanClock, TheInnerLoopRepeatsItsBodyThenRunsOn)
{
    GenerativeEngine engine;
    install (engine, makeTemplate ({ makePart (1) }));
    engine.setKeyScaleChanges ({ { at (1, 1.0, 0), at (5, 1.0, 1), at (9, 1.0, 2), at (13, 1.0, 3) },
                                 GenerativeTemplate::ScheduleHold, true, true, 5, 1.0, 2, 9, 1.0, 13, 1.0, 0.0 });

    // The first pass ends at 16; the body 4..12 then plays twice; from 32 on the plain position holds.
    const struct { double plain, plan; int measure, change; } cases[] {
        { 0.0, 0.0, 1, 0 },
        { 12.0, 12.0, 13, 3 },
        { 15.5, 15.5, 16, 3 },
        { 16.0, 4.0, 17, 1 },
        { 20.0, 8.0, 21, 2 },
        { 23.5, 11.5, 24, 2 },
        { 24.0, 4.0, 25, 1 },
        { 31.0, 11.0, 32, 2 },
        { 32.0, 32.0, 33, 3 },
        { 40.0, 40.0, 41, 3 },
    };

    // Plain position 31 is 15 past the first pass and so 7 into the second repeat: the plan
    // position is 4 + 7 = 11, where change 2 holds.
    for (const auto& c : cases)
    {
        double cycle = 0.0;
        EXPECT_NEAR (engine.effectiveKeyScaleMeasuresSinceStart (sampleAt (c.plain), cycle), c.plan, 1e-9) << c.plain;
        EXPECT_EQ (engine.keyScaleChangeIndexAtMeasure (c.measure), c.change) << "measure " << c.measure;
    }

    // Measures start at 1, so 0 has no change; a disabled plan gives the same -1.
    EXPECT_EQ (engine.keyScaleChangeIndexAtMeasure (0), -1);
    engine.getLiveTemplate().keyScalePlan.keyScaleScheduleEnabled = false;
    EXPECT_EQ (engine.keyScaleChangeIndexAtMeasure (5), -1);
}

TEST (KeyScalePlanClock, TheEndRuleRaisesItsFlagAtThePlansLength)
{
    GenerativeEngine engine;
    installPlan (engine, { at (1, 1.0, 0), at (5, 1.0, 0), at (9, 1.0, 0) }, GenerativeTemplate::ScheduleEnd);

    // The slack does not apply to the end: one sample early the flag must still be down.
    engine.updateKeyScaleSchedule (12 * measure - 1);
    EXPECT_FALSE (engine.hasKeyScalePlanEnded());
    engine.updateKeyScaleSchedule (12 * measure);
    EXPECT_TRUE (engine.hasKeyScalePlanEnded());

    // Setting the plan again clears the flag, so the render loop below starts with it down.
    engine.setKeyScaleChanges (engine.getLiveTemplate().keyScalePlan);
    EXPECT_FALSE (engine.hasKeyScalePlanEnded());

    // Rendering raises it in the block that reaches the end.
    juce::MidiBuffer buffer;

    while (! engine.hasKeyScalePlanEnded())
        engine.renderNextBlock (buffer, 1000);

    // 12 measures are 1152000 samples, a whole number of 1000-sample blocks, so the block ending
    // there must not raise the flag and the one starting there must.
    EXPECT_EQ (engine.getLastBlockStart(), 12 * measure);
}
