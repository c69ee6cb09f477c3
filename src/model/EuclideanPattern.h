#pragma once

#include <array>

/**
    The Euclidean rhythm of a drum lane: a number of pulses spread as evenly as whole steps allow
    over a cycle of 1..32 steps, turned later by a rotation.

    One rule for everyone who shows or plays such a lane (the pattern editor's preview, the lane
    editor that writes a rhythm into the step grid, the engine's playback), so that what is drawn
    is what is heard. Pure functions: no state, no allocation, safe on the audio thread.
*/
namespace EuclideanRhythm
{
    /** The longest cycle, as many steps as a lane holds. */
    constexpr int maxSteps = 32;

    /** True when step `index` of the cycle is a hit. The cycle is `steps` clamped to 1..32 long,
        the index and the rotation count modulo that length (negative ones too); without pulses
        nothing is a hit, and more pulses than steps make every step one. */
    bool isHit (int index, int steps, int pulses, int rotation) noexcept;
}

/** The hits of a whole cycle: entry i for step i of the cycle; entries at or past the cycle's
    length (`steps` clamped to 1..32) are false. */
std::array<bool, EuclideanRhythm::maxSteps> euclideanPattern (int steps, int pulses, int rotation) noexcept;
