/*
 * Sets up and resets the record a performance plays from, and answers the timing, link and mute
 * questions the deciding helpers ask. A template goes in through install, which stores it first
 * and then rewinds, because the part states are sized from the stored template. The length
 * functions derive from its tempo and meter and from the sample rate. The link tests build on one
 * another: isValidPart guards the indexing, hasValidWatch rests on it, and the sync, rank and
 * horizon answers rest on hasValidWatch. Velocity draws and queued note-ons pass through here too.
 */
#include "engine/GenerativePerformance.h"

#include "engine/ArrangementWindow.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cmath>

namespace
{
// Room reserved up front so that rendering never grows a part's memory in normal use.
constexpr size_t reservedSpans = 1024;
// Matches the minimum allocation that runUsedNotes declares in PartState.
constexpr int reservedRunNotes = 64;

// Tempo as the lengths use it: at least 1 BPM, and a sane value for a corrupt one.
double safeTempo (double tempo) noexcept
{
    // Not-a-number and infinity become 120, while zero and negative tempos rise to 1, so the
    // divisions by tempo below stay finite.
    return std::isfinite (tempo) ? std::max (tempo, 1.0) : 120.0;
}
} // namespace

GenerativePerformance::GenerativePerformance()
{
    random.setSeedRandomly();
    clearFlags();
    reserveRenderStorage();
}

void GenerativePerformance::install (GenerativeTemplate newTemplate)
{
    liveTemplate = std::move (newTemplate);
    templateLoaded = true;
    // Switches left from the previous template must go before the saved mutes are loaded, since
    // the loop below writes no solo or freeze switch and may cover fewer than numFlags parts.
    clearFlags();

    const auto numParts = liveTemplate.parts.size();

    // The bound keeps a template with more parts than switches from writing past the array.
    for (size_t i = 0; i < std::min (numParts, (size_t) numFlags); ++i)
        partMuted[i].store (liveTemplate.parts[i].muted, std::memory_order_relaxed);

    midiImports.assign (numParts, ParsedMidiImport());
    rewind();
}

void GenerativePerformance::rewind()
{
    renderPosition = 0;
    lastBlockStart = 0;
    pendingNoteOffs.clear();
    pendingNoteOns.clear();
    currentKeyScaleIndex = -1;
    keyScalePlanEnded = false;

    partStates.resize (liveTemplate.parts.size());

    for (auto& state : partStates)
    {
        // Keep the storage the state already owns so that a reset costs no allocation later.
        auto spans = std::move (state.noteSpans);
        auto runNotes = std::move (state.runUsedNotes);
        spans.clear();
        runNotes.clearQuick();
        // Assigning a fresh state would release the buffers, which is why they are moved out above
        // and back in below.
        state = PartState();
        state.noteSpans = std::move (spans);
        state.runUsedNotes = std::move (runNotes);
        prepareStateStorage (state);
    }

    reserveRenderStorage();
}

void GenerativePerformance::addPartState (int64_t start)
{
    // The new part gets no entry in midiImports here, so code that indexes the imports has to
    // check their size, as leaderCanStartCascade does.
    PartState state;
    state.nextDecisionSample = start;
    prepareStateStorage (state);
    partStates.push_back (std::move (state));
}

//==============================================================================
double GenerativePerformance::beatsPerMeasure() const noexcept
{
    const auto denominator = liveTemplate.meterDenominator > 0 ? liveTemplate.meterDenominator : 4;
    // Counted in quarter notes, whatever the denominator: 6/8 gives 4 / 8 * 6 = 3 beats. A missing
    // or negative denominator counts as 4.
    return juce::jlimit (0.0, 1024.0, (4.0 / denominator) * liveTemplate.meterNumerator);
}

double GenerativePerformance::samplesPerMeasure() const noexcept
{
    return std::max (beatsPerMeasure() * samplesPerBeat(), 1.0);
}

double GenerativePerformance::samplesPerBeat() const noexcept
{
    // At 120 BPM and 44100 Hz a beat is 22050 samples.
    return 60.0 / safeTempo (liveTemplate.tempoBpm) * sampleRate;
}

int64_t GenerativePerformance::integerMeasureLength() const noexcept
{
    // Rounds where windowMeasureLength truncates, so the two can differ by a sample: 3/4 at 110
    // BPM and 44100 Hz is 72163.64 samples, giving 72164 here and 72163 there. Keep each caller on
    // its own variant, or measure boundaries drift apart over a long performance.
    return std::max ((int64_t) std::llround (samplesPerMeasure()), (int64_t) 1);
}

int64_t GenerativePerformance::integerBeatLength() const noexcept
{
    return std::max ((int64_t) std::llround (samplesPerBeat()), (int64_t) 1);
}

