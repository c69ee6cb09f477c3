#pragma once

struct GenerativePerformance;

/**
    Plays one step of a Drum part: the lanes with a hit at the step (pattern lanes by their step
    values, chances and ratchets, Euclidean lanes by their evenly spread pulses), with swing, lane
    mute, solo and volume, and the part's rest chance and micro delay.

    The engine's event loop calls it when the part's next step falls due. The first step waits for
    a measure start; the step clock carries fractions of a sample from step to step so that long
    performances stay on the beat.
*/
class DrumStepPlayer
{
public:
    /** Queues the notes of the step due at the part's nextDecisionSample and advances the clock. */
    static void step (GenerativePerformance& performance, int partIndex) noexcept;

    /** True when an Euclidean cycle of `steps` steps with `pulses` pulses, rotated by `rotation`,
        has a hit at the index: the rule the pattern editor draws with (EuclideanRhythm). */
    static bool euclideanHit (int index, int steps, int pulses, int rotation) noexcept;
};
