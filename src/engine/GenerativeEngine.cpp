/*
 * Runs the generative performance against the sample clock and writes the MIDI that falls due.
 * renderNextBlock repeatedly handles the next of three things: a queued note-off, a queued note-on
 * or a part's decision. Decisions lead to queued notes, and a note-on queues its own note-off. The
 * parts, partStates and midiImports of performance share one index, so adding, removing or
 * reordering parts has to keep them in step. Pause links, windows and the end of the key plan are
 * judged when a note comes due, not when it is planned.
 */
#include "engine/GenerativeEngine.h"
#include "model/PartRules.h"

#include "engine/ArrangementWindow.h"
#include "engine/DrumStepPlayer.h"
#include "engine/GenerativeNoteDecider.h"
#include "engine/KeyChanger.h"
#include "engine/KeyScalePlanClock.h"
#include "engine/LookAheadLinks.h"
#include "engine/MidiImportReplayer.h"
#include "engine/MidiThemeAnalyzer.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Status and channel share the first byte: 0x90 on channel 10 becomes 0x99. The note is masked to
// 7 bits but the velocity is not, so callers must pass 0 to 127.
void writeMessage (juce::MidiBuffer& midi, int status, int channel, int note, int velocity, int offset) noexcept
{
    const auto ch = juce::jlimit (1, 16, channel);
    const juce::uint8 bytes[3] { (juce::uint8) (status | (ch - 1)), (juce::uint8) (note & 0x7f), (juce::uint8) velocity };
    midi.addEvent (bytes, 3, offset);
}
} // namespace

//==============================================================================
bool GenerativeEngine::loadTemplate (const juce::File& file, juce::String& error)
{
    // The file is read into a separate object, so a failed load leaves the current performance as
    // it was.
    auto loaded = GenerativeTemplate::loadFromJson (file, error, MidiThemeAnalyzer::analyzeThemeFile);

    if (! loaded.has_value())
        return false;

    installTemplate (std::move (*loaded));
    return true;
}

void GenerativeEngine::installTemplate (GenerativeTemplate newTemplate)
{
    performance.install (std::move (newTemplate));
    publishRenderPosition();
}

void GenerativeEngine::newBlankTemplate()
{
    performance.liveTemplate = GenerativeTemplate();
    performance.templateLoaded = true;
    performance.clearFlags();
    performance.midiImports.clear();
    reset();
}

void GenerativeEngine::reset()
{
    performance.rewind();
    publishRenderPosition();
}

bool GenerativeEngine::addPart()
{
    if ((int) performance.liveTemplate.parts.size() >= maxParts)
        return false;

    const auto number = (int) performance.liveTemplate.parts.size() + 1;

    GenerativePart part;
    part.name = "Part " + juce::String (number);
    part.midiChannel = number;
    part.scaleRule = GenerativeTemplate::defaultScaleRule (performance.liveTemplate.mode);
    part.nextNoteRule = defaultNextNoteRule;
    part.harmonyRule = defaultHarmonyRule;
    part.rhythmRule = defaultRhythmRule;
    part.gainDb = -100.0f;
    part.chordArpeggiateProbability = 0.0f;

    // parts, midiImports and the part state added below must each grow by one, because the other
    // methods use one index for all three.
    performance.liveTemplate.parts.push_back (part);
    performance.midiImports.push_back (ParsedMidiImport());

    // A part added while the music plays comes in at the current position, on its beat grid,
    // instead of replaying everything since sample 0.
    performance.addPartState (GenerativePerformance::roundUpToMultiple (std::max (performance.renderPosition, (int64_t) 0),
                                                                    performance.integerBeatLength()));
    return true;
}

void GenerativeEngine::setPartName (int partIndex, const juce::String& name)
{
    if (! performance.isValidPart (partIndex))
        return;

    // Trimmed a second time because the cut at 24 characters can leave a space at the end. An
    // empty result falls back to the numbered name.
    auto cleaned = name.removeCharacters ("\r\n\t").trim().substring (0, 24).trim();
    auto& part = performance.liveTemplate.parts[(size_t) partIndex];
    part.name = cleaned.isEmpty() ? "Part " + juce::String (part.midiChannel) : cleaned;
}

