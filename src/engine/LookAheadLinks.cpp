/*
 * Carries one part's decision over to the parts that watch it, and looks up notes a part is
 * sounding or about to sound. A cascade starts at a leader and walks its synced followers, each of
 * which redraws its look-ahead switch when its window has run out, picks a note or a rest, queues
 * it and hands its own result to its followers. The lookups read the same pending note-on and
 * note-off queues without changing them. Pause memory is kept per part as a list of sample spans
 * in decision order.
 */
#include "engine/LookAheadLinks.h"

#include "engine/ChordBuilder.h"
#include "engine/GenerativePerformance.h"
#include "engine/NoteChooser.h"
#include "engine/PitchFit.h"
#include "model/ModelNames.h"

#include <algorithm>
#include <cmath>

namespace
{
// One bit per part index: the parts a cascade has reached so far.
using ReachedParts = uint64_t;
constexpr int maxCascadeParts = 64;
static_assert (GenerativePerformance::maxParts <= maxCascadeParts, "every part needs a bit of ReachedParts");

constexpr ReachedParts bitOf (int part) noexcept { return (ReachedParts) 1 << part; }

// The walk is depth first. A part it has reached is never entered again, so whatever starts it (a
// theme note whose start lies past a follower's stretch, links edited into a loop) it ends after
// at most one answer per part, with a recursion no deeper than the number of parts.
void cascadeFrom (GenerativePerformance& performance, int leader, int64_t t, int64_t length, int leaderNote, ReachedParts& reached) noexcept
{
    // The smallest of three sizes, so that f is a valid index into both the parts and their states
    // and has a bit in the mask.
    const auto count = std::min ((int) std::min (performance.liveTemplate.parts.size(), performance.partStates.size()), maxCascadeParts);

    for (int f = 0; f < count; ++f)
    {
        const auto& part = performance.liveTemplate.parts[(size_t) f];

        if (f == leader || (reached & bitOf (f)) != 0 || ! performance.followsInSync (f) || part.lookAheadWatchPart != leader)
            continue;

        // Marked before the window is looked at, so a follower that turns out inactive or rests
        // also counts as reached and cannot be entered by another path.
        reached |= bitOf (f);

        auto& state = performance.partStates[(size_t) f];

        // The switch is drawn once per stretch and holds until the window ends. Windows lie on
        // multiples of the stretch, not on the moment of the draw: with a stretch of 88200 samples
        // and t at 100000, the window ends at 176400.
        if (t >= state.lookAheadWindowEnd)
        {
            state.lookAheadActive = part.lookAheadProbability > performance.drawUnit();
            // At least one sample, because the next line divides by it.
            const auto stretch = std::max ((int64_t) std::llround ((double) part.lookAheadMeasures * performance.samplesPerMeasure()), (int64_t) 1);
            state.lookAheadWindowEnd = (t / stretch + 1) * stretch;
        }

        // An inactive follower keeps its own next decision time, and the walk does not go on to
        // its followers from here.
        if (! state.lookAheadActive)
            continue;

        // The follower decides again when the leader's slot ends. This is set even if it rests
        // below, so a rest also lasts the whole slot.
        state.nextDecisionSample = t + length;

        // -1 stands for a rest, both for the queueing below and for the followers further down.
        int note = -1;

        // A resting leader makes the follower rest too, and then no random number is drawn for the
        // rest.
        if (leaderNote >= 0 && ! (part.restProbability > performance.drawUnit()))
        {
            switch (part.lookAheadMode)
            {
                case GenerativePart::Unison:
                    note = PitchFit::fitIntoRange (leaderNote, part.pitchRangeLow, part.pitchRangeHigh);

                    // Without a usable fit the leader's note is clamped to the nearer bound: in a
                    // range of 48 to 72, a leader at 40 gives 48 and one at 80 gives 72.
                    if (note < 0 || note < part.pitchRangeLow)
                        note = leaderNote < part.pitchRangeLow ? part.pitchRangeLow : std::min (leaderNote, part.pitchRangeHigh);

                    // After the clamp this can happen when the upper bound of the range is
                    // negative; the follower then chooses freely.
                    if (note < 0)
                        note = NoteChooser::choose (performance, f, t, -1, -1);
                    break;

                case GenerativePart::Harmonize:
                    // Here the leader's note goes in as the reference, where the other calls pass
                    // -1.
                    note = NoteChooser::choose (performance, f, t, leaderNote, -1);
                    break;

                default:
                    note = NoteChooser::choose (performance, f, t, -1, -1);
                    break;
            }

            note = std::max (note, -1);
        }

        // A rest leaves previousNote as it was, so it still names the last note this part was
        // given.
        if (note >= 0)
        {
            state.hasPreviousNote = true;
            state.previousNote = note;

            int64_t delay = 0;

            // A random share of the maximum delay: 20 ms with a draw of 0.5 at 48000 Hz gives 480
            // samples.
            if (part.microDelayMs > 0.0f)
                delay = (int64_t) ((double) part.microDelayMs * performance.drawUnit() / 1000.0 * performance.sampleRate);

            const auto on = t + delay;

            if (part.chordMode)
            {
                ChordBuilder::queue (performance, f, part, note, on, length);
            }
            else
            {
                GenerativePerformance::PendingNoteOn noteOn;
                noteOn.onSample = on;
                noteOn.note = note;
                noteOn.channel = part.midiChannel;
                noteOn.part = f;
                // Measured from the delayed start, so the delay shifts the note without shortening
                // it; it lasts at least one sample.
                noteOn.offSample = on + std::max ((int64_t) (performance.articulationFactor (part) * (double) length), (int64_t) 1);
                noteOn.silent = false;
                noteOn.checkMute = true;
                noteOn.velocity = performance.drawVelocity (part.velocityMin, part.velocityMax);
                performance.queueNoteOn (noteOn);
            }
        }

        // Followers of this part get the undelayed t and the same length, so delays do not add up
        // along a chain. A rest is passed on as -1.
        cascadeFrom (performance, f, t, length, note, reached);
    }
}
} // namespace

