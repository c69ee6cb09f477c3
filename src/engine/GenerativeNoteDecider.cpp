#include "engine/GenerativeNoteDecider.h"

#include "engine/ChordBuilder.h"
#include "engine/GenerativePerformance.h"
#include "engine/LookAheadLinks.h"
#include "engine/NoteChooser.h"
#include "engine/PitchFit.h"
#include "model/ModelNames.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Note lengths in beats, indexed like a part's rhythm rule.
constexpr double durationBeatValues[9] { 4.0, 3.0, 2.0, 1.5, 1.0, 0.75, 0.5, 1.0 / 3.0, 0.25 };

double rhythmDraw (GenerativePerformance& performance, const GenerativePart& part) noexcept
{
    double sum = 0.0;

    for (auto weight : part.rhythmRule)
        sum += std::max (weight, 0);

    if (sum <= 0.0)
        return 1.0;

    const auto target = performance.drawUnit() * sum;
    double running = 0.0;

    for (size_t i = 0; i < part.rhythmRule.size(); ++i)
    {
        const auto weight = std::max (part.rhythmRule[i], 0);

        if (weight == 0)
            continue; // a forbidden length is never chosen, not even by a draw of exactly 0

        running += weight;

        if (running >= target)
            return durationBeatValues[i];
    }

    for (size_t i = part.rhythmRule.size(); i-- > 0;)
        if (part.rhythmRule[i] > 0)
            return durationBeatValues[i];

    return 1.0;
}

double runNoteBeats (GenerativePerformance& performance, const GenerativePart& part) noexcept
{
    const auto index = part.randomizeRunNoteLength ? performance.drawBelow (3)
                                                   : juce::jlimit (0, numRunNoteLengths - 1, (int) part.runNoteLength);
    return runNoteLengthBeats[index];
}

// Another due part at exactly t that the event loop would let decide before this one.
bool shouldYield (const GenerativePerformance& performance, int b, int64_t t, int64_t blockEnd) noexcept
{
    const auto count = (int) std::min (performance.partStates.size(), performance.liveTemplate.parts.size());
    const auto rank = performance.rankOf (b);
    const auto starting = performance.partStates[(size_t) b].runStarting;

    for (int o = 0; o < count; ++o)
    {
        if (o == b || performance.isSyncedFollower (o))
            continue;

        const auto& other = performance.partStates[(size_t) o];

        if (other.nextDecisionSample != t || other.nextDecisionSample >= performance.decisionLimit (o, blockEnd))
            continue;

        const auto otherRank = performance.rankOf (o);

        if (otherRank > rank || (otherRank == rank && starting && ! other.runStarting))
            return true;
    }

    return false;
}

// The note of another harmonic part that starts nearest to `on` (within a quarter beat), so a
// run can begin on a pitch that sounds with it; -1 when there is none.
int noteStartingNear (const GenerativePerformance& performance, int b, int64_t on) noexcept
{
    const auto window = std::max ((int64_t) (15.0 / std::max (performance.liveTemplate.tempoBpm, 1.0) * performance.sampleRate), (int64_t) 1);
    int found = -1;
    int64_t bestDistance = 0;

    const auto consider = [&] (int part, int64_t onSample, int note)
    {
        if (part == b || ! performance.isHarmonicPart (part))
            return;

        const auto distance = std::abs (onSample - on);

        if (distance <= window && (found < 0 || distance < bestDistance))
        {
            found = note;
            bestDistance = distance;
        }
    };

    for (const auto& off : performance.pendingNoteOffs)
        consider (off.part, off.onSample, off.note);

    for (const auto& noteOn : performance.pendingNoteOns)
        consider (noteOn.part, noteOn.onSample, noteOn.note);

    return found;
}

