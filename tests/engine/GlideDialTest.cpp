/*
 * Checks the dial curve at fixed points, with inputs below 0 and above 100 giving the end values,
 * and that it rises strictly in half steps.
 */
#include "engine/GlideDial.h"

#include <gtest/gtest.h>

TEST (GlideDial, FollowsItsCurveFromNoGlideToTwoMeasures)
{
    const struct { double dial, measures; } cases[] {
        { -5.0, 0.0 }, { 0.0, 0.0 }, { 5.0, 0.0175 }, { 10.0, 0.04 }, { 50.0, 1.0 }, { 100.0, 2.0 }, { 250.0, 2.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (glideDialToMeasures (c.dial), c.measures, 1e-9) << c.dial;

    for (double dial = 0.0; dial < 100.0; dial += 0.5)
        EXPECT_LT (glideDialToMeasures (dial), glideDialToMeasures (dial + 0.5)) << dial;
}