int64_t GenerativePerformance::windowMeasureLength() const noexcept
{
    return std::max ((int64_t) samplesPerMeasure(), (int64_t) 1);
}

double GenerativePerformance::partBeatsToSamples (const GenerativePart& part, double beats) const noexcept
{
    // The floor covers a zero or negative multiplier. With a multiplier of 2 at 120 BPM, one beat
    // lasts 60 / 240 of a second, or 11025 samples at 44100 Hz.
    const auto tempo = std::max ((double) part.tempoMultiplier * safeTempo (liveTemplate.tempoBpm), 0.01);
    return beats * 60.0 / tempo * sampleRate;
}

bool GenerativePerformance::isValidPart (int partIndex) const noexcept
{
    return partIndex >= 0 && partIndex < (int) liveTemplate.parts.size();
}

bool GenerativePerformance::isHarmonicPart (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return true;

    return liveTemplate.parts[(size_t) partIndex].kind != GenerativePart::Drum || liveTemplate.drumsInformHarmony;
}

bool GenerativePerformance::hasValidWatch (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return false;

    const auto& part = liveTemplate.parts[(size_t) partIndex];
    const auto watched = part.lookAheadWatchPart;
    // The validity test on the watched part can't be dropped, because isHarmonicPart answers true
    // for an index that names no part.
    return part.lookAheadEnabled && watched != partIndex && isValidPart (watched) && isHarmonicPart (watched);
}

bool GenerativePerformance::isLeader (int partIndex) const noexcept
{
    for (int i = 0; i < (int) liveTemplate.parts.size(); ++i)
        if (i != partIndex && liveTemplate.parts[(size_t) i].lookAheadWatchPart == partIndex && hasValidWatch (i))
            return true;

    return false;
}

bool GenerativePerformance::holdsPauseTarget (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return false;

    const auto target = liveTemplate.parts[(size_t) partIndex].pauseTargetPart;
    return target != partIndex && isValidPart (target);
}

bool GenerativePerformance::isSyncedFollower (int partIndex) const noexcept
{
    return followsInSync (partIndex) && (size_t) partIndex < partStates.size()
        && partStates[(size_t) partIndex].lookAheadActive;
}

bool GenerativePerformance::followsInSync (int partIndex) const noexcept
{
    // The order matters: leaderCanStartCascade indexes the parts with the watched index unchecked,
    // so hasValidWatch has to pass first.
    return hasValidWatch (partIndex) && liveTemplate.parts[(size_t) partIndex].lookAheadSyncEnabled
        && leaderCanStartCascade (partIndex);
}

bool GenerativePerformance::leaderCanStartCascade (int follower) const noexcept
{
    // A synced follower only plays what its leader's decisions hand it. Where no decision will
    // ever come, following in sync would silence the follower for good, so it keeps its own
    // rhythm (and draws its own stretches) as an unsynced follower does: drum parts lead no
    // cascade, a theme part without notes replays nothing, and parts synced to one another in a
    // loop each wait for the next.
    const auto& parts = liveTemplate.parts;
    const auto leader = parts[(size_t) follower].lookAheadWatchPart;
    const auto& leaderPart = parts[(size_t) leader];

    if (leaderPart.kind == GenerativePart::Drum)
        return false;

    if (leaderPart.kind == GenerativePart::MidiImport
        && ((size_t) leader >= midiImports.size() || midiImports[(size_t) leader].notes.empty()))
        return false;

    // Walks up the chain of synced watches from the leader. Meeting the follower means a loop that
    // waits on itself; reaching a part that is unsynced or has no valid watch means decisions will
    // come from there. The walk reads the raw sync switch, since asking followsInSync would call
    // back into this function and recurse endlessly on a loop.
    auto current = leader;

    // The step count ends the walk in a loop that bypasses the follower: if 0 watches 1 while 1
    // and 2 watch each other, all synced, the walk for 0 goes 1, 2, 1 and stops.
    for (size_t step = 0; step < parts.size(); ++step)
    {
        if (current == follower)
            return false;

        if (! hasValidWatch (current) || ! parts[(size_t) current].lookAheadSyncEnabled)
            return true;

        current = parts[(size_t) current].lookAheadWatchPart;
    }

    return true; // a loop that does not pass the follower: its parts play on their own
}

bool GenerativePerformance::partAlwaysPlays (int partIndex) const noexcept
{
    return ! isValidPart (partIndex) || ArrangementWindow::alwaysPlays (liveTemplate.parts[(size_t) partIndex]);
}