int chooseChordRoot (GenerativePerformance& performance, int b, const GenerativePart& part, int64_t on, bool lookAheadOn, int excluded) noexcept
{
    const auto pauseNote = LookAheadLinks::findPauseControllerUpcomingNote (performance, b, on);

    if (lookAheadOn)
    {
        const auto watched = LookAheadLinks::watchedNoteSoundingAt (performance, part.lookAheadWatchPart, on);

        if (watched >= 0)
        {
            if (part.lookAheadMode == GenerativePart::Unison)
            {
                const auto n = PitchFit::fitIntoRange (watched, part.pitchRangeLow, part.pitchRangeHigh);

                if (n >= 0 && part.scaleRule[(size_t) PitchFit::pitchClass (n, performance.liveTemplate.key)] > 0)
                    return n;

                return NoteChooser::choose (performance, b, on, pauseNote, excluded);
            }

            const auto root = NoteChooser::choose (performance, b, on, watched, excluded);
            return root != -1 ? root : NoteChooser::choose (performance, b, on, pauseNote, excluded);
        }
    }

    return NoteChooser::choose (performance, b, on, pauseNote, excluded);
}

int decideChord (GenerativePerformance& performance, int b, const GenerativePart& part, int64_t on, int64_t dur, bool lookAheadOn) noexcept
{
    auto& state = performance.partStates[(size_t) b];

    if (part.restProbability > performance.drawUnit())
    {
        state.sameNoteCount = 0;
        return -1;
    }

    const auto excluded = state.sameNoteCount >= 3 ? state.previousNote : -1;
    const auto root = chooseChordRoot (performance, b, part, on, lookAheadOn, excluded);

    if (root == -1)
    {
        state.sameNoteCount = 0;
        return -1;
    }

    state.sameNoteCount = root == state.previousNote ? state.sameNoteCount + 1 : 1;
    state.hasPreviousNote = true;
    state.previousNote = root;

    return ChordBuilder::queue (performance, b, part, root, on, dur) ? root : -1;
}

int decideSingleNote (GenerativePerformance& performance, int b, const GenerativePart& part, int64_t on, int64_t dur, bool lookAheadOn) noexcept
{
    auto& state = performance.partStates[(size_t) b];
    const auto inRun = state.runNotesLeft > 0 && ! lookAheadOn;
    const auto runStarting = state.runStarting;

    if (runStarting)
    {
        state.runStarting = false;
        state.runUsedNotes.clearQuick();

        if (state.hasPreviousNote)
            state.runUsedNotes.add (state.previousNote);
    }

    const auto p = part.restProbability;

    if (inRun)
    {
        const auto f = p < 0.95 ? 0.3 : 0.3 + 0.7 * std::min (1.0, (p - 0.95) / 0.05);

        if (p * f > performance.drawUnit())
        {
            --state.runNotesLeft;
            return -1;
        }
    }
    else if (p > performance.drawUnit())
    {
        return -1;
    }

    const auto pauseNote = LookAheadLinks::findPauseControllerUpcomingNote (performance, b, on);
    int note = -1;

    if (lookAheadOn)
    {
        const auto watched = LookAheadLinks::watchedNoteSoundingAt (performance, part.lookAheadWatchPart, on);

        if (watched >= 0)
        {
            if (part.lookAheadMode == GenerativePart::Unison)
            {
                const auto n = PitchFit::fitIntoRange (watched, part.pitchRangeLow, part.pitchRangeHigh);

                if (n >= 0 && n >= part.pitchRangeLow)
                    note = n;
                else if (const auto clamped = std::min (std::max (watched, part.pitchRangeLow), part.pitchRangeHigh); clamped >= 0)
                    note = clamped;
            }
            else
            {
                note = std::max (NoteChooser::choose (performance, b, on, watched, -1), -1);
            }
        }
    }

    if (note < 0 && runStarting && ! lookAheadOn)
    {
        const auto near = noteStartingNear (performance, b, on);

        if (near >= 0)
        {
            const auto n = PitchFit::fitIntoRange (near, part.pitchRangeLow, part.pitchRangeHigh);

            if (n >= 0 && n >= part.pitchRangeLow)
                note = n;
        }
    }

    if (note < 0)
    {
        note = NoteChooser::choose (performance, b, on, pauseNote, -1);

        if (note == -1 && inRun)
        {
            state.runNotesLeft = 0;
            note = NoteChooser::choose (performance, b, on, pauseNote, -1);
        }

        if (note == -1 && ! inRun && state.hasPreviousNote)
        {
            // Nothing follows the previous note by the next-note rule: choose afresh without it.
            state.hasPreviousNote = false;
            note = NoteChooser::choose (performance, b, on, pauseNote, -1);
            state.hasPreviousNote = true;
        }

        if (note == -1)
        {
            if (inRun)
                state.runNotesLeft = 0;

            return -1;
        }
    }

    state.hasPreviousNote = true;
    state.previousNote = note;

    if (inRun)
    {
        state.runUsedNotes.add (note);

        while (state.runUsedNotes.size() > std::max (part.runRoundRobinCount, 1))
            state.runUsedNotes.remove (0);
    }

    GenerativePerformance::PendingNoteOn noteOn;
    noteOn.velocity = performance.drawVelocity (part.velocityMin, part.velocityMax);
    noteOn.onSample = on;
    noteOn.note = note;
    noteOn.channel = part.midiChannel;
    noteOn.part = b;
    noteOn.offSample = on + std::max ((int64_t) (performance.articulationFactor (part) * (double) dur), (int64_t) 1);
    noteOn.silent = false;
    noteOn.checkMute = true;
    performance.queueNoteOn (noteOn);
    LookAheadLinks::recordPauseSlot (performance, b);

    if (inRun)
        --state.runNotesLeft;

    return note;
}
} // namespace

