/*
 * A table of settings is run through ArrangementModel::runs and compared with the expected
 * stretches of played measures; a second test calls playsInMeasure near the limits of int.
 * Measures count from 1, and both ends of a run are included.
 */
#include "model/ArrangementModel.h"

#include <gtest/gtest.h>

namespace
{
// The three settings are the measure of entry, the number of measures played and the number rested
// before playing again.
struct RunCase
{
    const char* label;
    ArrangementModel::Settings settings;
    int numMeasures;
    std::vector<ArrangementModel::Run> expected;
};

bool sameRuns (const std::vector<ArrangementModel::Run>& a, const std::vector<ArrangementModel::Run>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || a[i].last != b[i].last || a[i].continuesToEnd != b[i].continuesToEnd)
            return false;

    return true;
}

// Produces text such as "3..4 9..10+ ", where the plus marks a run that continues to the end.
std::string describe (const std::vector<ArrangementModel::Run>& runs)
{
    std::string text;

    for (const auto& r : runs)
        text += std::to_string (r.first) + ".." + std::to_string (r.last) + (r.continuesToEnd ? "+ " : " ");

    return text;
}
} // namespace

TEST (ArrangementModel, RunsFollowThePlayRule)
{
    // Entry 3, length 2, rest 1 repeats every three measures: 3 to 4, 6 to 7, 9 to 10. An entry of
    // 0 still starts the count at measure 0, so with length 4 only 1 to 3 remain. A run that
    // reaches the last measure counts as continuing, even if its length ends exactly there.
    const RunCase cases[] {
        { "no measures", { 1, 0, 0 }, 0, {} },
        { "negative measure count", { 3, 2, 1 }, -4, {} },
        { "plays throughout", { 1, 0, 0 }, 6, { { 1, 6, true } } },
        { "enters at 5, plays on", { 5, 0, 0 }, 8, { { 5, 8, true } } },
        { "enters after the range", { 5, 0, 0 }, 4, {} },
        { "plays once", { 3, 2, 0 }, 10, { { 3, 4, false } } },
        { "plays and rests", { 3, 2, 1 }, 10, { { 3, 4, false }, { 6, 7, false }, { 9, 10, true } } },
        { "stops exactly at the end", { 1, 4, 0 }, 4, { { 1, 4, true } } },
        { "rest ignored without a length", { 2, 0, 3 }, 6, { { 2, 6, true } } },
        { "entry 0 anchors the cycle early", { 0, 4, 0 }, 8, { { 1, 3, false } } },
        { "entry 0 with rests", { 0, 2, 2 }, 9, { { 1, 1, false }, { 4, 5, false }, { 8, 9, true } } },
        { "negative length", { 1, -2, 0 }, 8, {} },
        { "negative length, cycle of zero", { 1, -2, 2 }, 8, {} },
        { "negative rest plays once", { 3, 2, -1 }, 8, { { 3, 4, false } } },
    };

    for (const auto& c : cases)
    {
        const auto actual = ArrangementModel::runs (c.settings, c.numMeasures);
        EXPECT_TRUE (sameRuns (actual, c.expected)) << c.label << ": got " << describe (actual)
                                                    << " expected " << describe (c.expected);
    }
}

TEST (ArrangementModel, ExtremeSettingsDoNotOverflow)
{
    // The distance from entry to measure is 4294967294, exactly one cycle, so the part has just
    // begun again. Neither number fits a 32-bit int.
    EXPECT_TRUE (ArrangementModel::playsInMeasure ({ -2147483647, 2147483647, 2147483647 }, 2147483647));
    // Here the distance of 2147483645 fits, but length plus rest does not.
    EXPECT_TRUE (ArrangementModel::playsInMeasure ({ 2, 2147483647, 5 }, 2147483647));
}
