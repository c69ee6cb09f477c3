#pragma once

#include <cmath>
#include <cstddef>

/**
    The numbers behind the choice parameters that stand for template values without an
    enumeration of their own: chord rate and clock division (both multipliers), look-ahead
    measures and the meter.

    A part may hold any number in these fields (a template file or a named state can put 0.3 in a
    chord rate), so showing a part picks the nearest choice, and writing the choice back stores the
    table's value. Both directions of the selected-part mirror use these tables.
*/
struct PartParameterTables
{
    /** Values of the five choices of "Gen. Chord Rate" and of "Gen. Clock Div". */
    static constexpr int numChordRates = 5;
    static constexpr float chordRateMultipliers[numChordRates] { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };

    /** Values of the four choices of "Gen. Look Ahead Measures". */
    static constexpr int numLookAheadMeasures = 4;
    static constexpr float lookAheadMeasuresValues[numLookAheadMeasures] { 1.0f, 2.0f, 4.0f, 8.0f };

    struct Meter
    {
        int numerator;
        int denominator;
    };

    /** The seven choices of "Gen. Meter"; any other meter is shown as 4/4. */
    static constexpr int numMeters = 7;
    static constexpr int commonTimeIndex = 2;
    static constexpr Meter meterOptions[numMeters] { { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 8 }, { 6, 8 }, { 7, 8 }, { 9, 8 } };

    /** The index of the entry nearest to value. An entry wins only when strictly nearer than every
        entry before it, so a value halfway between two entries shows the lower one. */
    template <std::size_t size>
    static int nearestIndex (const float (&table)[size], double value) noexcept
    {
        int best = 0;
        double bestDistance = std::abs (value - (double) table[0]);

        for (int i = 1; i < (int) size; ++i)
        {
            const double distance = std::abs (value - (double) table[i]);

            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }

        return best;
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
