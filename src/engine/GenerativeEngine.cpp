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
#include "engine/NoteChooser.h"
#include "engine/PitchFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Room reserved up front so that rendering never grows a part's memory in normal use.
constexpr size_t reservedSpans = 1024;
constexpr int reservedRunNotes = 64;

// Tempo as the lengths use it: at least 1 BPM, and a sane value for a corrupt one.
double safeTempo (double tempo) noexcept
{
    return std::isfinite (tempo) ? std::max (tempo, 1.0) : 120.0;
}

void writeMessage (juce::MidiBuffer& midi, int status, int channel, int note, int velocity, int offset) noexcept
{
    const auto ch = juce::jlimit (1, 16, channel);
    const juce::uint8 bytes[3] { (juce::uint8) (status | (ch - 1)), (juce::uint8) (note & 0x7f), (juce::uint8) velocity };
    midi.addEvent (bytes, 3, offset);
}
} // namespace

GenerativeEngine::GenerativeEngine()
{
    random.setSeedRandomly();
    clearFlags();
    reserveRenderStorage();
}

//==============================================================================
bool GenerativeEngine::loadTemplate (const juce::File& file, juce::String& error)
{
    auto loaded = GenerativeTemplate::loadFromJson (file, error, MidiThemeAnalyzer::analyzeThemeFile);

    if (! loaded.has_value())
        return false;

    installTemplate (std::move (*loaded));
    return true;
}

void GenerativeEngine::installTemplate (GenerativeTemplate newTemplate)
{
    liveTemplate = std::move (newTemplate);
    templateLoaded = true;
    clearFlags();

    const auto numParts = liveTemplate.parts.size();

    for (size_t i = 0; i < std::min (numParts, (size_t) numFlags); ++i)
        partMuted[i].store (liveTemplate.parts[i].muted, std::memory_order_relaxed);

    midiImports.assign (numParts, ParsedMidiImport());
    reset();
}

void GenerativeEngine::newBlankTemplate()
{
    liveTemplate = GenerativeTemplate();
    templateLoaded = true;
    clearFlags();
    midiImports.clear();
    reset();
}

void GenerativeEngine::reset()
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
        state = PartState();
        state.noteSpans = std::move (spans);
        state.runUsedNotes = std::move (runNotes);
        prepareStateStorage (state);
    }

    reserveRenderStorage();
}

bool GenerativeEngine::addPart()
{
    if ((int) liveTemplate.parts.size() >= maxParts)
        return false;

    const auto number = (int) liveTemplate.parts.size() + 1;

    GenerativePart part;
    part.name = "Part " + juce::String (number);
    part.midiChannel = number;
    part.scaleRule = GenerativeTemplate::defaultScaleRule (liveTemplate.mode);
    part.nextNoteRule = defaultNextNoteRule;
    part.harmonyRule = defaultHarmonyRule;
    part.rhythmRule = defaultRhythmRule;
    part.gainDb = -100.0f;
    part.chordArpeggiateProbability = 0.0f;

    liveTemplate.parts.push_back (part);
    midiImports.push_back (ParsedMidiImport());

    // A part added while the music plays comes in at the current position, on its beat grid,
    // instead of replaying everything since sample 0.
    PartState state;
    state.nextDecisionSample = GenerativeEngine::roundUpToMultiple (std::max (renderPosition, (int64_t) 0), integerBeatLength());
    prepareStateStorage (state);
    partStates.push_back (std::move (state));
    return true;
}

void GenerativeEngine::setPartName (int partIndex, const juce::String& name)
{
    if (! isValidPart (partIndex))
        return;

    auto cleaned = name.removeCharacters ("\r\n\t").trim().substring (0, 24).trim();
    auto& part = liveTemplate.parts[(size_t) partIndex];
    part.name = cleaned.isEmpty() ? "Part " + juce::String (part.midiChannel) : cleaned;
}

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
    liveTemplate.keyScalePlan = std::move (plan);

    currentKeyScaleIndex = -1;
    keyScalePlanEnded = false;
}