void GenerativeNoteDecider::decide (GenerativePerformance& performance, int b, int64_t blockStart, int64_t blockEnd) noexcept
{
    const auto& part = performance.liveTemplate.parts[(size_t) b];
    auto& state = performance.partStates[(size_t) b];
    auto t = state.nextDecisionSample;
    const auto lookAheadOn = performance.hasValidWatch (b) && state.lookAheadActive;
    const auto limit = performance.decisionLimit (b, blockEnd);
    double beats = 1.0;

    if (part.chordMode)
    {
        t = GenerativePerformance::roundUpToMultiple (t, performance.integerMeasureLength());
        state.nextDecisionSample = t;

        if (t >= limit)
            return;

        beats = performance.beatsPerMeasure() * (double) part.chordRate;
    }
    else if (lookAheadOn)
    {
        beats = rhythmDraw (performance, part);
    }
    else if (state.runNotesLeft > 0)
    {
        beats = runNoteBeats (performance, part);
    }
    else if (part.runProbability > 0.0f && (double) part.runProbability > performance.drawUnit())
    {
        state.runNotesLeft = part.phraseLength + performance.drawBelow (part.phraseLengthRange + 1);
        state.runDirection = performance.drawCoin() ? 1 : -1;
        state.runStarting = true;
        t = GenerativePerformance::roundUpToMultiple (t, performance.integerBeatLength());
        state.nextDecisionSample = t;

        if (t >= limit)
            return;

        beats = state.runNotesLeft > 0 ? runNoteBeats (performance, part) : rhythmDraw (performance, part);
    }
    else
    {
        beats = rhythmDraw (performance, part);
    }

    if (shouldYield (performance, b, t, blockEnd))
        return;

    const auto dur = std::max ((int64_t) performance.partBeatsToSamples (part, beats), (int64_t) 1);

    if (t < blockStart)
    {
        state.nextDecisionSample += dur;
        return;
    }

    auto on = t;

    if (part.microDelayMs > 0.0f)
        on += (int64_t) (performance.sampleRate * (double) part.microDelayMs * performance.drawUnit() / 1000.0);

    performance.slotStart = t;
    performance.slotEnd = t + dur;

    const auto note = part.chordMode ? decideChord (performance, b, part, on, dur, lookAheadOn)
                                     : decideSingleNote (performance, b, part, on, dur, lookAheadOn);

    performance.slotStart = -1;
    performance.slotEnd = -1;
    LookAheadLinks::cascade (performance, b, t, dur, note);
    performance.partStates[(size_t) b].nextDecisionSample = t + dur;
}
