#pragma once

#include <cstdint>
#include <vector>

/**
    The sound recipes of the starter instruments: each renders one mono take of one note at
    44.1 kHz from nothing but arithmetic and a seeded noise generator, so that every build writes
    the same samples.

    A recipe is called per root note, velocity layer (0 soft, 1 loud) and take (round-robin
    variations of drums). Sustained sounds come back with a loop whose end is cross-faded into its
    start, so that a held note sounds on without a click.
*/
namespace starter
{
constexpr double sampleRate = 44100.0;

struct Take
{
    std::vector<float> samples;
    bool loop = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
};

/** Deterministic white noise in -1..1 (xorshift), seeded per take. */
class Noise
{
public:
    explicit Noise (uint32_t seed) noexcept : state (seed * 2654435761u + 0x9e3779b9u) { if (state == 0) state = 1; }
    float next() noexcept;

private:
    uint32_t state;
};

double frequencyOf (int midiNote) noexcept;

// Melodic recipes.
Take feltKeys (int root, int layer);
Take glassPad (int root, int layer);
Take roundBass (int root, int layer);
Take nylonPluck (int root, int layer);
Take woodMallet (int root, int layer);
Take bowedStrings (int root, int layer);
Take squareLead (int root, int layer);
Take chimeBell (int root, int layer);

// Drum recipes, one per General MIDI drum key; `take` varies the noise and the tuning slightly.
Take studioDrum (int key, int take);
Take electroDrum (int key, int take);
} // namespace starter
