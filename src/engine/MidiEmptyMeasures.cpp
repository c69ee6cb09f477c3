#include "engine/MidiEmptyMeasures.h"

#include <cmath>

namespace
{
/** A measure number from a floored or ceiled quotient; a file with absurd times must not
    overflow the conversion. */
int measureNumber (double measures)
{
    return (int) juce::jlimit (-1.0e9, 1.0e9, measures);
}
} // namespace

double MidiEmptyMeasures::measureLengthInBeats (int numerator, int denominator) noexcept
{
    return numerator * 4.0 / (denominator >= 2 ? denominator : 1);
}

MidiEmptyMeasures MidiEmptyMeasures::of (const ParsedMidiImport& import, int numerator, int denominator)
{
    MidiEmptyMeasures result;
    const double m = measureLengthInBeats (numerator, denominator);

    if (! (m > 0.0) || import.notes.empty())
        return result;

    constexpr double e = 0.0001;
    const auto& first = import.notes.front();

    result.measured = true;
    result.leading = measureNumber (std::floor (first.startBeats / m + e));

    double end = juce::jmax (first.startBeats + first.lengthBeats, 0.0);

    for (size_t i = 1; i < import.notes.size(); ++i)
    {
        const auto& note = import.notes[i];
        const int previousEndMeasure = measureNumber (std::ceil (end / m - e));
        const int gap = measureNumber (std::floor (note.startBeats / m + e)) - previousEndMeasure;

        // Strictly greater, so the earliest of equally long gaps is the one named.
        if (gap > result.longestGap)
        {
            result.longestGap = gap;
            result.longestGapStart = previousEndMeasure + 1;
        }

        end = juce::jmax (end, note.startBeats + note.lengthBeats);
    }

    result.trailing = juce::jmax (0, measureNumber (std::floor ((import.lengthBeats - end) / m + e)));
    return result;
}
