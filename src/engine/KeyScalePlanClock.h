#pragma once

#include "model/GenerativeTemplate.h"

#include <cstdint>

/**
    The key/scale plan on the sample clock: where each change lies in measures, how long the plan's
    cycle is, and which plan position a sample maps to once the end rule's loop and the inner loop
    are applied.

    Pure calculations on a plan record; the engine uses them to follow the plan while it renders and
    the editor to show the change in force at a measure.
*/
class KeyScalePlanClock
{
public:
    /** Measures from the start of the piece to a change, for q quarter notes per measure. */
    static double changePosition (const GenerativeTemplate::KeyScaleChange& change, double quarterNotesPerMeasure) noexcept;

    /** The plan's cycle length in measures (the plan must hold a change). */
    static double cycleLength (const GenerativeTemplate::KeyScalePlan& plan, double quarterNotesPerMeasure) noexcept;

    /** The plan position in measures at a sample; the cycle length is stored in cycleLengthOut.
        A plan without changes gives the plain position. */
    static double effectivePosition (const GenerativeTemplate::KeyScalePlan& plan,
                                     int64_t sample,
                                     double samplesPerMeasure,
                                     double quarterNotesPerMeasure,
                                     double& cycleLengthOut) noexcept;

    /** Index of the last change at or before the plan position (0.001 measures of slack), or -1. */
    static int changeIndexAtPosition (const GenerativeTemplate::KeyScalePlan& plan, double quarterNotesPerMeasure,
                                      double position) noexcept;
};