// Tells numbered names from the user's own, so that removePart renumbers only the former. "Part
// 12" and an empty name count as default, "Part 12b" does not.
bool GenerativeEngine::isDefaultPartName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return true;

    if (! trimmed.startsWith ("Part "))
        return false;

    const auto digits = trimmed.substring (5);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

void GenerativeEngine::setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan)
{
    GenerativeTemplate::sortKeyScaleChanges (plan.keyScaleChanges);
    plan.keyScaleLoopRepeatCount = std::max (plan.keyScaleLoopRepeatCount, 0);
    plan.keyScaleLoopBodyEndMeasure = std::max (plan.keyScaleLoopBodyEndMeasure, 0);
    plan.keyScaleLoopBodyEndBeat = std::max (plan.keyScaleLoopBodyEndBeat, 0.0);
    plan.keyScaleLoopFirstPassEndMeasure = std::max (plan.keyScaleLoopFirstPassEndMeasure, 0);
    plan.keyScaleLoopFirstPassEndBeat = std::max (plan.keyScaleLoopFirstPassEndBeat, 0.0);
    plan.keyScaleOuterDurationMeasures = std::max (plan.keyScaleOuterDurationMeasures, 0.0);
    performance.liveTemplate.keyScalePlan = std::move (plan);

    // Forgetting the index makes the next updateKeyScaleSchedule apply the change in force, even
    // when it has the same number as under the old plan.
    performance.currentKeyScaleIndex = -1;
    performance.keyScalePlanEnded = false;
}

//==============================================================================
void GenerativeEngine::renderNextBlock (juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto blockStart = performance.renderPosition;
    const auto blockEnd = blockStart + numSamples;
    performance.lastBlockStart = blockStart;

    // With nothing to play the clock still advances, so the position goes on counting blocks.
    if (! performance.templateLoaded || performance.partStates.empty() || performance.liveTemplate.parts.empty())
    {
        performance.renderPosition = blockEnd;
        publishRenderPosition();
        return;
    }

    for (;;)
    {
        // Fetched anew on each pass, since the events handled below add to these queues and take
        // from them.
        const auto* earliestOff = performance.pendingNoteOffs.earliest();
        const auto* earliestOn = performance.pendingNoteOns.earliest();

        const auto decider = chooseDecidingPart (blockEnd);
        const auto offTime = earliestOff != nullptr ? earliestOff->offSample : std::numeric_limits<int64_t>::max();
        const auto onTime = earliestOn != nullptr ? earliestOn->onSample : std::numeric_limits<int64_t>::max();
        const auto offInBlock = earliestOff != nullptr && offTime < blockEnd;
        const auto onInBlock = earliestOn != nullptr && onTime < blockEnd;
        const auto decisionDue = decider >= 0;
        const auto decisionTime = decisionDue ? performance.partStates[(size_t) decider].nextDecisionSample : std::numeric_limits<int64_t>::max();

        if (! offInBlock && ! onInBlock && ! decisionDue)
            break;

        // On a tie the note-off goes first, so a pitch struck again at sample 100 is released
        // before it restarts. It waits only for a note-on or a decision that lies strictly
        // earlier.
        if (offInBlock && ! (onInBlock && onTime < offTime) && ! (decisionDue && decisionTime < offTime))
        {
            processNoteOff (midi, blockStart, numSamples);
            continue;
        }

        if (onInBlock)
        {
            int64_t slack = 0;

            // When the deciding part can silence the part of this note, a decision less than 5 ms
            // later goes first, so that processNoteOn can take its outcome into account. At 48000
            // Hz the slack is 240 samples: a note at 1000 waits for a decision at 1200.
            if (decisionDue && performance.liveTemplate.parts[(size_t) decider].pauseTargetPart == earliestOn->part)
                slack = (int64_t) (performance.sampleRate * 0.005);

            if (! (decisionDue && onTime + slack > decisionTime))
            {
                processNoteOn (midi, blockStart, numSamples);
                continue;
            }
        }

        if (! decisionDue)
            break;

        // The decision has to move the part's nextDecisionSample on or turn the part into a synced
        // follower; otherwise this loop would keep picking it.
        decide (decider, blockStart, blockEnd);
    }

    evaluateAutomation (blockStart);
    updateKeyScaleSchedule (blockStart);
    performance.renderPosition = blockEnd;
    publishRenderPosition();
}

