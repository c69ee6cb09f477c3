#pragma once

#include "model/GenerativePart.h"

#include <cstdint>

/**
    A part's arrangement windows on the engine's sample clock: which measures it plays in, where
    its windows open, and which window holds a sample.

    Measures are numbered from 1 and are `measureLength` samples long (the truncated measure
    length). The play rule is ArrangementModel's, so the grid the user edits and the engine agree.
*/
class ArrangementWindow
{
public:
    /** A part entering at measure 1 (or before) that plays on without end has no window test. */
    static bool alwaysPlays (const GenerativePart& part) noexcept;

    /** The 1-based measure holding a sample; samples before 0 count as measure 1. */
    static int64_t measureOf (int64_t sample, int64_t measureLength) noexcept;

    /** True when the part plays in the 1-based measure. */
    static bool holdsMeasure (const GenerativePart& part, int64_t measure) noexcept;

    /** True when the part always plays or plays in the measure holding the sample. */
    static bool holdsSample (const GenerativePart& part, int64_t sample, int64_t measureLength) noexcept;

    /** True when a window opens at the 1-based measure. */
    static bool opensAt (const GenerativePart& part, int64_t measure) noexcept;

    /** Start sample of the first opening after the measure holding `after` (within 4096
        measures), or -1; always -1 for a part that always plays. */
    static int64_t nextOpenSample (const GenerativePart& part, int64_t after, int64_t measureLength) noexcept;

    /** Start sample of the first measure of the window holding the sample, or -1 when no window
        holds it. The start may lie before sample 0 for a cycle anchored before measure 1. */
    static int64_t windowStartHolding (const GenerativePart& part, int64_t sample, int64_t measureLength) noexcept;
};
