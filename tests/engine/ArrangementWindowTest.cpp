/*
 * Checks how a part's enter, length and rest measures become sample positions. One test asks a
 * whole engine for the next opening after a sample, the other asks ArrangementWindow directly for
 * the start of the window around a sample. Measures count from 1, so entering at 3 means sample 2
 * * m.
 */
#include "engine/ArrangementWindow.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

TEST (ArrangementWindow, FindsTheNextWindowOpening)
{
    constexpr int64_t m = 96000;

    // An opening must lie strictly after the asked sample, so asking at 2 * m for an opening at 2
    // * m gives -1. Two measures on and two off repeat every four: openings at 0, 4 * m and 8 * m,
    // so 4 * m + 7 gives 8 * m.
    const struct { const char* label; int enter, length, rest; int64_t after, expected; } cases[] {
        { "entering at 3, asked in measure 1", 3, 0, 0, 10, 2 * m },
        { "entering at 3, asked at the end of measure 2", 3, 0, 0, 2 * m - 1, 2 * m },
        { "entering at 3, asked at its start", 3, 0, 0, 2 * m, -1 },
        { "entering at 3, asked later", 3, 0, 0, 7 * m, -1 },
        { "one stretch, asked before", 4, 2, 0, 0, 3 * m },
        { "cycle 1 + 2 on, 2 off, asked in measure 1", 1, 2, 2, 5, 4 * m },
        { "cycle asked in measure 5", 1, 2, 2, 4 * m + 7, 8 * m },
        { "cycle with rests asked in a rest", 2, 1, 3, 2 * m, 5 * m },
        { "always plays", 1, 0, 0, 0, -1 },
        { "negative length never opens", 3, -1, 2, 0, -1 },
        { "opening beyond 4096 measures", 5000, 0, 0, 0, -1 },
        { "opening at the last searched measure", 4097, 0, 0, 0, 4096 * m },
    };

    for (const auto& c : cases)
    {
        auto part = makePart (1);
        part.arrangeEnterMeasure = c.enter;
        part.arrangeLengthMeasures = c.length;
        part.arrangeRestMeasures = c.rest;

        GenerativeEngine engine;
        install (engine, makeTemplate ({ part }));
        EXPECT_EQ (engine.nextWindowOpenSample (0, c.after), c.expected) << c.label;
    }

    // Part indices past the end or below zero also answer -1.
    GenerativeEngine engine;
    install (engine, makeTemplate ({ makePart (1) }));
    EXPECT_EQ (engine.nextWindowOpenSample (3, 0), -1);
    EXPECT_EQ (engine.nextWindowOpenSample (-1, 0), -1);
}

TEST (ArrangementWindow, FindsTheStartOfTheWindowHoldingASample)
{
    constexpr int64_t m = 1000;
    auto part = makePart (1);
    part.arrangeEnterMeasure = 2;
    part.arrangeLengthMeasures = 3;
    part.arrangeRestMeasures = 1;

    // The windows cover samples 1000 to 3999 and 5000 to 7999, so 3999 still belongs to the first
    // and 4000 is already rest.
    const struct { int64_t sample, expected; } cases[] {
        { 0, -1 }, { 1 * m, 1 * m }, { 3 * m + 999, 1 * m }, { 4 * m, -1 }, { 5 * m + 10, 5 * m }, { 7 * m, 5 * m },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ArrangementWindow::windowStartHolding (part, c.sample, m), c.expected) << c.sample;
}
