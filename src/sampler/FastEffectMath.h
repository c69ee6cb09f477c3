#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/**
    Cheap stand-ins for the curves the effects evaluate on every sample, and a quick scan for
    non-finite samples.

    The effects call tanh inside feedback paths and sin for their low-frequency oscillators tens of
    thousands of times per block; the library functions are exact but slow. The versions here keep
    the shapes (tanh stays odd, bounded by 1 and rising; the sine is the same cycle) within a
    ten-thousandth, which is far below anything the saturation or a modulated delay lets through.
*/
namespace fastEffectMath
{
/** tanh within 1e-4: a rational curve that meets 1 at |x| = 4.97 and stays there. */
inline float tanh (float x) noexcept
{
    x = x < -4.97f ? -4.97f : (x > 4.97f ? 4.97f : x);
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
         / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f)));
}

/** sin (2 pi phase) within 3e-7 for a phase in 0..1, the range every oscillator here keeps. */
inline float sinOfCycle (float phase) noexcept
{
    // Folded onto a quarter cycle either side of zero, where a short odd series is accurate.
    float x = phase - 0.5f;

    if (x > 0.25f)
        x = 0.5f - x;
    else if (x < -0.25f)
        x = -0.5f - x;

    const float t = 6.28318531f * x;
    const float t2 = t * t;
    return -t * (1.0f + t2 * (-1.0f / 6.0f + t2 * (1.0f / 120.0f + t2 * (-1.0f / 5040.0f
                 + t2 * (1.0f / 362880.0f + t2 * (-1.0f / 39916800.0f))))));
}

/** True when any of the samples is infinite or NaN. Looks at the exponent bits only, without a
    branch per sample, so that the scan costs a fraction of the effect it guards. */
inline bool holdsNonFinite (const float* samples, int numSamples) noexcept
{
    // An all-ones exponent plus one carries into the top bit; no finite value does.
    std::uint32_t carry = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        carry |= (bits & 0x7f800000u) + 0x00800000u;
    }

    return (carry & 0x80000000u) != 0;
}

/** True when every sample is zero (of either sign). */
inline bool isSilent (const float* samples, int numSamples) noexcept
{
    std::uint32_t any = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        any |= bits & 0x7fffffffu;
    }

    return any == 0;
}
/** How many round trips through a loop that keeps `loopGain` of its signal each time a sound of
    `level` needs before everything the loop can hold has fallen below `floor`: a loop gathers up
    to level / (1 - gain) before it starts to decay. Infinite for a gain of 1 or more. */
inline double roundTripsUntilQuiet (float level, float loopGain, float floor) noexcept
{
    const double gain = std::abs ((double) loopGain);

    if (! (gain < 1.0) || ! std::isfinite (level))
        return std::numeric_limits<double>::infinity();

    if (gain <= 0.0 || level <= floor)
        return 1.0;

    const double held = (double) level / (1.0 - gain);
    return 1.0 + std::ceil (std::log ((double) floor / held) / std::log (gain));
}
} // namespace fastEffectMath
