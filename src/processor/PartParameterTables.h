#pragma once

#include "model/PartParameterShape.h"

#include <cmath>

/**
    The numbers behind the choice parameters that stand for template values without an
    enumeration of their own: the number choices of the part settings (chord rate, clock division
    and look-ahead measures, listed with their rows) and the meter.

    A part may hold any number in these fields (a template file or a named state can put 0.3 in a
    chord rate), so showing a part picks the nearest choice, and writing the choice back stores the
    choice's value. Both directions of the selected-part mirror and the OSC rows use these.
*/
struct PartParameterTables
{
    struct Meter
    {
        int numerator;
        int denominator;
    };

    /** The seven choices of "Gen. Meter"; any other meter is shown as 4/4. */
    static constexpr int numMeters = 7;
    static constexpr int commonTimeIndex = 2;
    static constexpr Meter meterOptions[numMeters] { { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 8 }, { 6, 8 }, { 7, 8 }, { 9, 8 } };

    /** The index of the choice nearest to value. A choice wins only when strictly nearer than every
        choice before it, so a value halfway between two choices shows the lower one. */
    static int nearestIndex (const PartParameterShape::NumberChoice* choices, int numChoices, double value) noexcept
    {
        int best = 0;
        double bestDistance = std::abs (value - (double) choices[0].value);

        for (int i = 1; i < numChoices; ++i)
        {
            const double distance = std::abs (value - (double) choices[i].value);

            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }

        return best;
    }

    /** The number of choice index, held within the choices. */
    static float chosenNumber (const PartParameterShape& shape, int index) noexcept
    {
        return shape.numberChoices[index < 0 ? 0 : (index >= shape.numChoices ? shape.numChoices - 1 : index)].value;
    }

    /** The choice of "Gen. Meter" that shows a meter: its index in meterOptions, else 4/4. */
    static int meterIndex (int numerator, int denominator) noexcept
    {
        for (int i = 0; i < numMeters; ++i)
            if (meterOptions[i].numerator == numerator && meterOptions[i].denominator == denominator)
                return i;

        return commonTimeIndex;
    }
};