int GenerativeEngine::chooseDecidingPart (int64_t blockEnd) const noexcept
{
    const auto count = (int) std::min (performance.partStates.size(), performance.liveTemplate.parts.size());
    int best = -1;
    int64_t bestTime = 0;

    for (int i = 0; i < count; ++i)
    {
        if (performance.isSyncedFollower (i))
            continue;

        const auto t = performance.partStates[(size_t) i].nextDecisionSample;

        if (t >= performance.decisionLimit (i, blockEnd))
            continue;

        if (best < 0 || t < bestTime)
        {
            best = i;
            bestTime = t;
        }
        else if (t == bestTime)
        {
            const auto rank = performance.rankOf (i);
            const auto bestRank = performance.rankOf (best);

            // Parts due at the same sample go by rank, highest first. At equal rank a part that is
            // not starting a run beats one that is; otherwise the lower index stays.
            if (rank > bestRank
                || (rank == bestRank && performance.partStates[(size_t) best].runStarting && ! performance.partStates[(size_t) i].runStarting))
                best = i;
        }
    }

    return best;
}

void GenerativeEngine::processNoteOff (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept
{
    const auto off = performance.pendingNoteOffs.takeEarliest();

    // A silent entry writes nothing: its note never sounded, or removePart silenced it. An overdue
    // time lands on the first sample of the block.
    if (! off.silent)
        writeMessage (midi, 0x80, off.channel, off.note, 0, (int) juce::jlimit ((int64_t) 0, (int64_t) numSamples - 1, off.offSample - blockStart));
}

void GenerativeEngine::processNoteOn (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept
{
    const auto on = performance.pendingNoteOns.takeEarliest();

    // Without room for its note-off the note is dropped whole rather than left hanging.
    if (performance.pendingNoteOffs.full())
        return;

    const auto p = on.part;
    const auto validPart = performance.isValidPart (p);
    bool sounds;

    if (on.checkMute)
    {
        // Solo wins over mute: a part with both still sounds, and any solo silences the parts
        // without one. Parts beyond the switches give way only to solos.
        if (p >= 0 && p < numFlags)
            sounds = performance.partSoloed[p].load (std::memory_order_relaxed)
                  || (! performance.partMuted[p].load (std::memory_order_relaxed) && ! performance.anySoloed());
        else
            sounds = ! performance.anySoloed();
    }
    else
    {
        sounds = ! on.silent;
    }

    if (sounds && validPart)
    {
        const auto slack = (int64_t) (performance.sampleRate * 0.005);

        // Each part j whose pauseTargetPart is p holds p back while j has a note sounding and its
        // own window is open.
        for (int j = 0; j < (int) performance.liveTemplate.parts.size() && sounds; ++j)
        {
            if (j == p || performance.liveTemplate.parts[(size_t) j].pauseTargetPart != p || ! performance.partWindowHolds (j, on.onSample))
                continue;

            if (LookAheadLinks::watchedNoteSoundingAt (performance, j, on.onSample) >= 0)
            {
                sounds = false;
                break;
            }

            if (j < (int) performance.partStates.size())
            {
                const auto& spans = performance.partStates[(size_t) j].noteSpans;

                // A note of j that starts up to 5 ms later counts as well: at 48000 Hz a span from
                // 10000 to 20000 silences onsets from 9760 to 19999.
                for (size_t k = 0; k < spans.size() && sounds; ++k)
                    if (spans[k].first - slack <= on.onSample && on.onSample < spans[k].second)
                        sounds = false;
            }
        }
    }

    // Tested at the onset because strum, swing and arpeggio offsets can carry a note past the
    // window it was planned in.
    if (sounds && validPart && ! performance.partWindowHolds (p, on.onSample))
        sounds = false;

    const auto& plan = performance.liveTemplate.keyScalePlan;

    if (sounds && plan.keyScaleScheduleEnabled && plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd
        && ! plan.keyScaleChanges.empty())
    {
        const auto attack = validPart ? (double) performance.liveTemplate.parts[(size_t) p].attack : 0.0;
        double cycle = 0.0;
        // Measured past the attack plus 50 ms, so a note that would only come up after the plan's
        // end is dropped too. With an attack of 0.1 s at 48000 Hz the test lies 7200 samples after
        // the onset.
        const auto position = effectiveKeyScaleMeasuresSinceStart (on.onSample + (int64_t) ((attack + 0.05) * performance.sampleRate), cycle);

        if (position >= cycle)
            sounds = false;
    }

    if (sounds)
    {
        int velocity = on.velocity;

        // Only notes that sound draw a velocity; silenced ones take no draw here.
        if (velocity < 0)
        {
            const auto& parts = performance.liveTemplate.parts;
            velocity = validPart ? performance.drawVelocity (parts[(size_t) p].velocityMin, parts[(size_t) p].velocityMax)
                                 : performance.drawVelocity (1, 127);
        }

        writeMessage (midi, 0x90, on.channel, PitchFit::foldIntoMidiRange (on.note), juce::jlimit (1, 127, velocity),
                      (int) juce::jlimit ((int64_t) 0, (int64_t) numSamples - 1, on.onSample - blockStart));
    }

    // Queued for silenced notes too, marked so that processNoteOff writes nothing. The pitch is
    // folded as in the note-on, so that both messages name the same key.
    performance.pendingNoteOffs.push_back ({ on.offSample, PitchFit::foldIntoMidiRange (on.note), on.channel, on.part, ! sounds, on.onSample });
}

void GenerativeEngine::decide (int b, int64_t blockStart, int64_t blockEnd) noexcept
{
    auto& state = performance.partStates[(size_t) b];
    const auto t = state.nextDecisionSample;

    // A key change due by t has to be in place before the part chooses its notes.
    updateKeyScaleSchedule (t);

    // Draws anew, once per look-ahead window, whether look-ahead is active. Windows lie on a fixed
    // grid: at t = 250 with a length of 100 the window ends at 300. The minimum length of 1 keeps
    // the division valid.
    if (performance.hasValidWatch (b) && t >= state.lookAheadWindowEnd)
    {
        const auto& part = performance.liveTemplate.parts[(size_t) b];
        state.lookAheadActive = part.lookAheadProbability > performance.drawUnit();
        const auto length = std::max ((int64_t) std::llround ((double) part.lookAheadMeasures * performance.samplesPerMeasure()), (int64_t) 1);
        state.lookAheadWindowEnd = (t / length + 1) * length;

        // If the draw made the part a synced follower, it leaves without a decision of its own,
        // and chooseDecidingPart passes it over while that lasts.
        if (performance.isSyncedFollower (b))
            return;
    }

    switch (performance.liveTemplate.parts[(size_t) b].kind)
    {
        case GenerativePart::Drum:       DrumStepPlayer::step (performance, b); break;
        case GenerativePart::MidiImport: MidiImportReplayer::decide (performance, b); break;
        case GenerativePart::Generative:
        default:                         GenerativeNoteDecider::decide (performance, b, blockStart, blockEnd); break;
    }
}

void GenerativeEngine::evaluateAutomation (int64_t blockStart) noexcept
{
    const auto m = (double) std::max (blockStart, (int64_t) 0) / performance.samplesPerMeasure();
    const auto count = std::min (performance.partStates.size(), performance.liveTemplate.parts.size());

    for (size_t p = 0; p < count; ++p)
    {
        const auto& part = performance.liveTemplate.parts[p];

        for (int target = 0; target < numAutomationTargets; ++target)
        {
            const auto& lane = part.automation[(size_t) target];
            auto& output = performance.partStates[p].automation[target];

            // A held output, a lane that is off or a lane without points is marked inactive; the
            // last value stays stored.
            if (lane.mode == AutomationLane::Off || lane.points.empty() || output.held.load (std::memory_order_relaxed))
            {
                output.active.store (false, std::memory_order_relaxed);
                continue;
            }

            double x = m;

            if (lane.mode == AutomationLane::Timeline)
            {
                // Timeline lanes count from the part's entry: with entry 5, x is 0 at m = 4 and
                // negative before it.
                x = m - (std::max (part.arrangeEnterMeasure, 1) - 1);
            }
            else
            {
                // Without snap the cycle lasts twice the lane's length, so a length of 2 starts a
                // new cycle every 4 measures. The floor of 0.01 prevents a division by zero.
                const auto cycleLength = std::max ((double) lane.length, 0.01) * (lane.snap ? 1.0 : 2.0);
                const auto cycle = (int64_t) std::floor (m / cycleLength);

                // The chance is drawn once when the cycle number changes and kept in cycleOn; a
                // draw per block would switch the lane on and off within a cycle.
                if (cycle != output.cycle)
                {
                    output.cycle = cycle;
                    output.cycleOn = lane.chance >= 1.0f || (double) lane.chance > performance.drawUnit();
                }

                if (! output.cycleOn)
                {
                    output.active.store (false, std::memory_order_relaxed);
                    continue;
                }
            }

            auto v = juce::jlimit (0.0f, 1.0f, lane.valueAt (x));
            const auto& range = automationTargetRanges[target];

            // Bends the position by the range's skew before it is stretched over the range: with a
            // skew of 0.5, a value of 0.5 becomes 0.25.
            if ((target == AutomationCutoff || target == AutomationResonance) && v > 0.0f)
                v = std::pow (v, 1.0f / range.skew);

            output.value.store (range.minimum + v * (range.maximum - range.minimum), std::memory_order_relaxed);
            output.active.store (true, std::memory_order_relaxed);
        }
    }
}

//==============================================================================
int64_t GenerativeEngine::nextWindowOpenSample (int partIndex, int64_t after, int) const noexcept
{
    return performance.nextWindowOpenSample (partIndex, after);
}

double GenerativeEngine::effectiveKeyScaleMeasuresSinceStart (int64_t sample, double& cycleLength) const noexcept
{
    return KeyScalePlanClock::effectivePosition (performance.liveTemplate.keyScalePlan, sample, performance.samplesPerMeasure(),
                                                 performance.beatsPerMeasure(), cycleLength);
}

// Called with the time of each decision and with the start of each block that has parts to play.
// The remembered index keeps setKey from running again while the same change is in force.
void GenerativeEngine::updateKeyScaleSchedule (int64_t sample) noexcept
{
    const auto& plan = performance.liveTemplate.keyScalePlan;

    if (! plan.keyScaleScheduleEnabled || plan.keyScaleChanges.empty())
        return;

    double cycle = 0.0;
    const auto m = effectiveKeyScaleMeasuresSinceStart (sample, cycle);

    if (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd && m >= cycle)
        performance.keyScalePlanEnded = true;

    const auto index = KeyScalePlanClock::changeIndexAtPosition (plan, performance.beatsPerMeasure(), m);

    if (index >= 0 && index != performance.currentKeyScaleIndex)
    {
        const auto change = plan.keyScaleChanges[(size_t) index];
        setKey (change.root, change.mode);
        performance.currentKeyScaleIndex = index;
    }
}

int GenerativeEngine::keyScaleChangeIndexAtMeasure (int measure) const noexcept
{
    const auto& plan = performance.liveTemplate.keyScalePlan;

    if (! plan.keyScaleScheduleEnabled || plan.keyScaleChanges.empty() || measure <= 0)
        return -1;

    double cycle = 0.0;
    // Measures count from 1, so measure 1 asks about sample 0.
    const auto x = (int64_t) ((double) (measure - 1) * performance.samplesPerMeasure());
    return KeyScalePlanClock::changeIndexAtPosition (plan, performance.beatsPerMeasure(), effectiveKeyScaleMeasuresSinceStart (x, cycle));
}

//==============================================================================
void GenerativeEngine::setKey (int keyRoot, GenerativeTemplate::Mode mode) noexcept
{
    KeyChanger::apply (performance, keyRoot, mode);
}

//==============================================================================
void GenerativeEngine::rescaleSampleRate (double newSampleRate) noexcept
{
    const auto oldRate = performance.sampleRate;

    // Without two different positive rates there is no ratio to apply, so the times stay as they
    // are.
    if (oldRate <= 0.0 || newSampleRate <= 0.0 || oldRate == newSampleRate)
    {
        storeSampleRate (newSampleRate);
        return;
    }

    const auto ratio = newSampleRate / oldRate;
    const auto scale = [ratio] (int64_t value) { return (int64_t) std::llround ((double) value * ratio); };

    const auto oldMeasure = performance.integerMeasureLength();
    const auto oldBeat = performance.integerBeatLength();
    // The new rate is set just long enough to read the measure and beat lengths it gives; the old
    // one then stands until storeSampleRate at the end.
    performance.sampleRate = newSampleRate;
    const auto newMeasure = performance.integerMeasureLength();
    const auto newBeat = performance.integerBeatLength();
    performance.sampleRate = oldRate;

    // Times on the measure or beat grid stay on the grid at the new rate, so that parts waiting
    // for a downbeat still meet it.
    const auto onGrid = [&] (int64_t value)
    {
        // Counts whole measures instead of applying the ratio. If a measure is 81415 samples at
        // 44100 Hz and 88615 at 48000 Hz, the 100th multiple moves from 8141500 to 8861500, where
        // scaling would give 8861497.
        if (value % oldMeasure == 0)
            return (value / oldMeasure) * newMeasure;

        if (value % oldBeat == 0)
            return (value / oldBeat) * newBeat;

        return scale (value);
    };

    performance.renderPosition = scale (performance.renderPosition);
    publishRenderPosition();
    performance.lastBlockStart = scale (performance.lastBlockStart);

    for (auto& on : performance.pendingNoteOns)
    {
        on.onSample = scale (on.onSample);
        on.offSample = scale (on.offSample);
    }

    for (auto& off : performance.pendingNoteOffs)
    {
        off.offSample = scale (off.offSample);
        off.onSample = scale (off.onSample);
    }

    for (auto& state : performance.partStates)
    {
        state.nextDecisionSample = onGrid (state.nextDecisionSample);
        state.lookAheadWindowEnd = onGrid (state.lookAheadWindowEnd);
        state.midiPassStart = onGrid (state.midiPassStart);
        state.midiWindowAnchor = onGrid (state.midiWindowAnchor);

        for (size_t k = 0; k < state.noteSpans.size(); ++k)
            state.noteSpans[k] = { scale (state.noteSpans[k].first), scale (state.noteSpans[k].second) };
    }

    storeSampleRate (newSampleRate);
}

//==============================================================================
bool GenerativeEngine::removePart (int partIndex)
{
    auto& parts = performance.liveTemplate.parts;

    if (partIndex < 0 || partIndex >= (int) parts.size())
        return false;

    // The bounds check lets a list shorter than parts pass through unchanged.
    const auto eraseAt = [partIndex] (auto& items)
    {
        if (partIndex < (int) items.size())
            items.erase (items.begin() + partIndex);
    };

    eraseAt (parts);
    eraseAt (performance.partStates);
    eraseAt (performance.midiImports);

    for (auto& state : performance.liveTemplate.states)
        eraseAt (state.parts);

    const int remaining = (int) parts.size();

    // The switches are kept by place: every later part takes its switches one place down, and
    // the place freed at the end starts off.
    for (auto* flags : { performance.partMuted, performance.partSoloed, performance.partReverbFreeze })
    {
        // With part 1 of 4 removed, places 1 and 2 take the switches of 2 and 3, and place 3 is
        // cleared. The loop must run upwards, so that each place is read before it is overwritten.
        for (int k = partIndex; k < remaining && k + 1 < numFlags; ++k)
            flags[k].store (flags[k + 1].load());

        if (remaining < numFlags)
            flags[remaining].store (false);
    }

    // Removing part 2 turns a link to 2 into -1 and a link to 3 into 2, while 1 and -1 stay.
    const auto followRemoval = [partIndex] (int link) { return link == partIndex ? -1 : (link > partIndex ? link - 1 : link); };

    for (int k = 0; k < remaining; ++k)
    {
        auto& part = parts[(size_t) k];
        part.midiChannel = k + 1;

        if (isDefaultPartName (part.name))
            part.name = "Part " + juce::String (k + 1);

        // Parts that moved down keep in step with the template rather than with a neighbour
        // whose speed they never chose.
        if (k >= partIndex)
            part.tempoMultiplier = 1.0f;

        // Following a part that is gone would leave the look-ahead waiting for notes forever.
        if (part.lookAheadWatchPart == partIndex)
        {
            // Has to happen before the links are renumbered, because afterwards an index equal to
            // partIndex means the part that moved into the gap.
            part.lookAheadEnabled = false;
            part.lookAheadSyncEnabled = false;
        }

        part.lookAheadWatchPart = followRemoval (part.lookAheadWatchPart);
        part.pauseTargetPart = followRemoval (part.pauseTargetPart);
    }

    // Notes the removed part still had queued stay out (their voices were faded already); those
    // of later parts follow their part to its new place and channel.
    for (auto& note : performance.pendingNoteOns)
    {
        if (note.part == partIndex)
        {
            // Silenced in place instead of erased. With checkMute off, processNoteOn goes by the
            // silent flag and no longer looks at the switches, which by now belong to other parts.
            note.silent = true;
            note.checkMute = false;
            note.part = -1;
        }
        else if (note.part > partIndex)
        {
            // The channel follows from the lowered index, which matches the midiChannel given to
            // the part above.
            --note.part;
            note.channel = note.part + 1;
        }
    }

    for (auto& note : performance.pendingNoteOffs)
    {
        if (note.part == partIndex)
        {
            note.silent = true;
            note.part = -1;
        }
        else if (note.part > partIndex)
        {
            --note.part;
            note.channel = note.part + 1;
        }
    }

    return true;
}

// order[k] is the old index that moves to place k: { 2, 0, 1 } puts old part 2 first. It has to
// name every index exactly once, since each item is moved out of its old slot. Only states,
// imports and switches move here; the template's parts, their links and the queued notes are not
// touched.
void GenerativeEngine::reorderPartStates (const std::vector<int>& order)
{
    auto permute = [&order] (auto& items)
    {
        auto old = std::move (items);
        items.clear();
        items.reserve (order.size());

        for (const int from : order)
            items.push_back (std::move (old[(size_t) from]));
    };

    permute (performance.partStates);
    permute (performance.midiImports);

    for (auto* flags : { performance.partMuted, performance.partSoloed, performance.partReverbFreeze })
    {
        // The copy comes first, because storing in place would overwrite switches that later
        // places still need.
        bool old[numFlags] {};

        for (size_t k = 0; k < order.size() && k < (size_t) numFlags; ++k)
            old[k] = flags[k].load();

        for (size_t k = 0; k < order.size() && k < (size_t) numFlags; ++k)
            flags[k].store (old[(size_t) order[k]]);
    }
}
