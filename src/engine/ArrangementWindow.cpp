/*
 * Places a part's play windows on the sample clock. Samples become 1-based measures through
 * measureOf, and ArrangementModel decides whether a measure plays; nextOpenSample and
 * windowStartHolding compute opening measures by arithmetic and turn them back into samples.
 * Nothing here keeps state, and a measure length below 1 counts as 1 so that no division hits
 * zero.
 */
#include "engine/ArrangementWindow.h"

#include "model/ArrangementModel.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64_t searchedMeasures = 4096;

ArrangementModel::Settings settingsOf (const GenerativePart& part) noexcept
{
    return { part.arrangeEnterMeasure, part.arrangeLengthMeasures, part.arrangeRestMeasures };
}

int toMeasureNumber (int64_t measure) noexcept
{
    // Clamps before narrowing, since a 64-bit measure beyond the int range would otherwise turn
    // into an unrelated measure.
    return (int) std::clamp (measure, (int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max());
}
} // namespace

bool ArrangementWindow::alwaysPlays (const GenerativePart& part) noexcept
{
    return part.arrangeEnterMeasure < 2 && part.arrangeLengthMeasures == 0;
}

int64_t ArrangementWindow::measureOf (int64_t sample, int64_t measureLength) noexcept
{
    return std::max (sample, (int64_t) 0) / std::max (measureLength, (int64_t) 1) + 1;
}

bool ArrangementWindow::holdsMeasure (const GenerativePart& part, int64_t measure) noexcept
{
    return ArrangementModel::playsInMeasure (settingsOf (part), toMeasureNumber (measure));
}

bool ArrangementWindow::holdsSample (const GenerativePart& part, int64_t sample, int64_t measureLength) noexcept
{
    return alwaysPlays (part) || holdsMeasure (part, measureOf (sample, measureLength));
}

bool ArrangementWindow::opensAt (const GenerativePart& part, int64_t measure) noexcept
{
    return holdsMeasure (part, measure) && (measure == part.arrangeEnterMeasure || ! holdsMeasure (part, measure - 1));
}

int64_t ArrangementWindow::nextOpenSample (const GenerativePart& part, int64_t after, int64_t measureLength) noexcept
{
    if (alwaysPlays (part))
        return -1;

    const auto length = std::max (measureLength, (int64_t) 1);
    const auto entry = (int64_t) part.arrangeEnterMeasure;
    const auto playLength = (int64_t) part.arrangeLengthMeasures;
    const auto rest = (int64_t) part.arrangeRestMeasures;
    // The + 2 leads from the 0-based quotient to the 1-based measure after the one holding
    // `after`: with 100-sample measures, sample 250 lies in measure 3 and the search starts at 4.
    const auto firstCandidate = std::max (after, (int64_t) 0) / length + 2;
    const auto lastCandidate = firstCandidate + searchedMeasures - 1;

    if (playLength < 0)
        return -1;

    int64_t opening = -1;

    if (playLength == 0 || rest <= 0)
    {
        // Plays on from the entry, or one stretch: the only opening is the entry itself.
        if (entry >= firstCandidate && entry <= lastCandidate)
            opening = entry;
    }
    else
    {
        // Cycles of play and rest anchored at the entry open every (length + rest) measures.
        const auto cycle = playLength + rest;
        // Rounds up to the first cycle start at or past firstCandidate. With entry 1, a cycle of 4
        // and a first candidate of 4, that is 1 + ((4 - 1 + 3) / 4) * 4 = 5.
        opening = entry >= firstCandidate ? entry
                                          : entry + ((firstCandidate - entry + cycle - 1) / cycle) * cycle;

        if (opening > lastCandidate)
            opening = -1;
    }

    return opening < 0 ? -1 : (opening - 1) * length;
}

int64_t ArrangementWindow::windowStartHolding (const GenerativePart& part, int64_t sample, int64_t measureLength) noexcept
{
    const auto length = std::max (measureLength, (int64_t) 1);
    const auto measure = measureOf (sample, length);

    if (alwaysPlays (part) || ! holdsMeasure (part, measure))
        return -1;

    const auto entry = (int64_t) part.arrangeEnterMeasure;
    auto first = entry;

    // Steps back by the distance into the cycle: with entry 1 and a cycle of 4, measure 6 gives 6
    // - 5 % 4 = 5. A window that does not repeat starts at the entry.
    if (part.arrangeLengthMeasures > 0 && part.arrangeRestMeasures > 0)
        first = measure - (measure - entry) % ((int64_t) part.arrangeLengthMeasures + part.arrangeRestMeasures);

    return (first - 1) * length;
}
