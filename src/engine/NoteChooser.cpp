/*
 * Picks a pitch by weighted chance from the part's range. Each pitch gets a product of rule
 * factors, and a rule value of zero or less drops it at once. The survivors go into a fixed array
 * on the stack, and a single draw, scaled by the sum of their weights, selects one. Notes of other
 * parts are read from the pending note-on and note-off queues, unless the caller names one
 * reference note to fit instead.
 */
#include "engine/NoteChooser.h"

#include "engine/GenerativePerformance.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Weights are not normalised; only their ratios matter, because the draw is scaled by their total.
struct Candidate
{
    int note;
    double weight;
};

bool isFollowing (const GenerativePerformance& performance, int p) noexcept
{
    return performance.hasValidWatch (p) && (size_t) p < performance.partStates.size()
        && performance.partStates[(size_t) p].lookAheadActive;
}

// The factor from the notes the other harmonic parts sound at t; 0 when one of them forbids n.
double soundingHarmony (const GenerativePerformance& performance, const GenerativePart& part, int p, int n, int64_t t) noexcept
{
    double factor = 1.0;

    for (const auto& off : performance.pendingNoteOffs)
    {
        // A pending note-off stands for a note that still sounds; one that ends exactly at t no
        // longer counts.
        if (off.part == p || ! performance.isHarmonicPart (off.part) || off.offSample <= t)
            continue;

        // The interval is counted upwards from the other note to n: 7 semitones above it reads
        // entry 7, 7 below it reads entry 5.
        const auto h = part.harmonyRule[(size_t) PitchFit::pitchClass (n, off.note)];

        if (h <= 0)
            return 0.0;

        factor *= h / 100.0;
    }

    // Queued notes that will have begun by t and not yet ended count as sounding too.
    for (const auto& on : performance.pendingNoteOns)
    {
        if (on.part == p || ! performance.isHarmonicPart (on.part) || on.onSample > t || t >= on.offSample)
            continue;

        const auto h = part.harmonyRule[(size_t) PitchFit::pitchClass (n, on.note)];

        if (h <= 0)
            return 0.0;

        factor *= h / 100.0;
    }

    return factor;
}
} // namespace

int NoteChooser::choose (GenerativePerformance& performance, int p, int64_t t, int reference, int excluded) noexcept
{
    if (! performance.isValidPart (p))
        return -1;

    const auto& part = performance.liveTemplate.parts[(size_t) p];

    if (part.pitchRangeHigh < part.pitchRangeLow)
        return -1;

    static const GenerativePerformance::PartState noState;
    const auto& state = (size_t) p < performance.partStates.size() ? performance.partStates[(size_t) p] : noState;
    const auto following = isFollowing (performance, p);
    // A run needs a previous note to measure its steps from, and a part that follows another does
    // not apply its run rules.
    const auto runActive = ! following && state.hasPreviousNote && state.runNotesLeft > 0;
    const auto keyRoot = performance.liveTemplate.key;

    // A range read from a file may be anything; only MIDI's own notes are ever candidates.
    const auto low = std::max (part.pitchRangeLow, 0);
    // Together with the lower bound this keeps the candidates within the array's 128 places. A
    // range wholly outside MIDI leaves the loop empty and gives -1.
    const auto high = std::min (part.pitchRangeHigh, 127);

    Candidate candidates[128];
    int count = 0;
    double total = 0.0;

    for (int n = low; n <= high; ++n)
    {
        if (n == excluded)
            continue;

        const auto s = part.scaleRule[(size_t) PitchFit::pitchClass (n, keyRoot)];

        if (s <= 0)
            continue;

        double f = s;

        if (state.hasPreviousNote)
        {
            const auto m = part.nextNoteRule[(size_t) PitchFit::pitchClass (n, state.previousNote)];

            if (m <= 0)
                continue;

            f *= m;
        }

        if (runActive)
        {
            if (state.runUsedNotes.contains (n))
                continue;

            const auto d = n - state.previousNote;

            // A run moves by at most four semitones at a time.
            if (std::abs (d) > 4)
                continue;

            // Steps against the run's direction stay possible at a twentieth of their weight, so a
            // run at the edge of the range can turn back.
            if ((state.runDirection > 0 && d < 0) || (state.runDirection < 0 && d > 0))
                f *= 0.05;
        }

        if (reference >= 0)
        {
            const auto h = part.harmonyRule[(size_t) PitchFit::pitchClass (n, reference)];

            if (h <= 0)
                continue;

            f *= h / 100.0;
        }
        else
        {
            f *= soundingHarmony (performance, part, p, n, t);
        }

        if (f > 0.0)
        {
            candidates[count++] = { n, f };
            total += f;
        }
    }

    if (count == 0)
        return -1;

    // With weights 10, 30 and 60 and a draw of 0.35 the target is 35; the running sums 10 and 40
    // select the second candidate.
    const auto target = total * performance.drawUnit();
    double sum = 0.0;

    for (int i = 0; i < count; ++i)
    {
        sum += candidates[i].weight;

        if (sum >= target)
            return candidates[i].note;
    }

    // Answers a target that no running sum reached.
    return candidates[count - 1].note;
}