//==============================================================================
void GenerativeEngine::renderNextBlock (juce::MidiBuffer& midi, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto blockStart = renderPosition;
    const auto blockEnd = blockStart + numSamples;
    lastBlockStart = blockStart;

    if (! templateLoaded || partStates.empty() || liveTemplate.parts.empty())
    {
        renderPosition = blockEnd;
        return;
    }

    for (;;)
    {
        const auto* earliestOff = pendingNoteOffs.earliest();
        const auto* earliestOn = pendingNoteOns.earliest();

        const auto decider = chooseDecidingPart (blockEnd);
        const auto offTime = earliestOff != nullptr ? earliestOff->offSample : std::numeric_limits<int64_t>::max();
        const auto onTime = earliestOn != nullptr ? earliestOn->onSample : std::numeric_limits<int64_t>::max();
        const auto offInBlock = earliestOff != nullptr && offTime < blockEnd;
        const auto onInBlock = earliestOn != nullptr && onTime < blockEnd;
        const auto decisionDue = decider >= 0;
        const auto decisionTime = decisionDue ? partStates[(size_t) decider].nextDecisionSample : std::numeric_limits<int64_t>::max();

        if (! offInBlock && ! onInBlock && ! decisionDue)
            break;

        if (offInBlock && ! (onInBlock && onTime < offTime) && ! (decisionDue && decisionTime < offTime))
        {
            processNoteOff (midi, blockStart, numSamples);
            continue;
        }

        if (onInBlock)
        {
            int64_t slack = 0;

            if (decisionDue && liveTemplate.parts[(size_t) decider].pauseTargetPart == earliestOn->part)
                slack = (int64_t) (sampleRate * 0.005);

            if (! (decisionDue && onTime + slack > decisionTime))
            {
                processNoteOn (midi, blockStart, numSamples);
                continue;
            }
        }

        if (! decisionDue)
            break;

        decide (decider, blockStart, blockEnd);
    }

    evaluateAutomation (blockStart);
    updateKeyScaleSchedule (blockStart);
    renderPosition = blockEnd;
}

int GenerativeEngine::chooseDecidingPart (int64_t blockEnd) const noexcept
{
    const auto count = (int) std::min (partStates.size(), liveTemplate.parts.size());
    int best = -1;
    int64_t bestTime = 0;

    for (int i = 0; i < count; ++i)
    {
        if (isSyncedFollower (i))
            continue;

        const auto t = partStates[(size_t) i].nextDecisionSample;

        if (t >= decisionLimit (i, blockEnd))
            continue;

        if (best < 0 || t < bestTime)
        {
            best = i;
            bestTime = t;
        }
        else if (t == bestTime)
        {
            const auto rank = rankOf (i);
            const auto bestRank = rankOf (best);

            if (rank > bestRank
                || (rank == bestRank && partStates[(size_t) best].runStarting && ! partStates[(size_t) i].runStarting))
                best = i;
        }
    }

    return best;
}

