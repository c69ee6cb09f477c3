/*
 * Turns a dial value into measures by clamping the ends and running a cubic Hermite curve between
 * fixed knots, so value and slope stay continuous where segments meet.
 */
#include "engine/GlideDial.h"

#include <cmath>

double glideDialToMeasures (double dial) noexcept
{
    struct Knot
    {
        double dial, measures, slope;
    };

    static constexpr Knot knots[] { { 0.0, 0.0, 0.004 }, { 10.0, 0.04, 0.006 }, { 50.0, 1.0, 0.0218919 }, { 100.0, 2.0, 0.02 } };

    // Written as a negation so that not-a-number also gives 0.
    if (! (dial > 0.0))
        return 0.0;

    if (dial >= 100.0)
        return 2.0;

    int segment = 0;

    while (dial > knots[segment + 1].dial)
        ++segment;

    const auto& a = knots[segment];
    const auto& b = knots[segment + 1];
    const auto h = b.dial - a.dial;
    const auto s = (dial - a.dial) / h;
    const auto s2 = s * s;
    const auto s3 = s2 * s;

    // Slopes are per dial unit, hence the factor h. Dial 5 gives 0.005 + 0.02 - 0.0075 = 0.0175
    // measures.
    return (2.0 * s3 - 3.0 * s2 + 1.0) * a.measures
         + (s3 - 2.0 * s2 + s) * h * a.slope
         + (-2.0 * s3 + 3.0 * s2) * b.measures
         + (s3 - s2) * h * b.slope;
}
