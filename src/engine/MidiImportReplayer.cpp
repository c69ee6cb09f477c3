/*
 * Plays an imported note list as repeating passes, one note per call of decide. The part's state
 * carries the position between calls: note index 0 means that a pass is about to begin, and
 * startPass then fixes its start sample, its window anchor and whether it sounds. Note times are
 * counted from that start, and decide moves nextDecisionSample on to the following note or pass. A
 * window opening that comes first cuts the pass short through restartAtOpening, which rewinds the
 * state so that the next call begins anew there.
 */
#include "engine/MidiImportReplayer.h"

#include "engine/ArrangementWindow.h"
#include "engine/GenerativePerformance.h"
#include "engine/LookAheadLinks.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t noteStart (const GenerativePerformance& performance, const GenerativePart& part, const ParsedMidiNote& note, int64_t passStart) noexcept
{
    // A negative start time counts as 0, so no note falls before its pass.
    return passStart + (int64_t) std::max (performance.partBeatsToSamples (part, note.startBeats), 0.0);
}

// Starts the pass afresh at a window that opens before the next note would play.
bool restartAtOpening (GenerativePerformance& performance, int b, int64_t until) noexcept
{
    auto& state = performance.partStates[(size_t) b];
    const auto opening = performance.nextWindowOpenSample (b, state.midiPassStart);

    // Only an opening later than the pass start counts, so each restart moves forward in time. An
    // opening exactly at until also wins: the note due there gives way to the new pass.
    if (opening < 0 || opening <= state.midiPassStart || opening > until)
        return false;

    // Index 0 makes the next decide call startPass, which reads its time from nextDecisionSample;
    // the two must be set together.
    state.midiNoteIndex = 0;
    state.midiPassStart = opening;
    state.midiWindowAnchor = opening;
    state.nextDecisionSample = opening;
    return true;
}

// A pass lasts at least one beat: a file shorter than that at a fast part clock would otherwise
// restart the same pass at the same sample for ever.
int64_t passLengthOf (const GenerativePerformance& performance, const GenerativePart& part, const ParsedMidiImport& theme) noexcept
{
    const auto beat = performance.integerBeatLength();
    const auto recorded = (double) (int64_t) performance.partBeatsToSamples (part, theme.lengthBeats);
    // Rounds to the nearest whole beat: with a beat of 24000 samples, 100000 recorded samples
    // become 4 beats, 96000, and 10000 become 0 beats, raised to 24000.
    return std::max ((int64_t) std::llround (recorded / (double) beat) * beat, beat);
}

// A pass starts on the beat, at the window it opens with when one opens within a beat, and
// sounds when its play chance is won, when it opens a window, or when the part's entry falls in it.
void startPass (GenerativePerformance& performance, int b, const ParsedMidiImport& theme) noexcept
{
    const auto& part = performance.liveTemplate.parts[(size_t) b];
    auto& state = performance.partStates[(size_t) b];
    const auto beat = performance.integerBeatLength();
    const auto measure = performance.windowMeasureLength();
    const auto hasWindow = ! ArrangementWindow::alwaysPlays (part);
    auto t = state.nextDecisionSample;
    auto opening = false;
    int64_t anchor = state.midiWindowAnchor;

    const auto windowStart = hasWindow ? ArrangementWindow::windowStartHolding (part, t, measure) : (int64_t) -1;

    // Less than a beat into a window still counts as its opening, although the pass itself may
    // start later: at 100 samples past the window start, the rounding below puts it one beat after
    // that start.
    if (hasWindow && windowStart >= 0 && t - windowStart < beat)
    {
        anchor = windowStart;
        state.midiWindowAnchor = windowStart;
        opening = true;
    }
    else
    {
        // The search begins one sample before t, and an opening at t itself passes the test below
        // with a distance of 0.
        const auto next = performance.nextWindowOpenSample (b, t - 1);

        if (next >= 0 && next - t < beat)
        {
            anchor = next;
            state.midiWindowAnchor = next;
            t = next;
            opening = true;
        }
    }

    // Beats are counted from the anchor, not from sample 0. With anchor 1000, t 30000 and a beat
    // of 24000, the distance 29000 rounds up to 48000 and the pass starts at 49000. Without a
    // nearby opening the anchor is the one kept from earlier passes.
    state.midiPassStart = anchor + GenerativePerformance::roundUpToMultiple (std::max (t, anchor) - anchor, beat);

    const auto passLength = passLengthOf (performance, part, theme);
    const auto won = (double) part.midiPlayPercent > performance.drawUnit();
    auto entersInside = false;

    if (hasWindow)
    {
        // Looks for an opening from the pass start up to, but not including, its end; one that
        // lies before the end of the first measure is not counted.
        const auto entry = performance.nextWindowOpenSample (b, state.midiPassStart - 1);
        entersInside = entry >= 0 && entry >= state.midiPassStart && entry < state.midiPassStart + passLength && entry >= measure;
    }

    state.midiPassPlays = opening || won || entersInside;
}

} // namespace

int MidiImportReplayer::transposition (int fileKeyRoot, int playingKeyRoot) noexcept
{
    // The upward distance 0..11 is folded to the shorter way: from A (9) to C (0) gives 3 and
    // stays +3, from C to G gives 7 and becomes -5.
    const auto shift = PitchFit::pitchClass (playingKeyRoot, fileKeyRoot);
    return shift < 7 ? shift : shift - 12;
}

