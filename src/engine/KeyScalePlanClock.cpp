/*
 * Maps a sample position to a place in the key/scale plan, measured in measures from 0, and from
 * there to the change in force. effectivePosition folds the elapsed time first into the outer
 * cycle and then into the inner loop; changeIndexAtPosition looks the result up. Both rely on
 * changePosition, so they must be given the same q, the number of beats that make up a measure.
 */
#include "engine/KeyScalePlanClock.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double tiny = 1e-6;
// In measures: the tolerance that lets a change count as reached slightly early, so rounding does
// not delay it.
constexpr double slack = 0.001;

double positionOf (const GenerativeTemplate::KeyScalePlan& plan, int index, double q) noexcept
{
    return KeyScalePlanClock::changePosition (plan.keyScaleChanges[(size_t) index], q);
}

// The first change at a marker's measure and beat, or fallback when the marker is unset or
// names no change.
int findMarker (const GenerativeTemplate::KeyScalePlan& plan, int measure, double beat, int fallback) noexcept
{
    if (measure <= 0)
        return fallback;

    for (size_t i = 0; i < plan.keyScaleChanges.size(); ++i)
        if (plan.keyScaleChanges[i].measure == measure && std::abs (plan.keyScaleChanges[i].beat - beat) < tiny)
            return (int) i;

    return fallback;
}

double positiveModulo (double value, double divisor) noexcept
{
    const auto r = std::fmod (value, divisor);
    return r < 0.0 ? r + divisor : r;
}
} // namespace

double KeyScalePlanClock::changePosition (const GenerativeTemplate::KeyScaleChange& change, double q) noexcept
{
    // Measures and beats count from 1, so measure 2, beat 3 with q = 4 lies at 1 + 2 / 4 = 1.5.
    return (std::max (change.beat, 1.0) - 1.0) / std::max (q, 0.01) + std::max (change.measure - 1, 0);
}

double KeyScalePlanClock::cycleLength (const GenerativeTemplate::KeyScalePlan& plan, double q) noexcept
{
    const auto count = (int) plan.keyScaleChanges.size();

    if (count == 0)
        return 0.0;

    const auto last = positionOf (plan, count - 1, q);

    if (plan.keyScaleOuterDurationMeasures > tiny)
        return last + plan.keyScaleOuterDurationMeasures;

    if (count == 1)
        return last + 1.0;

    // Without an explicit duration the last change lasts as long as the one before it: changes at
    // 0, 4 and 8 give a cycle of 12.
    return 2.0 * last - positionOf (plan, count - 2, q);
}

double KeyScalePlanClock::effectivePosition (const GenerativeTemplate::KeyScalePlan& plan,
                                             int64_t sample,
                                             double samplesPerMeasure,
                                             double q,
                                             double& cycleLengthOut) noexcept
{
    auto m = (double) std::max (sample, (int64_t) 0) / std::max (samplesPerMeasure, 1.0);
    const auto count = (int) plan.keyScaleChanges.size();
    const auto length = cycleLength (plan, q);
    // Set before the early returns, so the caller gets a length on each path, 0 for an empty plan.
    cycleLengthOut = length;

    if (count == 0)
        return m;

    if (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop && length > tiny)
    {
        m = positiveModulo (m, length);

        // A position just short of the cycle's end counts as its start, so the first change is not
        // missed by a rounding error.
        if (length - m <= slack)
            m = 0.0;
    }

    if (! plan.keyScaleInnerLoopEnabled || count < 2)
        return m;

    const auto bodyEnd = findMarker (plan, plan.keyScaleLoopBodyEndMeasure, plan.keyScaleLoopBodyEndBeat, count - 1);
    const auto firstPassEnd = findMarker (plan, plan.keyScaleLoopFirstPassEndMeasure, plan.keyScaleLoopFirstPassEndBeat, bodyEnd);

    // The lengths below read the change before each marker, which index 0 does not have.
    if (bodyEnd == 0 || firstPassEnd == 0)
        return m;

    // The pass runs on past its last change by the gap that precedes it. With changes at 0, 4, 8
    // and 12 and both end markers on 8, the first pass is 12 measures; looping back to 4 makes the
    // body 12 - 4 = 8.
    const auto firstPassLength = 2.0 * positionOf (plan, firstPassEnd, q) - positionOf (plan, firstPassEnd - 1, q);

    if (firstPassLength <= tiny || m < firstPassLength)
        return m;

    const auto loopBack = findMarker (plan, plan.keyScaleLoopBackToMeasure, plan.keyScaleLoopBackToBeat, 0);
    const auto loopBackPosition = positionOf (plan, loopBack, q);
    const auto bodyLength = 2.0 * positionOf (plan, bodyEnd, q) - positionOf (plan, bodyEnd - 1, q) - loopBackPosition;
    const auto repeats = plan.keyScaleLoopRepeatCount;

    if (bodyLength <= tiny)
        return loopBackPosition;

    // A repeat count of zero or less sets no limit. In the example above with two repeats, the
    // position is no longer folded from 12 + 2 * 8 = 28 onward.
    if (repeats > 0 && m >= firstPassLength + repeats * bodyLength)
        return m;

    // In the same example, measure 21 is 9 past the first pass, 1 into the second repeat, and
    // lands on 4 + 1 = 5.
    return loopBackPosition + positiveModulo (m - firstPassLength, bodyLength);
}

int KeyScalePlanClock::changeIndexAtPosition (const GenerativeTemplate::KeyScalePlan& plan, double q,
                                              double position) noexcept
{

    // Searching from the end lets the later entry win when two changes share a position; -1 means
    // that none has been reached or the plan is empty.
    for (int i = (int) plan.keyScaleChanges.size() - 1; i >= 0; --i)
        if (position + slack >= positionOf (plan, i, q))
            return i;

    return -1;
}
