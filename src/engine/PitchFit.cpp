/*
 * Works out pitch classes, octave shifts and the nearest scale tone by integer arithmetic that
 * keeps no state. The scale search indexes the mode's default weights with pitchClass, and the
 * fold is the octave fit over 0..127.
 */
#include "engine/PitchFit.h"

#include <cstdint>

int PitchFit::pitchClass (int note, int reference) noexcept
{
    const auto difference = (int64_t) note - (int64_t) reference;
    return (int) (((difference % 12) + 12) % 12);
}

int PitchFit::fitIntoRange (int note, int low, int high) noexcept
{
    // Arithmetic instead of a step-by-step walk: ranges come from files and may be absurdly wide.
    auto n = (int64_t) note;

    // Adding 11 rounds the octave count up: note 30 with low 48 gives 29 / 12 = 2 and lands on 54.
    if (n < low)
        n += 12 * (((int64_t) low - n + 11) / 12);

    if (n > high)
        n -= 12 * ((n - (int64_t) high + 11) / 12);

    return (int) n;
}

int PitchFit::foldIntoMidiRange (int note) noexcept
{
    return fitIntoRange (note, 0, 127);
}

int PitchFit::snapToNearestScaleTone (int note, int keyRoot, GenerativeTemplate::Mode mode) noexcept
{
    const auto table = GenerativeTemplate::defaultScaleRule (mode);

    if (table[(size_t) pitchClass (note, keyRoot)] > 0)
        return note;

    // Away from the ends of 0..127, six semitones each way reach all twelve pitch classes.
    for (int distance = 1; distance <= 6; ++distance)
    {
        for (const auto candidate : { note + distance, note - distance })
        {
            if (candidate < 0 || candidate > 127)
                continue;

            if (table[(size_t) pitchClass (candidate, keyRoot)] > 0)
                return candidate;
        }
    }

    return note;
}

int snapToNearestScaleTone (int note, int keyRoot, GenerativeTemplate::Mode mode) noexcept
{
    return PitchFit::snapToNearestScaleTone (note, keyRoot, mode);
}
