/*
 * Plays one step for the audible lanes of a drum part and then moves the part's step clock. A
 * lane's hit passes its level, its chance and the part's rest chance before it gets a delay and a
 * velocity and is queued. Swing and delay move only the queued notes, while nextDecisionSample
 * keeps to the unswung grid.
 */
#include "engine/DrumStepPlayer.h"

#include "engine/GenerativePerformance.h"
#include "model/EuclideanPattern.h"
#include "model/ModelNames.h"

#include <algorithm>
#include <cmath>

bool DrumStepPlayer::euclideanHit (int index, int steps, int pulses, int rotation) noexcept
{
    return EuclideanRhythm::isHit (index, steps, pulses, rotation);
}

void DrumStepPlayer::step (GenerativePerformance& performance, int b) noexcept
{
    const auto& part = performance.liveTemplate.parts[(size_t) b];
    auto& state = performance.partStates[(size_t) b];
    auto t = state.nextDecisionSample;

    const auto stepLength = performance.partBeatsToSamples (part, drumResolutionBeats[juce::jlimit (0, numDrumResolutions - 1, part.drumResolution)]);
    const auto wholeStep = std::max ((int64_t) std::floor (stepLength), (int64_t) 1);

    if (state.drumStep == 0)
        t = GenerativePerformance::roundUpToMultiple (t, performance.integerMeasureLength());

    const auto swingUnit = part.drumSwingUnit >= 2 ? 2 : 1;
    int64_t swingShift = 0;

    // Delays every second group of swingUnit steps: unit 1 shifts steps 1, 3, 5, and unit 2 shifts
    // 2, 3, 6, 7. With unit 1 and swing 0.5, a 6000-sample step moves by 1500.
    if ((state.drumStep / swingUnit) % 2 == 1)
        swingShift = (int64_t) ((double) (wholeStep * swingUnit) * (double) part.drumSwing * 0.5);

    const auto patternLength = (int64_t) juce::jlimit (1, 32, part.drumSteps);
    bool anySolo = false;

    for (const auto& lane : part.drumLanes)
        anySolo = anySolo || lane.solo;

    const auto lo = std::min (juce::jlimit (1, 127, part.velocityMin), juce::jlimit (1, 127, part.velocityMax));
    const auto hi = std::max (juce::jlimit (1, 127, part.velocityMin), juce::jlimit (1, 127, part.velocityMax));

    for (const auto& lane : part.drumLanes)
    {
        if (lane.muted || lane.volume <= 0.0f || (anySolo && ! lane.solo))
            continue;

        int value = 0, chance = 100, strokes = 1;

        if (lane.euclidean)
        {
            const auto m = juce::jlimit (1, 32, lane.euclideanSteps);

            // A Euclidean lane wraps at its own length rather than at drumSteps, so it can drift
            // against the pattern lanes.
            if (euclideanHit ((int) (state.drumStep % m), m, lane.euclideanPulses, lane.euclideanRotation))
                value = lane.euclideanVelocity;
        }
        else
        {
            const auto index = (size_t) (state.drumStep % patternLength);
            value = lane.velocities[index];
            chance = lane.probabilities[index];
            strokes = std::min (lane.ratchets[index] == 0 ? 1 : (int) lane.ratchets[index], 4);
        }

        if (value <= 0)
            continue;

        if (lane.velocityLevel <= 126)
            value = std::max ((int) std::nearbyint ((float) value * (float) lane.velocityLevel / 127.0f), 1);

        // A chance of 100 plays without taking a random draw.
        if (chance <= 99 && performance.drawUnit() * 100.0 >= chance)
            continue;

        // Drawn for each lane that hits, so one lane can rest while another plays.
        if (part.restProbability > 0.0 && part.restProbability > performance.drawUnit())
            continue;

        int64_t delay = 0;

        if (part.microDelayMs > 0.0f)
            delay = (int64_t) ((double) part.microDelayMs * performance.drawUnit() / 1000.0 * performance.sampleRate);

        // Maps 1 to 127 onto the part's velocity range: with 40 to 100, a value of 64 becomes 40 +
        // 63 * 60 / 126 = 70.
        const auto scaled = (float) lo + (float) (value - 1) * (float) (hi - lo) / 126.0f;
        const auto velocity = juce::jlimit (1, 127, (int) std::nearbyint (lane.volume * scaled));

        GenerativePerformance::PendingNoteOn noteOn;
        noteOn.note = lane.key;
        noteOn.channel = part.midiChannel;
        noteOn.part = b;
        noteOn.silent = false;
        noteOn.checkMute = true;
        noteOn.velocity = velocity;

        for (int s = 0; s < strokes; ++s)
        {
            // s / strokes of a step, truncated; in integers so that thirds of a step land exactly.
            const auto ratchetOffset = strokes == 1 ? 0 : (s * wholeStep) / strokes;
            noteOn.onSample = t + swingShift + delay + ratchetOffset;
            noteOn.offSample = noteOn.onSample + (int64_t) (2.0 * performance.sampleRate);
            performance.queueNoteOn (noteOn);
        }
    }

    const auto x = stepLength + state.drumStepFraction;
    const auto whole = std::floor (x);
    // Carries the cut-off fraction forward: steps of 5512.5 samples advance by 5512 and then 5513.
    // The minimum of 1 keeps the clock moving, which the loop in renderNextBlock needs in order to
    // finish.
    state.drumStepFraction = x - whole;
    state.nextDecisionSample = t + std::max ((int64_t) whole, (int64_t) 1);
    state.drumStep += 1;
}
