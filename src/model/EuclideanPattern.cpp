/*
 * Finds the hits of a cycle by modular arithmetic; euclideanPattern asks isHit for every step, so
 * the two agree.
 */
#include "model/EuclideanPattern.h"

#include <algorithm>
#include <cstdint>

bool EuclideanRhythm::isHit (int index, int steps, int pulses, int rotation) noexcept
{
    const int n = std::clamp (steps, 1, maxSteps);
    const int k = std::min (pulses, n);

    if (k <= 0)
        return false;

    // 64-bit, so that a rotation read from a file near the int limits cannot overflow.
    const auto j = ((((int64_t) index - (int64_t) rotation) % n) + n) % n;
    // For 8 steps and 3 pulses, j * k modulo 8 runs 0, 3, 6, 1, 4, 7, 2, 5; values below 3 make
    // steps 0, 3 and 6 hits.
    return (j * k) % n < k;
}

std::array<bool, EuclideanRhythm::maxSteps> euclideanPattern (int steps, int pulses, int rotation) noexcept
{
    std::array<bool, EuclideanRhythm::maxSteps> hits {};
    const int n = std::clamp (steps, 1, EuclideanRhythm::maxSteps);

    for (int i = 0; i < n; ++i)
        hits[(size_t) i] = EuclideanRhythm::isHit (i, n, pulses, rotation);

    return hits;
}