bool GenerativePerformance::partWindowHolds (int partIndex, int64_t sample) const noexcept
{
    return ! isValidPart (partIndex)
        || ArrangementWindow::holdsSample (liveTemplate.parts[(size_t) partIndex], sample, windowMeasureLength());
}

int64_t GenerativePerformance::nextWindowOpenSample (int partIndex, int64_t after) const noexcept
{
    if (! isValidPart (partIndex))
        return -1;

    return ArrangementWindow::nextOpenSample (liveTemplate.parts[(size_t) partIndex], after, windowMeasureLength());
}

int64_t GenerativePerformance::lookaheadHorizonSamples (int partIndex) const noexcept
{
    // Leader and follower get the same horizon, 352800 samples for 4/4 at 120 BPM and 44100 Hz.
    if (hasValidWatch (partIndex) || isLeader (partIndex))
        return std::max ((int64_t) (4.0 * samplesPerMeasure()), (int64_t) 1);

    return 0;
}

int GenerativePerformance::rankOf (int partIndex) const noexcept
{
    return (isLeader (partIndex) || holdsPauseTarget (partIndex)) ? 1 : 0;
}

int64_t GenerativePerformance::decisionLimit (int partIndex, int64_t blockEnd) const noexcept
{
    auto limit = blockEnd + lookaheadHorizonSamples (partIndex);

    // A part that pauses another decides a further 5 ms ahead, 220 samples at 44100 Hz, on top of
    // any look-ahead horizon.
    if (holdsPauseTarget (partIndex))
        limit += (int64_t) (sampleRate * 0.005);

    return limit;
}

bool GenerativePerformance::anySoloed() const noexcept
{
    for (const auto& flag : partSoloed)
        if (flag.load (std::memory_order_relaxed))
            return true;

    return false;
}

bool GenerativePerformance::chordSilentFor (int partIndex) const noexcept
{
    if (partIndex >= 0 && partIndex < numFlags)
    {
        // Solo is tested before mute, so a part that is both soloed and muted still sounds. An
        // index without switches is silent only while some part is soloed.
        if (partSoloed[partIndex].load (std::memory_order_relaxed))
            return false;

        if (partMuted[partIndex].load (std::memory_order_relaxed))
            return true;
    }

    return anySoloed();
}

int GenerativePerformance::drawVelocity (int low, int high) noexcept
{
    const auto a = juce::jlimit (1, 127, low);
    const auto b = juce::jlimit (1, 127, high);
    const auto lo = std::min (a, b);
    const auto hi = std::max (a, b);
    // The + 1 makes the upper bound reachable. Equal bounds still take a draw, so adding a
    // shortcut for them would shift the later draws of a seeded performance.
    return lo + drawBelow (hi - lo + 1);
}

float GenerativePerformance::articulationFactor (const GenerativePart& part) const noexcept
{
    if (part.articulation < 0.0f)
        return 0.3f;

    // Maps 0..1 onto 0.3..0.98, so 0.5 gives 0.64; larger values stay at 0.98.
    return std::min (part.articulation, 1.0f) * 0.68f + 0.3f;
}

void GenerativePerformance::queueNoteOn (const PendingNoteOn& noteOn) noexcept
{
    auto queued = noteOn;
    queued.note = PitchFit::foldIntoMidiRange (queued.note);
    pendingNoteOns.push_back (queued); // dropped when the queue is full
}

void GenerativePerformance::clearFlags() noexcept
{
    for (int i = 0; i < numFlags; ++i)
    {
        partMuted[i].store (false, std::memory_order_relaxed);
        partSoloed[i].store (false, std::memory_order_relaxed);
        partReverbFreeze[i].store (false, std::memory_order_relaxed);
    }
}

void GenerativePerformance::reserveRenderStorage()
{
    // With room for maxParts states up front, addPartState does not reallocate the vector until
    // that count is exceeded.
    partStates.reserve ((size_t) maxParts);
}

void GenerativePerformance::prepareStateStorage (PartState& state)
{
    // A ring that came through rewind with its capacity intact is left as it is.
    if (state.noteSpans.capacity() != reservedSpans)
        state.noteSpans.reserve (reservedSpans);
    state.runUsedNotes.ensureStorageAllocated (reservedRunNotes);
}

int64_t GenerativePerformance::roundUpToMultiple (int64_t x, int64_t length) noexcept
{
    length = std::max (length, (int64_t) 1);
    const auto y = x + length - 1;
    auto remainder = y % length;

    // The remainder of a negative number is negative in C++, so it is lifted into 0..length - 1 to
    // keep rounding upward below zero. With length 4, x = 10 gives 13 - 1 = 12, and x = -5 gives
    // -2 - 2 = -4.
    if (remainder < 0)
        remainder += length;

    return y - remainder;
}
