/*
 * Turns automation curves into levels and prepares their points for that. Evaluation searches for
 * the segment around a position and interpolates along it, which only works on sorted points, so
 * normalise has to run after points are changed and before valueAt is called. The remaining
 * functions convert between setting and lane values, cut a curve at bar 1 and thin out dense
 * curves.
 */
#include "model/AutomationLane.h"

#include <algorithm>
#include <cmath>
#include <utility>

float AutomationTargetRange::normalise (float settingValue) const noexcept
{
    auto n = std::clamp ((settingValue - minimum) / (maximum - minimum), 0.0f, 1.0f);

    // A skew below 1 gives low settings more of the lane's range: with the cutoff's 20..20000 and
    // skew 0.3, 1000 Hz is about 0.05 of the way up but becomes about 0.40. denormalise undoes
    // this with the power 1 / skew.
    if (skew != 1.0f)
        n = std::clamp (std::pow (n, skew), 0.0f, 1.0f);

    return n;
}

float AutomationTargetRange::denormalise (float laneValue) const noexcept
{
    const auto v = std::clamp (laneValue, 0.0f, 1.0f);
    const auto w = v > 0.0f ? std::pow (v, 1.0f / skew) : 0.0f;
    return minimum + (maximum - minimum) * w;
}

namespace
{
// Needs at least one point, since front and back are read unchecked. Positions outside the curve
// hold the nearest end's level.
float evaluateSorted (const std::vector<AutomationPoint>& points, float p) noexcept
{
    if (p <= points.front().position)
        return points.front().value;

    if (p >= points.back().position)
        return points.back().value;

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];

        // The half-open test passes over a pair that shares a position, so at a step inside the
        // curve the later point's level applies.
        if (a.position <= p && p < b.position)
        {
            const auto width = b.position - a.position;

            if (width <= 0.0f)
                return b.value;

            return a.value + (p - a.position) / width * (b.value - a.value);
        }
    }

    return points.back().value;
}

void sortByPosition (std::vector<AutomationPoint>& points)
{
    std::stable_sort (points.begin(), points.end(),
                      [] (const AutomationPoint& a, const AutomationPoint& b) { return a.position < b.position; });
}
} // namespace

float AutomationLane::valueAt (double position) const noexcept
{
    if (points.empty())
        return 0.5f;

    // Bar numbers start at 1, so 2.5 measures after the entry reads the curve at 3.5.
    if (mode == Timeline)
        return evaluateSorted (points, (float) (position + 1.0));

    const double loopLength = std::max (length, 0.01f);
    const double cycle = snap ? loopLength : 2.0 * loopLength;
    // With length 2 and no snap the cycle is 4: position 5 gives h = 1, on the curve, and position
    // 7 gives h = 3, halfway through the glide. Negative positions count as 0.
    const double h = std::fmod (std::max (position, 0.0), cycle);

    if (snap || h <= loopLength)
        return evaluateSorted (points, (float) h);

    // A glide lane spends a second loop length ramping from the curve's end back to its start.
    const auto f = (float) ((h - loopLength) / loopLength);
    const auto endValue = evaluateSorted (points, (float) loopLength);
    const auto startValue = evaluateSorted (points, 0.0f);
    return endValue + (startValue - endValue) * f;
}

void AutomationLane::normalise()
{
    float lower = 0.0f, upper = 100000.0f;

    if (mode == Timeline)
        lower = 1.0f;
    else if (mode == Loop)
        upper = length;

    // A negative loop length would put upper below lower, which std::clamp does not allow.
    upper = std::max (upper, lower);

    for (auto& point : points)
    {
        // A NaN would break the sort's ordering; such a point goes to the lane's start.
        if (std::isnan (point.position))
            point.position = lower;

        if (std::isnan (point.value))
            point.value = 0.0f;

        point.position = std::clamp (point.position, lower, upper);
        point.value = std::clamp (point.value, 0.0f, 1.0f);
    }

    sortByPosition (points);
}

std::vector<AutomationPoint> AutomationLane::startingAtBarOne (std::vector<AutomationPoint> points)
{
    sortByPosition (points);

    std::vector<AutomationPoint> kept;
    const AutomationPoint* lastBefore = nullptr;

    for (const auto& point : points)
    {
        if (point.position >= 1.0f)
            kept.push_back (point);
        else
            lastBefore = &point;
    }

    // Nothing needs adding when no point was cut away or when a kept point already sits on bar 1.
    if (lastBefore == nullptr || (! kept.empty() && kept.front().position == 1.0f))
        return kept;

    auto value = lastBefore->value;

    if (! kept.empty())
    {
        const auto& first = kept.front();
        // A cut point at 0 with level 0.2 and a kept one at 3 with level 0.8 give 0.2 + 1 * 0.6 /
        // 3 = 0.4 at bar 1. The divisor is above zero because the two lie on opposite sides of bar
        // 1. With no kept point, the last level before bar 1 is held.
        value = lastBefore->value + (1.0f - lastBefore->position) * (first.value - lastBefore->value)
                                        / (first.position - lastBefore->position);
    }

    kept.insert (kept.begin(), AutomationPoint { 1.0f, value });
    return kept;
}

void simplifyPoints (const std::vector<AutomationPoint>& points, std::size_t first, std::size_t last,
                     std::vector<bool>& keep, float tolerance)
{
    if (last >= points.size() || keep.size() < points.size())
        return;

    // Segments wait on a stack instead of the call stack: a long recording with an unlucky shape
    // would otherwise recurse once per point. Which points are kept does not depend on the order
    // in which the segments are examined.
    std::vector<std::pair<std::size_t, std::size_t>> segments { { first, last } };

    while (! segments.empty())
    {
        const auto [from, to] = segments.back();
        segments.pop_back();

        if (from + 1 >= to)
            continue;

        const auto& a = points[from];
        const auto& b = points[to];
        const auto dx = b.position - a.position;
        const auto dy = b.value - a.value;

        std::size_t farthest = from;
        float largest = 0.0f;

        for (auto i = from + 1; i < to; ++i)
        {
            const auto& p = points[i];
            // From level 0 at position 0 to level 1 at 4, the line passes 0.5 at position 2, so a
            // point there at 0.8 is 0.3 away.
            const auto onLine = dx > 0.0f ? a.value + (p.position - a.position) / dx * dy : a.value;
            const auto distance = std::abs (p.value - onLine);

            if (distance > largest)
            {
                largest = distance;
                farthest = i;
            }
        }

        // With a tolerance of 0 or more, getting past this test means farthest is an inner point.
        // Both halves are then shorter than the segment, which is what ends the loop.
        if (! (largest > tolerance))
            continue;

        keep[farthest] = true;
        segments.push_back ({ farthest, to });
        segments.push_back ({ from, farthest });
    }
}
