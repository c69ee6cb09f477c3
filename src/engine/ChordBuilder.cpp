/*
 * Turns a root into a chord and queues its notes. For most chord types, build gives each tone the
 * first interval that the part's scale allows, stacks the tones upwards and applies the voicing;
 * every chord is then shifted by octaves towards the part's pitch range. queue shuffles the result
 * and places the notes together, slightly apart or in even segments. It shares the performance's
 * random draws with the rest of the engine, so adding or moving a draw changes what follows.
 */
#include "engine/ChordBuilder.h"

#include "engine/GenerativePerformance.h"
#include "engine/LookAheadLinks.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cmath>

namespace
{
// The intervals each chord tone tries, preferred first.
struct Tone
{
    // Semitones above the root; unused places are 0, so loops must stop at count.
    int intervals[3];
    int count;
};

constexpr Tone second { { 2, 1 }, 2 };
constexpr Tone third { { 4, 3 }, 2 };
constexpr Tone fourth { { 5, 6 }, 2 };
constexpr Tone fifth { { 7, 6, 8 }, 3 };
constexpr Tone sixth { { 9, 8 }, 2 };
constexpr Tone seventh { { 10, 11 }, 2 };
constexpr Tone ninth { { 14, 13 }, 2 };
constexpr Tone eleventh { { 17, 18 }, 2 };
constexpr Tone thirteenth { { 21, 20 }, 2 };
constexpr Tone stackedTop { { 10, 11, 9 }, 3 };
constexpr Tone octave { { 12 }, 1 }; // the Power chord's octave is always there

struct ChordShape
{
    const Tone* tones[5];
    int count;
};

// RootOctaveUp and RootOctaveDown have no case because build handles them before asking for a
// shape; an unknown type falls back to a triad. Shapes leave out the root.
ChordShape shapeOf (int chordType) noexcept
{
    switch (chordType)
    {
        case GenerativePart::RootFifth:   return { { &fifth }, 1 };
        case GenerativePart::Seventh:     return { { &third, &fifth, &seventh }, 3 };
        case GenerativePart::Sus2:        return { { &second, &fifth }, 2 };
        case GenerativePart::Sus4:        return { { &fourth, &fifth }, 2 };
        case GenerativePart::Sixth:       return { { &third, &fifth, &sixth }, 3 };
        case GenerativePart::Add9:        return { { &third, &fifth, &ninth }, 3 };
        case GenerativePart::Ninth:       return { { &third, &fifth, &seventh, &ninth }, 4 };
        case GenerativePart::Power:       return { { &fifth, &octave }, 2 };
        case GenerativePart::Stacked4ths: return { { &fourth, &stackedTop }, 2 };
        case GenerativePart::Stacked5ths: return { { &fifth, &ninth }, 2 };
        case GenerativePart::Eleventh:    return { { &third, &fifth, &seventh, &ninth, &eleventh }, 5 };
        case GenerativePart::Thirteenth:  return { { &third, &fifth, &seventh, &ninth, &thirteenth }, 5 };
        case GenerativePart::Triad:
        default:                          return { { &third, &fifth }, 2 };
    }
}

void sortNotes (ChordBuilder::Notes& chord) noexcept
{
    std::sort (chord.notes, chord.notes + chord.size);
}

// Counts from the top of an ascending chord, root included. For 60 64 67, Drop2 gives 52 60 67,
// Drop3 gives 48 64 67 and Open gives 52 60 79. Chords with too few notes stay as they are.
void voice (ChordBuilder::Notes& chord, int voicing) noexcept
{
    const auto n = chord.size;

    switch (voicing)
    {
        case GenerativePart::Drop2:
            if (n >= 2) { chord.notes[n - 2] -= 12; sortNotes (chord); }
            break;

        case GenerativePart::Drop3:
            if (n >= 3) { chord.notes[n - 3] -= 12; sortNotes (chord); }
            break;

        case GenerativePart::Open:
            if (n >= 2) { chord.notes[n - 2] -= 12; sortNotes (chord); chord.notes[n - 1] += 12; }
            break;

        default:
            break;
    }
}

// Adds the worst overshoot at each end in semitones, 0 when the whole chord fits. A chord wider
// than the range costs something at every shift.
int64_t fitCost (const ChordBuilder::Notes& chord, int shift, int low, int high) noexcept
{
    int64_t below = 0, above = 0;

    for (auto note : chord)
    {
        const auto shifted = (int64_t) note + shift;
        below = std::max (below, (int64_t) low - shifted);
        above = std::max (above, shifted - (int64_t) high);
    }

    return below + above;
}
} // namespace

