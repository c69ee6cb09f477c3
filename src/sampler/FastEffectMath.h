#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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

/** tanh over an array in place, four values at a time where the processor allows; the same
    values as tanh above. */
inline void tanhInPlace (float* values, int count) noexcept
{
    int i = 0;

   #if defined (__SSE2__)
    const __m128 low = _mm_set1_ps (-4.97f), high = _mm_set1_ps (4.97f);
    const __m128 a0 = _mm_set1_ps (135135.0f), a1 = _mm_set1_ps (17325.0f), a2 = _mm_set1_ps (378.0f);
    const __m128 b1 = _mm_set1_ps (62370.0f), b2 = _mm_set1_ps (3150.0f), b3 = _mm_set1_ps (28.0f);

    for (; i + 4 <= count; i += 4)
    {
        // max (low, x) and min (high, x) keep a NaN as the comparisons above do.
        const __m128 x = _mm_min_ps (high, _mm_max_ps (low, _mm_loadu_ps (values + i)));
        const __m128 x2 = _mm_mul_ps (x, x);
        const __m128 numerator = _mm_mul_ps (x, _mm_add_ps (a0, _mm_mul_ps (x2, _mm_add_ps (a1, _mm_mul_ps (x2, _mm_add_ps (a2, x2))))));
        const __m128 denominator = _mm_add_ps (a0, _mm_mul_ps (x2, _mm_add_ps (b1, _mm_mul_ps (x2, _mm_add_ps (b2, _mm_mul_ps (x2, b3))))));
        _mm_storeu_ps (values + i, _mm_div_ps (numerator, denominator));
    }
   #endif

    for (; i < count; ++i)
        values[i] = tanh (values[i]);
}

/** sinOfCycle over an array of phases in place, four at a time where the processor allows; the
    same values as sinOfCycle above. */
inline void sinOfCycleInPlace (float* phases, int count) noexcept
{
    int i = 0;

   #if defined (__SSE2__)
    const __m128 half = _mm_set1_ps (0.5f), quarter = _mm_set1_ps (0.25f), twoPi = _mm_set1_ps (6.28318531f);
    const __m128 c3 = _mm_set1_ps (-1.0f / 6.0f), c5 = _mm_set1_ps (1.0f / 120.0f), c7 = _mm_set1_ps (-1.0f / 5040.0f);
    const __m128 c9 = _mm_set1_ps (1.0f / 362880.0f), c11 = _mm_set1_ps (-1.0f / 39916800.0f), one = _mm_set1_ps (1.0f);
    const __m128 sign = _mm_set1_ps (-0.0f);

    for (; i + 4 <= count; i += 4)
    {
        __m128 x = _mm_sub_ps (_mm_loadu_ps (phases + i), half);
        const __m128 above = _mm_cmpgt_ps (x, quarter);
        const __m128 below = _mm_cmplt_ps (x, _mm_sub_ps (_mm_setzero_ps(), quarter));
        const __m128 folded = _mm_or_ps (_mm_and_ps (above, _mm_sub_ps (half, x)),
                                         _mm_and_ps (below, _mm_sub_ps (_mm_xor_ps (half, sign), x)));
        x = _mm_or_ps (folded, _mm_andnot_ps (_mm_or_ps (above, below), x));

        const __m128 t = _mm_mul_ps (twoPi, x);
        const __m128 t2 = _mm_mul_ps (t, t);
        const __m128 series = _mm_add_ps (one, _mm_mul_ps (t2, _mm_add_ps (c3, _mm_mul_ps (t2, _mm_add_ps (c5, _mm_mul_ps (t2,
                                  _mm_add_ps (c7, _mm_mul_ps (t2, _mm_add_ps (c9, _mm_mul_ps (t2, c11))))))))));
        _mm_storeu_ps (phases + i, _mm_mul_ps (_mm_xor_ps (t, sign), series));
    }
   #endif

    for (; i < count; ++i)
        phases[i] = sinOfCycle (phases[i]);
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