void LookAheadLinks::cascade (GenerativePerformance& performance, int leader, int64_t t, int64_t length, int leaderNote) noexcept
{
    // The range check comes before the shift, since shifting by a negative count or by 64 and more
    // is undefined.
    ReachedParts reached = leader >= 0 && leader < maxCascadeParts ? bitOf (leader) : 0;
    cascadeFrom (performance, leader, t, length, leaderNote, reached);
}

void LookAheadLinks::recordPauseSlot (GenerativePerformance& performance, int p) noexcept
{
    // A slot needs a start of 0 or later and a length above 0 to be remembered.
    if (performance.slotStart < 0 || performance.slotStart >= performance.slotEnd || p < 0 || (size_t) p >= performance.partStates.size())
        return;

    auto& spans = performance.partStates[(size_t) p].noteSpans;
    const std::pair<int64_t, int64_t> span { performance.slotStart, performance.slotEnd };

    // Recording the same slot twice in a row leaves a single span.
    if (! spans.empty() && spans.back() == span)
        return;

    // Spans arrive in the order of the decisions, so those that ended more than eight seconds ago
    // gather at the front; a full ring gives up its oldest for the new one.
    const auto cutoff = performance.renderPosition - (int64_t) (8.0 * performance.sampleRate);

    while (! spans.empty() && spans.front().second < cutoff)
        spans.pop_front();

    spans.push_back (span);
}

// Controllers are tried in index order, and the first with a suitable queued note decides, even if
// a later controller would play sooner.
int LookAheadLinks::findPauseControllerUpcomingNote (const GenerativePerformance& performance, int p, int64_t t) noexcept
{
    const auto count = (int) performance.liveTemplate.parts.size();

    for (int c = 0; c < count; ++c)
    {
        if (c == p || performance.liveTemplate.parts[(size_t) c].pauseTargetPart != p || ! performance.isHarmonicPart (c))
            continue;

        // A controller that is sounding already is passed over entirely, including the notes it
        // has queued for later.
        if (watchedNoteSoundingAt (performance, c, t) >= 0)
            continue;

        const GenerativePerformance::PendingNoteOn* next = nullptr;

        // Finds the earliest start strictly after t; of equal starts the first in the queue stays.
        for (const auto& on : performance.pendingNoteOns)
            if (on.part == c && on.onSample > t && (next == nullptr || on.onSample < next->onSample)
                && performance.partWindowHolds (c, on.onSample))
                next = &on;

        if (next != nullptr)
            return next->note;
    }

    return -1;
}

int LookAheadLinks::watchedNoteSoundingAt (const GenerativePerformance& performance, int q, int64_t t) noexcept
{
    // -1 means that notes keep their full length; for a drum part this becomes the length of one
    // step.
    int64_t hitLength = -1;

    if (performance.isValidPart (q))
    {
        const auto& part = performance.liveTemplate.parts[(size_t) q];

        if (part.kind == GenerativePart::Drum)
        {
            const auto beats = drumResolutionBeats[juce::jlimit (0, numDrumResolutions - 1, part.drumResolution)];
            hitLength = std::max ((int64_t) performance.partBeatsToSamples (part, beats), (int64_t) 1);
        }
    }

    int bestNote = -1;
    int64_t bestStart = 0;

    const auto consider = [&] (int64_t onSample, int64_t offSample, int note)
    {
        // A drum hit that starts at 1000 with a step of 6000 counts as sounding up to 7000, even
        // if its note-off is queued for 20000.
        const auto end = hitLength > 0 ? std::min (offSample, onSample + hitLength) : offSample;

        // The start belongs to the note and the end does not, so of two notes that touch, only the
        // later one sounds at the shared sample.
        if (onSample > t || t >= end)
            return;

        // The earliest start wins, then the lower note, which makes the result independent of the
        // order in the queues.
        if (bestNote < 0 || onSample < bestStart || (onSample == bestStart && note < bestNote))
        {
            bestNote = note;
            bestStart = onSample;
        }
    };

    // A note-on still waiting in its queue may already have a start at or before t, so both queues
    // are searched.
    for (const auto& on : performance.pendingNoteOns)
        if (on.part == q)
            consider (on.onSample, on.offSample, on.note);

    for (const auto& off : performance.pendingNoteOffs)
        if (off.part == q)
            consider (off.onSample, off.offSample, off.note);

    return bestNote;
}

bool LookAheadLinks::watchChainReaches (const std::vector<GenerativePart>& parts, int from, int self) noexcept
{
    const int count = (int) parts.size();
    int current = from;

    // A chain without repeats visits at most count parts, so this many steps are enough, and a
    // loop that leaves out self still ends. With three parts where 1 watches 2 and 2 watches 0,
    // going from 1 to 0 succeeds on the third step.
    for (int step = 0; step < count; ++step)
    {
        if (current < 0 || current >= count)
            return false;

        // Tested before the switches, so self is reached whatever its own look-ahead settings are.
        if (current == self)
            return true;

        const auto& part = parts[(size_t) current];

        if (! (part.lookAheadEnabled && part.lookAheadSyncEnabled))
            return false;

        current = part.lookAheadWatchPart;
    }

    return false;
}