ChordBuilder::Notes ChordBuilder::build (const GenerativePart& part, int root, int keyRoot) noexcept
{
    Notes chord;
    chord.add (root);

    if (part.chordType == GenerativePart::RootOctaveUp || part.chordType == GenerativePart::RootOctaveDown)
    {
        chord.add (part.chordType == GenerativePart::RootOctaveUp ? root + 12 : root - 12);
    }
    else
    {
        const auto inScale = [&] (int interval)
        {
            return interval == 12 || part.scaleRule[(size_t) PitchFit::pitchClass (root + interval, keyRoot)] > 0;
        };

        const auto shape = shapeOf (part.chordType);

        for (int t = 0; t < shape.count; ++t)
        {
            const auto& tone = *shape.tones[t];

            for (int i = 0; i < tone.count; ++i)
            {
                // A tone with no interval in the scale is left out, so a chord can shrink to its
                // root.
                if (! inScale (tone.intervals[i]))
                    continue;

                // Stack: each tone lies strictly above the chord's top note so far.
                auto note = root + tone.intervals[i];
                const auto top = chord.notes[chord.size - 1];

                // Two tones can settle on the same interval: on root 60, a Sus4 whose fourth and
                // fifth both fall back to 6 gets 66 and then 66 + 12 = 78.
                if (note <= top)
                    note += 12 * ((top - note) / 12 + 1);

                chord.add (note);
                break;
            }
        }

        voice (chord, part.voicing);
    }

    int bestShift = 0;
    int64_t bestCost = -1;

    // Only a strictly lower cost replaces the best so far, so ties keep the earlier entry and an
    // unshifted chord wins when it fits. For 60 64 67 in a range of 36 to 55 the cost falls from
    // 12 to 0 at -12.
    for (const auto shift : { 0, -12, 12, -24, 24 })
    {
        const auto cost = fitCost (chord, shift, part.pitchRangeLow, part.pitchRangeHigh);

        if (bestCost < 0 || cost < bestCost)
        {
            bestCost = cost;
            bestShift = shift;
        }
    }

    for (int i = 0; i < chord.size; ++i)
        chord.notes[i] += bestShift;

    // RootOctaveDown adds its lower note second, so this sort is what puts it in ascending order.
    sortNotes (chord);
    return chord;
}

bool ChordBuilder::queue (GenerativePerformance& performance, int partIndex, const GenerativePart& part,
                          int root, int64_t onSample, int64_t length) noexcept
{
    const auto chord = build (part, root, performance.liveTemplate.key);
    const auto n = chord.size;

    if (n == 0)
        return false;

    LookAheadLinks::recordPauseSlot (performance, partIndex);

    int order[Notes::capacity];

    for (int i = 0; i < n; ++i)
        order[i] = i;

    // Fisher-Yates shuffle of the indices; drawBelow (k) has to give 0 to k - 1.
    for (int k = n; k >= 2; --k)
        std::swap (order[k - 1], order[performance.drawBelow (k)]);

    const auto silent = performance.chordSilentFor (partIndex);
    const auto factor = performance.articulationFactor (part);

    bool arpeggiate = false;

    if (part.chordArpeggiate)
        arpeggiate = part.chordArpeggiateProbability > performance.drawUnitFloat();

    GenerativePerformance::PendingNoteOn noteOn;
    noteOn.channel = part.midiChannel;
    noteOn.part = partIndex;
    noteOn.silent = silent;
    noteOn.checkMute = false;
    // A negative velocity makes processNoteOn draw one when the note sounds; with checkMute off,
    // the silent flag settled here counts instead of the switches at that time.
    noteOn.velocity = -1;

    const auto articulated = [factor] (int64_t span) { return std::max ((int64_t) (factor * (double) span), (int64_t) 1); };

    if (! arpeggiate || part.arpStyle == GenerativePart::Strum)
    {
        const auto end = onSample + articulated (length);
        // A strum spreads its onsets over a quarter of the length: 4000 samples and three notes
        // give 0, 500 and 1000, with one shared end. A single note skips the division by n - 1.
        const auto step = std::max ((int64_t) (0.25 * (double) length), (int64_t) 1);

        for (int j = 0; j < n; ++j)
        {
            noteOn.note = chord[order[j]];
            noteOn.onSample = onSample + ((arpeggiate && n > 1) ? (j * step) / (n - 1) : 0);
            noteOn.offSample = end;
            performance.queueNoteOn (noteOn);
        }

        return true;
    }

    const auto segment = length / n;
    int64_t offset = 0;

    // The coin can start the whole run half a beat late. The spacing stays the same, so the last
    // note may then end after onSample + length.
    if (performance.drawCoin())
    {
        const auto beat = performance.partBeatsToSamples (part, 1.0);
        offset = std::max ((int64_t) std::llround (beat), (int64_t) 1) / 2;
    }

    for (int j = 0; j < n; ++j)
    {
        noteOn.note = chord[order[j]];
        noteOn.onSample = onSample + offset + j * segment;
        noteOn.offSample = noteOn.onSample + articulated (segment);
        performance.queueNoteOn (noteOn);
    }

    return true;
}