void MidiImportReplayer::decide (GenerativePerformance& performance, int b) noexcept
{
    const auto& part = performance.liveTemplate.parts[(size_t) b];
    auto& state = performance.partStates[(size_t) b];

    // With nothing to play, the part looks again about a second later. The step is at least one
    // sample, so the decision time moves on even at a sample rate below 1.
    if ((size_t) b >= performance.midiImports.size() || performance.midiImports[(size_t) b].notes.empty())
    {
        state.nextDecisionSample += std::max ((int64_t) performance.sampleRate, (int64_t) 1);
        return;
    }

    const auto& theme = performance.midiImports[(size_t) b];
    const auto numNotes = (int64_t) theme.notes.size();

    // The kept index may not fit the present note list, for instance when that list is shorter
    // than before; such a pass begins again.
    if (state.midiNoteIndex < 0 || state.midiNoteIndex >= numNotes)
        state.midiNoteIndex = 0;

    if (state.midiNoteIndex == 0)
        startPass (performance, b, theme);

    const auto k = (size_t) state.midiNoteIndex;
    const auto& source = theme.notes[k];
    // Computed from the pass start for each note, so rounding to whole samples does not add up
    // along the pass.
    const auto s = noteStart (performance, part, source, state.midiPassStart);

    if (restartAtOpening (performance, b, s))
        return;

    const auto recorded = std::max ((int64_t) performance.partBeatsToSamples (part, source.lengthBeats), (int64_t) 1);
    int pitch = -1;

    // A pass that does not sound still walks through its notes, with pitch left at -1, so its
    // timing and the cascade below go on.
    if (state.midiPassPlays)
    {
        const auto& playing = performance.liveTemplate;
        // In 64 bits: an octave shift set from outside the model's range must not overflow.
        const auto shifted = (int64_t) source.note + transposition (theme.keyRoot, playing.key) + 12 * (int64_t) part.midiOctaveShift;
        // The clamp comes before the snap, which therefore gets a valid MIDI note. A source note
        // 60 from a file in A, played in C one octave up, gives 60 + 3 + 12 = 75.
        pitch = (int) juce::jlimit ((int64_t) 0, (int64_t) 127, shifted);

        if (part.midiSnapToScale)
            pitch = PitchFit::snapToNearestScaleTone (pitch, playing.key, playing.mode);

        int64_t delay = 0;

        // The delay is a random part of the set maximum: 20 ms with a draw of 0.5 at 48000 Hz is
        // 480 samples. It shifts note-on and note-off alike, so the length stays; the pause slot
        // and the cascade use the undelayed time.
        if (part.microDelayMs > 0.0f)
            delay = (int64_t) ((double) part.microDelayMs * performance.drawUnit() / 1000.0 * performance.sampleRate);

        // The two limits may come in either order. The source velocity is spread between them: for
        // 40 and 100, a source of 64 gives 60 * 64 / 127 + 40, rounded to 70.
        const auto lo = std::min (juce::jlimit (1, 127, part.midiVelocityMin), juce::jlimit (1, 127, part.midiVelocityMax));
        const auto hi = std::max (juce::jlimit (1, 127, part.midiVelocityMin), juce::jlimit (1, 127, part.midiVelocityMax));
        const auto velocity = juce::jlimit (1, 127, (int) std::nearbyint ((float) (hi - lo) * (float) source.velocity / 127.0f + (float) lo));
        const auto articulation = juce::jlimit (0.1f, 4.0f, part.midiArticulation);
        const auto sounding = std::max ((int64_t) std::llround ((double) articulation * (double) recorded), (int64_t) 1);

        GenerativePerformance::PendingNoteOn noteOn;
        noteOn.onSample = s + delay;
        noteOn.note = pitch;
        noteOn.channel = part.midiChannel;
        noteOn.part = b;
        noteOn.offSample = s + delay + sounding;
        noteOn.silent = false;
        noteOn.checkMute = true;
        noteOn.velocity = velocity;
        performance.queueNoteOn (noteOn);

        // The pause span reaches on to the next note when the gap is short (up to half a beat).
        performance.slotStart = s;
        performance.slotEnd = s + recorded;
        const auto maxGap = (int64_t) (performance.partBeatsToSamples (part, 0.5));

        // Notes that share this start are chord partners and are passed over; the first later one
        // decides. If this note ends at 20000, the next starts at 24000 and half a beat is 12000,
        // the slot reaches to 24000; a next start at 40000 leaves it at 20000.
        for (auto j = k + 1; j < theme.notes.size(); ++j)
        {
            if (theme.notes[j].startBeats <= source.startBeats)
                continue;

            const auto nextStart = noteStart (performance, part, theme.notes[j], state.midiPassStart);

            if (nextStart > performance.slotEnd && nextStart - performance.slotEnd <= maxGap)
                performance.slotEnd = nextStart;

            break;
        }

        LookAheadLinks::recordPauseSlot (performance, b);
        performance.slotStart = -1;
        performance.slotEnd = -1;
    }

    // Runs for silent notes too, and passes the recorded length, not the one changed by
    // articulation.
    LookAheadLinks::cascade (performance, b, s, recorded, pitch);

    state.midiNoteIndex += 1;

    if (state.midiNoteIndex < numNotes)
    {
        state.nextDecisionSample = noteStart (performance, part, theme.notes[(size_t) state.midiNoteIndex], state.midiPassStart);
    }
    else
    {
        // The next pass is due a whole pass length after this one's start, not after its last
        // note, so a rest at the end of the file is kept.
        state.midiNoteIndex = 0;
        state.nextDecisionSample = state.midiPassStart + passLengthOf (performance, part, theme);
    }

    // Checked again now that the next time is known, so that an opening before it is not slept
    // through.
    restartAtOpening (performance, b, state.nextDecisionSample);
}