void GenerativeEngine::processNoteOff (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept
{
    const auto off = pendingNoteOffs.takeEarliest();

    if (! off.silent)
        writeMessage (midi, 0x80, off.channel, off.note, 0, (int) juce::jlimit ((int64_t) 0, (int64_t) numSamples - 1, off.offSample - blockStart));
}

void GenerativeEngine::processNoteOn (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept
{
    const auto on = pendingNoteOns.takeEarliest();

    // Without room for its note-off the note is dropped whole rather than left hanging.
    if (pendingNoteOffs.full())
        return;

    const auto p = on.part;
    const auto validPart = isValidPart (p);
    bool sounds;

    if (on.checkMute)
    {
        if (p >= 0 && p < numFlags)
            sounds = partSoloed[p].load (std::memory_order_relaxed)
                  || (! partMuted[p].load (std::memory_order_relaxed) && ! anySoloed());
        else
            sounds = ! anySoloed();
    }
    else
    {
        sounds = ! on.silent;
    }

    if (sounds && validPart)
    {
        const auto slack = (int64_t) (sampleRate * 0.005);

        for (int j = 0; j < (int) liveTemplate.parts.size() && sounds; ++j)
        {
            if (j == p || liveTemplate.parts[(size_t) j].pauseTargetPart != p || ! partWindowHolds (j, on.onSample))
                continue;

            if (watchedNoteSoundingAt (j, on.onSample) >= 0)
            {
                sounds = false;
                break;
            }

            if (j < (int) partStates.size())
                for (const auto& span : partStates[(size_t) j].noteSpans)
                    if (span.first - slack <= on.onSample && on.onSample < span.second)
                    {
                        sounds = false;
                        break;
                    }
        }
    }

    if (sounds && validPart && ! partWindowHolds (p, on.onSample))
        sounds = false;

    const auto& plan = liveTemplate.keyScalePlan;

    if (sounds && plan.keyScaleScheduleEnabled && plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd
        && ! plan.keyScaleChanges.empty())
    {
        const auto attack = validPart ? (double) liveTemplate.parts[(size_t) p].attack : 0.0;
        double cycle = 0.0;
        const auto position = effectiveKeyScaleMeasuresSinceStart (on.onSample + (int64_t) ((attack + 0.05) * sampleRate), cycle);

        if (position >= cycle)
            sounds = false;
    }

    if (sounds)
    {
        int velocity = on.velocity;

        if (velocity < 0)
            velocity = validPart ? drawVelocity (liveTemplate.parts[(size_t) p].velocityMin, liveTemplate.parts[(size_t) p].velocityMax)
                                 : drawVelocity (1, 127);

        writeMessage (midi, 0x90, on.channel, PitchFit::foldIntoMidiRange (on.note), juce::jlimit (1, 127, velocity),
                      (int) juce::jlimit ((int64_t) 0, (int64_t) numSamples - 1, on.onSample - blockStart));
    }

    pendingNoteOffs.push_back ({ on.offSample, PitchFit::foldIntoMidiRange (on.note), on.channel, on.part, ! sounds, on.onSample });
}

void GenerativeEngine::decide (int b, int64_t blockStart, int64_t blockEnd) noexcept
{
    auto& state = partStates[(size_t) b];
    const auto t = state.nextDecisionSample;

    updateKeyScaleSchedule (t);

    if (hasValidWatch (b) && t >= state.lookAheadWindowEnd)
    {
        const auto& part = liveTemplate.parts[(size_t) b];
        state.lookAheadActive = part.lookAheadProbability > drawUnit();
        const auto length = std::max ((int64_t) std::llround ((double) part.lookAheadMeasures * samplesPerMeasure()), (int64_t) 1);
        state.lookAheadWindowEnd = (t / length + 1) * length;

        if (isSyncedFollower (b))
            return;
    }

    switch (liveTemplate.parts[(size_t) b].kind)
    {
        case GenerativePart::Drum:       DrumStepPlayer::step (*this, b); break;
        case GenerativePart::MidiImport: MidiImportReplayer::decide (*this, b); break;
        case GenerativePart::Generative:
        default:                         GenerativeNoteDecider::decide (*this, b, blockStart, blockEnd); break;
    }
}

void GenerativeEngine::evaluateAutomation (int64_t blockStart) noexcept
{
    const auto m = (double) std::max (blockStart, (int64_t) 0) / samplesPerMeasure();
    const auto count = std::min (partStates.size(), liveTemplate.parts.size());

    for (size_t p = 0; p < count; ++p)
    {
        const auto& part = liveTemplate.parts[p];

        for (int target = 0; target < numAutomationTargets; ++target)
        {
            const auto& lane = part.automation[(size_t) target];
            auto& output = partStates[p].automation[target];

            if (lane.mode == AutomationLane::Off || lane.points.empty() || output.held.load (std::memory_order_relaxed))
            {
                output.active.store (false, std::memory_order_relaxed);
                continue;
            }

            double x = m;

            if (lane.mode == AutomationLane::Timeline)
            {
                x = m - (std::max (part.arrangeEnterMeasure, 1) - 1);
            }
            else
            {
                const auto cycleLength = std::max ((double) lane.length, 0.01) * (lane.snap ? 1.0 : 2.0);
                const auto cycle = (int64_t) std::floor (m / cycleLength);

                if (cycle != output.cycle)
                {
                    output.cycle = cycle;
                    output.cycleOn = lane.chance >= 1.0f || (double) lane.chance > drawUnit();
                }

                if (! output.cycleOn)
                {
                    output.active.store (false, std::memory_order_relaxed);
                    continue;
                }
            }

            auto v = juce::jlimit (0.0f, 1.0f, lane.valueAt (x));
            const auto& range = automationTargetRanges[target];

            if ((target == AutomationCutoff || target == AutomationResonance) && v > 0.0f)
                v = std::pow (v, 1.0f / range.skew);

            output.value = range.minimum + v * (range.maximum - range.minimum);
            output.active.store (true, std::memory_order_relaxed);
        }
    }
}

//==============================================================================
int64_t GenerativeEngine::nextWindowOpenSample (int partIndex, int64_t after, int) const noexcept
{
    if (! isValidPart (partIndex))
        return -1;

    return ArrangementWindow::nextOpenSample (liveTemplate.parts[(size_t) partIndex], after, windowMeasureLength());
}

double GenerativeEngine::effectiveKeyScaleMeasuresSinceStart (int64_t sample, double& cycleLength) const noexcept
{
    return KeyScalePlanClock::effectivePosition (liveTemplate.keyScalePlan, sample, samplesPerMeasure(), beatsPerMeasure(),
                                                 cycleLength);
}

void GenerativeEngine::updateKeyScaleSchedule (int64_t sample) noexcept
{
    const auto& plan = liveTemplate.keyScalePlan;

    if (! plan.keyScaleScheduleEnabled || plan.keyScaleChanges.empty())
        return;

    double cycle = 0.0;
    const auto m = effectiveKeyScaleMeasuresSinceStart (sample, cycle);

    if (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd && m >= cycle)
        keyScalePlanEnded = true;

    const auto index = KeyScalePlanClock::changeIndexAtPosition (plan, beatsPerMeasure(), m);

    if (index >= 0 && index != currentKeyScaleIndex)
    {
        const auto change = plan.keyScaleChanges[(size_t) index];
        setKey (change.root, change.mode);
        currentKeyScaleIndex = index;
    }
}

int GenerativeEngine::keyScaleChangeIndexAtMeasure (int measure) const noexcept
{
    const auto& plan = liveTemplate.keyScalePlan;

    if (! plan.keyScaleScheduleEnabled || plan.keyScaleChanges.empty() || measure <= 0)
        return -1;

    double cycle = 0.0;
    const auto x = (int64_t) ((double) (measure - 1) * samplesPerMeasure());
    return KeyScalePlanClock::changeIndexAtPosition (plan, beatsPerMeasure(), effectiveKeyScaleMeasuresSinceStart (x, cycle));
}

//==============================================================================
int GenerativeEngine::chooseNote (int partIndex, int64_t sample, int harmonyReference, int excludedNote) noexcept
{
    return NoteChooser::choose (*this, partIndex, sample, harmonyReference, excludedNote);
}

void GenerativeEngine::setKey (int keyRoot, GenerativeTemplate::Mode mode) noexcept
{
    KeyChanger::apply (*this, keyRoot, mode);
}

ChordBuilder::Notes GenerativeEngine::buildChordNotes (const GenerativePart& part, int root) const noexcept
{
    return ChordBuilder::build (part, root, liveTemplate.key);
}

bool GenerativeEngine::pushChordNoteOns (int partIndex, const GenerativePart& part, int root, int64_t onSample, int64_t length) noexcept
{
    return ChordBuilder::queue (*this, partIndex, part, root, onSample, length);
}

void GenerativeEngine::cascadeLookAheadSync (int leader, int64_t sample, int64_t length, int leaderNote) noexcept
{
    LookAheadLinks::cascade (*this, leader, sample, length, leaderNote);
}

void GenerativeEngine::recordPauseSlot (int partIndex) noexcept
{
    LookAheadLinks::recordPauseSlot (*this, partIndex);
}

int GenerativeEngine::findPauseControllerUpcomingNote (int partIndex, int64_t sample) const noexcept
{
    return LookAheadLinks::findPauseControllerUpcomingNote (*this, partIndex, sample);
}

int GenerativeEngine::watchedNoteSoundingAt (int partIndex, int64_t sample) const noexcept
{
    return LookAheadLinks::watchedNoteSoundingAt (*this, partIndex, sample);
}

int64_t GenerativeEngine::lookaheadHorizonSamples (int partIndex) const noexcept
{
    if (hasValidWatch (partIndex) || isLeader (partIndex))
        return std::max ((int64_t) (4.0 * samplesPerMeasure()), (int64_t) 1);

    return 0;
}

//==============================================================================
void GenerativeEngine::rescaleSampleRate (double newSampleRate) noexcept
{
    const auto oldRate = sampleRate;

    if (oldRate <= 0.0 || newSampleRate <= 0.0 || oldRate == newSampleRate)
    {
        sampleRate = newSampleRate;
        return;
    }

    const auto ratio = newSampleRate / oldRate;
    const auto scale = [ratio] (int64_t value) { return (int64_t) std::llround ((double) value * ratio); };

    const auto oldMeasure = integerMeasureLength();
    const auto oldBeat = integerBeatLength();
    sampleRate = newSampleRate;
    const auto newMeasure = integerMeasureLength();
    const auto newBeat = integerBeatLength();
    sampleRate = oldRate;

    // Times on the measure or beat grid stay on the grid at the new rate, so that parts waiting
    // for a downbeat still meet it.
    const auto onGrid = [&] (int64_t value)
    {
        if (value % oldMeasure == 0)
            return (value / oldMeasure) * newMeasure;

        if (value % oldBeat == 0)
            return (value / oldBeat) * newBeat;

        return scale (value);
    };

    renderPosition = scale (renderPosition);
    lastBlockStart = scale (lastBlockStart);

    for (auto& on : pendingNoteOns)
    {
        on.onSample = scale (on.onSample);
        on.offSample = scale (on.offSample);
    }

    for (auto& off : pendingNoteOffs)
    {
        off.offSample = scale (off.offSample);
        off.onSample = scale (off.onSample);
    }

    for (auto& state : partStates)
    {
        state.nextDecisionSample = onGrid (state.nextDecisionSample);
        state.lookAheadWindowEnd = onGrid (state.lookAheadWindowEnd);
        state.midiPassStart = onGrid (state.midiPassStart);
        state.midiWindowAnchor = onGrid (state.midiWindowAnchor);

        for (auto& span : state.noteSpans)
            span = { scale (span.first), scale (span.second) };
    }

    sampleRate = newSampleRate;
}

//==============================================================================
double GenerativeEngine::beatsPerMeasure() const noexcept
{
    const auto denominator = liveTemplate.meterDenominator > 0 ? liveTemplate.meterDenominator : 4;
    return juce::jlimit (0.0, 1024.0, (4.0 / denominator) * liveTemplate.meterNumerator);
}

double GenerativeEngine::samplesPerMeasure() const noexcept
{
    return std::max (beatsPerMeasure() * samplesPerBeat(), 1.0);
}

double GenerativeEngine::samplesPerBeat() const noexcept
{
    return 60.0 / safeTempo (liveTemplate.tempoBpm) * sampleRate;
}

int64_t GenerativeEngine::integerMeasureLength() const noexcept
{
    return std::max ((int64_t) std::llround (samplesPerMeasure()), (int64_t) 1);
}

int64_t GenerativeEngine::integerBeatLength() const noexcept
{
    return std::max ((int64_t) std::llround (samplesPerBeat()), (int64_t) 1);
}

int64_t GenerativeEngine::windowMeasureLength() const noexcept
{
    return std::max ((int64_t) samplesPerMeasure(), (int64_t) 1);
}

double GenerativeEngine::partBeatsToSamples (const GenerativePart& part, double beats) const noexcept
{
    const auto tempo = std::max ((double) part.tempoMultiplier * safeTempo (liveTemplate.tempoBpm), 0.01);
    return beats * 60.0 / tempo * sampleRate;
}

bool GenerativeEngine::isValidPart (int partIndex) const noexcept
{
    return partIndex >= 0 && partIndex < (int) liveTemplate.parts.size();
}

bool GenerativeEngine::isHarmonicPart (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return true;

    return liveTemplate.parts[(size_t) partIndex].kind != GenerativePart::Drum || liveTemplate.drumsInformHarmony;
}

bool GenerativeEngine::hasValidWatch (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return false;

    const auto& part = liveTemplate.parts[(size_t) partIndex];
    const auto watched = part.lookAheadWatchPart;
    return part.lookAheadEnabled && watched != partIndex && isValidPart (watched) && isHarmonicPart (watched);
}

bool GenerativeEngine::isLeader (int partIndex) const noexcept
{
    for (int i = 0; i < (int) liveTemplate.parts.size(); ++i)
        if (i != partIndex && liveTemplate.parts[(size_t) i].lookAheadWatchPart == partIndex && hasValidWatch (i))
            return true;

    return false;
}

bool GenerativeEngine::holdsPauseTarget (int partIndex) const noexcept
{
    if (! isValidPart (partIndex))
        return false;

    const auto target = liveTemplate.parts[(size_t) partIndex].pauseTargetPart;
    return target != partIndex && isValidPart (target);
}

bool GenerativeEngine::isSyncedFollower (int partIndex) const noexcept
{
    return followsInSync (partIndex) && (size_t) partIndex < partStates.size()
        && partStates[(size_t) partIndex].lookAheadActive;
}

bool GenerativeEngine::followsInSync (int partIndex) const noexcept
{
    return hasValidWatch (partIndex) && liveTemplate.parts[(size_t) partIndex].lookAheadSyncEnabled
        && leaderCanStartCascade (partIndex);
}

bool GenerativeEngine::leaderCanStartCascade (int follower) const noexcept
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

    auto current = leader;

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

bool GenerativeEngine::partAlwaysPlays (int partIndex) const noexcept
{
    return ! isValidPart (partIndex) || ArrangementWindow::alwaysPlays (liveTemplate.parts[(size_t) partIndex]);
}

bool GenerativeEngine::partWindowHolds (int partIndex, int64_t sample) const noexcept
{
    return ! isValidPart (partIndex)
        || ArrangementWindow::holdsSample (liveTemplate.parts[(size_t) partIndex], sample, windowMeasureLength());
}

int GenerativeEngine::rankOf (int partIndex) const noexcept
{
    return (isLeader (partIndex) || holdsPauseTarget (partIndex)) ? 1 : 0;
}

int64_t GenerativeEngine::decisionLimit (int partIndex, int64_t blockEnd) const noexcept
{
    auto limit = blockEnd + lookaheadHorizonSamples (partIndex);

    if (holdsPauseTarget (partIndex))
        limit += (int64_t) (sampleRate * 0.005);

    return limit;
}

bool GenerativeEngine::anySoloed() const noexcept
{
    for (const auto& flag : partSoloed)
        if (flag.load (std::memory_order_relaxed))
            return true;

    return false;
}

bool GenerativeEngine::chordSilentFor (int partIndex) const noexcept
{
    if (partIndex >= 0 && partIndex < numFlags)
    {
        if (partSoloed[partIndex].load (std::memory_order_relaxed))
            return false;

        if (partMuted[partIndex].load (std::memory_order_relaxed))
            return true;
    }

    return anySoloed();
}

int GenerativeEngine::drawVelocity (int low, int high) noexcept
{
    const auto a = juce::jlimit (1, 127, low);
    const auto b = juce::jlimit (1, 127, high);
    const auto lo = std::min (a, b);
    const auto hi = std::max (a, b);
    return lo + drawBelow (hi - lo + 1);
}

float GenerativeEngine::articulationFactor (const GenerativePart& part) const noexcept
{
    if (part.articulation < 0.0f)
        return 0.3f;

    return std::min (part.articulation, 1.0f) * 0.68f + 0.3f;
}

void GenerativeEngine::queueNoteOn (const PendingNoteOn& noteOn) noexcept
{
    auto queued = noteOn;
    queued.note = PitchFit::foldIntoMidiRange (queued.note);
    pendingNoteOns.push_back (queued); // dropped when the queue is full
}

//==============================================================================
void GenerativeEngine::clearFlags() noexcept
{
    for (int i = 0; i < numFlags; ++i)
    {
        partMuted[i].store (false, std::memory_order_relaxed);
        partSoloed[i].store (false, std::memory_order_relaxed);
        partReverbFreeze[i].store (false, std::memory_order_relaxed);
    }
}

void GenerativeEngine::reserveRenderStorage()
{
    partStates.reserve ((size_t) maxParts);
}

void GenerativeEngine::prepareStateStorage (PartState& state)
{
    state.noteSpans.reserve (reservedSpans);
    state.runUsedNotes.ensureStorageAllocated (reservedRunNotes);
}

int64_t GenerativeEngine::roundUpToMultiple (int64_t x, int64_t length) noexcept
{
    length = std::max (length, (int64_t) 1);
    const auto y = x + length - 1;
    auto remainder = y % length;

    if (remainder < 0)
        remainder += length;

    return y - remainder;
}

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

    permute (partStates);
    permute (midiImports);

    for (auto* flags : { partMuted, partSoloed, partReverbFreeze })
    {
        bool old[numFlags] {};

        for (size_t k = 0; k < order.size() && k < (size_t) numFlags; ++k)
            old[k] = flags[k].load();

        for (size_t k = 0; k < order.size() && k < (size_t) numFlags; ++k)
            flags[k].store (old[(size_t) order[k]]);
    }
}
