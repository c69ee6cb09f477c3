#pragma once

#include <array>
#include <cstdint>

/**
    One lane of a Drum part: a MIDI key with 32 steps, each with its own velocity, chance and
    ratchet count, or an Euclidean rhythm that spreads pulses evenly over a number of steps.

    The step arrays always hold 32 entries whatever the part's pattern length, so shortening a
    pattern never loses steps. The part record (GenerativePart) holds its lanes by value; the
    engine turns them into notes.
*/
struct DrumLane
{
    static constexpr int numSteps = 32;

    /** A part holds at most this many lanes after reading a file. */
    static constexpr int maxLanesPerPart = 64;

    int key = 0;
    std::array<std::uint8_t, numSteps> velocities = filled (0);
    std::array<std::uint8_t, numSteps> probabilities = filled (100);
    std::array<std::uint8_t, numSteps> ratchets = filled (1);
    bool euclidean = false;
    int euclideanSteps = 16;
    int euclideanPulses = 4;
    int euclideanRotation = 0;
    std::uint8_t euclideanVelocity = 100;
    bool muted = false;
    bool solo = false;
    float volume = 1.0f;
    int velocityLevel = 127;

    /** True when every field is the same, the volumes within 0.0001 of each other: the pattern
        editor uses it to tell whether an edit changed anything audible. */
    bool operator== (const DrumLane& other) const noexcept;
    bool operator!= (const DrumLane& other) const noexcept { return ! operator== (other); }

private:
    static constexpr std::array<std::uint8_t, numSteps> filled (std::uint8_t value) noexcept
    {
        std::array<std::uint8_t, numSteps> steps {};
        for (auto& step : steps)
            step = value;
        return steps;
    }
};
