#include "processor/AutomationRecording.h"

#include "engine/GenerativeEngine.h"
#include "processor/LiveTemplateSettings.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/ProcessorTransport.h"

#include "processor/ParamIDs.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The knob each automation target records and the knob that shows its lane's chance. */
struct TargetParameters
{
    const juce::String& knob;
    const juce::String& chance;
};

const TargetParameters& parametersOf (int target)
{
    static const TargetParameters table[numAutomationTargets] {
        { ParamIDs::generativeFilterCutoff, ParamIDs::generativeFilterCutoffAutomationChance },
        { ParamIDs::generativeFilterResonance, ParamIDs::generativeFilterResonanceAutomationChance },
        { ParamIDs::generativePartGain, ParamIDs::generativeVolumeAutomationChance },
        { ParamIDs::generativePartPan, ParamIDs::generativePanAutomationChance },
    };
    return table[target];
}

int targetOfParameter (const juce::String& id) noexcept
{
    for (int target = 0; target < numAutomationTargets; ++target)
        if (id == parametersOf (target).knob)
            return target;

    return -1;
}

bool lanePlays (const AutomationLane& lane) noexcept
{
    return lane.mode != AutomationLane::Off && ! lane.points.empty();
}

constexpr float firstThinningTolerance = 0.004f;
constexpr std::size_t maxRecordedPoints = 64;

/** A recorded curve cut down to at most 64 points: the tolerance grows until few enough points
    remain, or until it passes a whole lane's range, whose result is taken as it is. */
std::vector<AutomationPoint> thinRecordedPoints (const std::vector<AutomationPoint>& points)
{
    if (points.size() <= 2)
        return points;

    for (float tolerance = firstThinningTolerance;; tolerance *= 1.5f)
    {
        std::vector<bool> keep (points.size(), false);
        keep.front() = true;
        keep.back() = true;
        simplifyPoints (points, 0, points.size() - 1, keep, tolerance);

        std::vector<AutomationPoint> kept;

        for (std::size_t i = 0; i < points.size(); ++i)
            if (keep[i])
                kept.push_back (points[i]);

        if (kept.size() <= maxRecordedPoints || tolerance > 1.0f)
            return kept;
    }
}
} // namespace

//==============================================================================
const juce::String& AutomationRecording::knobParameterId (AutomationTarget target)
{
    static const juce::String none;
    return target >= 0 && target < numAutomationTargets ? parametersOf (target).knob : none;
}

AutomationRecording::AutomationRecording (ProcessingSuspender& processingSuspender, juce::AudioProcessorValueTreeState& parameterTree, const juce::CriticalSection& lock,
                                          PartOrderFollowers& partOrder, GenerativeEngine& engine, PartParameterMirror& mirror,
                                          const ProcessorTransport& processorTransport, const LiveTemplateSettings& live)
    : suspender (processingSuspender), parameters (parameterTree), blockLock (lock), generativeEngine (engine), parameterMirror (mirror),
      transport (processorTransport), liveTemplate (live)
{
    partOrder.add ([this] (const std::vector<int>& newIndexOf) { followPartOrder (newIndexOf); });
}

AutomationRecording::~AutomationRecording()
{
    automationDrainTimer.stopTimer();
}

void AutomationRecording::startListening()
{
    for (int target = 0; target < numAutomationTargets; ++target)
        parameters.addParameterListener (parametersOf (target).knob, &automationListener);
}

void AutomationRecording::stopListening()
{
    for (int target = 0; target < numAutomationTargets; ++target)
        parameters.removeParameterListener (parametersOf (target).knob, &automationListener);
}

//==============================================================================
void AutomationRecording::applyAutomationLane (int partIndex, AutomationTarget target, AutomationLane lane)
{
    if (target < 0 || target >= numAutomationTargets)
        return;

    lane.normalise();

    if (std::isnan (lane.chance))
        lane.chance = 0.0f;

    auto& parts = generativeEngine.getLiveTemplate().parts;
    const bool partExists = partIndex >= 0 && partIndex < (int) parts.size();

    // A lane that would never play is a lane nobody can hear being switched on; only a lane that
    // already plays may be silenced on purpose by storing a chance of 0 over it.
    if (lanePlays (lane) && lane.chance <= 0.0f)
        if (! (partExists && lanePlays (parts[(size_t) partIndex].automation[(size_t) target])))
            lane.chance = 1.0f;

    if (partExists)
    {
        parts[(size_t) partIndex].automation[(size_t) target] = lane;

        if (partIndex < (int) generativeEngine.getNumPartStates())
            generativeEngine.getPartState ((size_t) partIndex).automation[target].resetOutput();
    }

    if (partIndex == parameterMirror.getSelectedPartIndex())
    {
        // The chance knob follows the model here; it is no user move to be written back or recorded.
        parameterMirror.writeParameterFromModel (parametersOf (target).chance, lanePlays (lane) ? lane.chance : 0.0f);
    }
}

void AutomationRecording::setAutomationLane (int partIndex, AutomationTarget target, AutomationLane lane)
{
    const ScopedProcessingSuspend suspend (suspender);
    applyAutomationLane (partIndex, target, std::move (lane));
}

void AutomationRecording::clearAutomationLane (AutomationTarget target)
{
    if (target < 0 || target >= numAutomationTargets)
        return;

    // Every block writes the selected part's chance knob into this lane, so it is read with the
    // blocks held off too.
    const ScopedProcessingSuspend suspend (suspender);
    const int selected = parameterMirror.getSelectedPartIndex();
    const auto& parts = generativeEngine.getLiveTemplate().parts;

    AutomationLane lane;

    if (selected < (int) parts.size())
        lane = parts[(size_t) selected].automation[(size_t) target];

    lane.mode = AutomationLane::Off;
    applyAutomationLane (selected, target, std::move (lane));
}

//==============================================================================
double AutomationRecording::automationMeasuresPerSecond() const noexcept
{
    const auto& templ = generativeEngine.getLiveTemplate();
    const int denominator = templ.meterDenominator < 2 ? 1 : templ.meterDenominator;
    const double quarterNotesPerMeasure = 4.0 / denominator * templ.meterNumerator;
    return std::max (templ.tempoBpm, 1.0) / 60.0 / std::max (quarterNotesPerMeasure, 0.01);
}

double AutomationRecording::automationTransportMeasures() const noexcept
{
    const double rate = generativeEngine.getSampleRate();

    if (! (rate > 0.0))
        return 0.0;

    return (double) generativeEngine.getPublishedRenderPosition() / rate * automationMeasuresPerSecond();
}

double AutomationRecording::automationRecordingNow (bool isPlaying, double transportMeasures, double clockMs,
                                                    double measuresPerSecond) const noexcept
{
    // With the transport stopped the recording runs on the wall clock at the template's tempo.
    if (isPlaying)
        return transportMeasures;

    return (clockMs - automationRecordStartMs) / 1000.0 * measuresPerSecond + automationRecordStartMeasure;
}

double AutomationRecording::automationRecordingNowBetweenBlocks (bool isPlaying, double clockMs) const
{
    // The audio block advances the position and writes tempo and meter under this lock.
    const juce::ScopedLock sl (blockLock);
    return automationRecordingNow (isPlaying, automationTransportMeasures(), clockMs, automationMeasuresPerSecond());
}

void AutomationRecording::recordAutomationMove (int target, float value)
{
    const bool isPlaying = transport.isPlaying();
    const double clockMs = clock.now();

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        const double now = automationRecordingNowBetweenBlocks (isPlaying, clockMs);

        // Posted moves are older than this one; taking them first keeps the list in time order.
        drainPostedAutomationMoves();
        automationSamples[(size_t) target].push_back ({ now - automationRecordStartMeasure, value });
        return;
    }

    // Any other thread may be the audio thread: it only fills a preallocated slot. A move that
    // finds the FIFO full is lost, which the drain timer makes unlikely.
    const PostedAutomationMove move { automationRecordGeneration.load(), target, value, isPlaying,
                                      automationTransportMeasures(), clockMs, automationMeasuresPerSecond() };
    const auto scope = automationFifo.write (1);

    if (scope.blockSize1 > 0)
        automationFifoMoves[(size_t) scope.startIndex1] = move;
    else if (scope.blockSize2 > 0)
        automationFifoMoves[(size_t) scope.startIndex2] = move;
}

void AutomationRecording::drainPostedAutomationMoves()
{
    const int generation = automationRecordGeneration.load();
    const auto scope = automationFifo.read (automationFifo.getNumReady());

    auto take = [&] (int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& move = automationFifoMoves[(size_t) i];

            if (move.generation != generation || move.target < 0 || move.target >= numAutomationTargets)
                continue;

            const double now = automationRecordingNow (move.playing, move.transportMeasures, move.clockMs, move.measuresPerSecond);
            automationSamples[(size_t) move.target].push_back ({ now - automationRecordStartMeasure, move.value });
        }
    };

    take (scope.startIndex1, scope.blockSize1);
    take (scope.startIndex2, scope.blockSize2);
}

void AutomationRecording::AutomationRecordingListener::parameterChanged (const juce::String& parameterID, float)
{
    auto& p = recording;

    if (p.parameterMirror.isLoadingPartParameters())
        return;

    const int target = targetOfParameter (parameterID);

    if (target < 0)
        return;

    const int selected = p.parameterMirror.getSelectedPartIndex();

    // The knobs show the selected part: once another part is selected they move that part's
    // settings, which must not end up in the lanes of the part being recorded.
    if (recording.automationRecordArmed.load() && selected == recording.automationRecordPart)
        recording.recordAutomationMove (target, p.parameterMirror.parameterValue (parameterID));

    // The user's hand wins over a playing lane until "Resume Automation".
    auto& engine = p.generativeEngine;

    if (selected < engine.getNumPartStates())
    {
        auto& output = engine.getPartState (selected).automation[target];

        if (output.active.load())
            output.held.exchange (true);
    }
}

void AutomationRecording::resumeAutomation (AutomationTarget target)
{
    if (target < 0 || target >= numAutomationTargets)
        return;

    const int selected = parameterMirror.getSelectedPartIndex();
    auto& engine = generativeEngine;

    if (selected < engine.getNumPartStates())
        engine.getPartState (selected).automation[target].held.exchange (false);
}

int AutomationRecording::automationLaneState (AutomationTarget target) const
{
    if (target < 0 || target >= numAutomationTargets)
        return 0;

    const int selected = parameterMirror.getSelectedPartIndex();
    const auto& engine = generativeEngine;
    const auto& parts = engine.getLiveTemplate().parts;

    if (selected >= (int) parts.size() || selected >= engine.getNumPartStates()
        || ! lanePlays (parts[(size_t) selected].automation[(size_t) target]))
        return 0;

    // Both flags belong to the audio thread's part state; a stale read only delays the dot by a tick.
    const auto& output = engine.getPartState (selected).automation[target];

    if (output.held.load())
        return 3;

    return output.active.load() ? 2 : 1;
}

AutomationRecording::PartLane AutomationRecording::readPartLane (int partIndex, AutomationTarget target) const
{
    PartLane result;

    if (target < 0 || target >= numAutomationTargets)
        return result;

    liveTemplate.readLiveTemplate ([&] (const GenerativeTemplate& templ)
    {
        if (partIndex < 0 || partIndex >= (int) templ.parts.size())
            return;

        const auto& part = templ.parts[(size_t) partIndex];
        result.partExists = true;
        result.lane = part.automation[(size_t) target];
        result.enterMeasure = part.arrangeEnterMeasure;
    });

    return result;
}

double AutomationRecording::transportMeasures() const
{
    const juce::ScopedLock sl (blockLock);
    return automationTransportMeasures();
}

void AutomationRecording::followPartOrder (const std::vector<int>& newIndexOf) noexcept
{
    const int part = automationRecordPart.load();
    automationRecordPart = part >= 0 && part < (int) newIndexOf.size() ? newIndexOf[(size_t) part] : -1;
}

//==============================================================================
void AutomationRecording::startAutomationRecording()
{
    automationRecordArmed = false;

    // Moves still posted from an earlier recording carry the old generation and are dropped.
    ++automationRecordGeneration;
    drainPostedAutomationMoves();

    automationRecordPart = parameterMirror.getSelectedPartIndex();
    automationRecordStartMs = clock.now();

    {
        const juce::ScopedLock sl (blockLock);
        automationRecordStartMeasure = automationTransportMeasures();
    }

    for (int target = 0; target < numAutomationTargets; ++target)
    {
        automationSamples[(size_t) target].clear();
        automationRecordStartValues[target] = parameterMirror.parameterValue (parametersOf (target).knob);
    }

    automationRecordArmed = true;

    automationDrainTimer.startTimer (100);
}

void AutomationRecording::stopAutomationRecording()
{
    if (! automationRecordArmed.load())
        return;

    const double now = automationRecordingNowBetweenBlocks (transport.isPlaying(), clock.now());
    automationRecordArmed = false;
    automationDrainTimer.stopTimer();

    const double start = automationRecordStartMeasure;
    const double span = now - start;

    if (span <= 0.0001)
    {
        drainPostedAutomationMoves();
        return;
    }

    // Waits for a running block, so every move it posted is in the FIFO before the drain.
    const ScopedProcessingSuspend suspend (suspender);
    drainPostedAutomationMoves();

    const auto loopLength = std::max ((float) (std::round (span * 4.0) / 4.0), 0.25f);
    const double scale = loopLength / span;
    const int partIndex = automationRecordPart.load();
    const auto& parts = generativeEngine.getLiveTemplate().parts;
    const bool partExists = partIndex >= 0 && partIndex < (int) parts.size();

    for (int target = 0; target < numAutomationTargets; ++target)
    {
        auto& samples = automationSamples[(size_t) target];

        if (samples.empty())
            continue;

        // Moves from the message thread and from posts may interleave slightly out of order.
        std::stable_sort (samples.begin(), samples.end(),
                          [] (const AutomationRecordingSample& a, const AutomationRecordingSample& b) { return a.measures < b.measures; });

        const auto& range = automationTargetRanges[target];
        const auto startLevel = range.normalise (automationRecordStartValues[target]);
        const auto existing = partExists ? parts[(size_t) partIndex].automation[(size_t) target] : AutomationLane();

        AutomationLane lane;
        lane.chance = existing.chance;
        lane.snap = existing.snap;

        if (existing.mode == AutomationLane::Timeline)
        {
            // Timeline points count bars from the part's entry, where bar 1 is the entry measure.
            const int enter = partExists ? parts[(size_t) partIndex].arrangeEnterMeasure : 1;
            const double offset = enter >= 2 ? enter - 1.0 : 0.0;

            lane.mode = AutomationLane::Timeline;
            lane.length = existing.length;
            lane.points.push_back ({ (float) (start - offset + 1.0), startLevel });

            for (const auto& sample : samples)
                lane.points.push_back ({ (float) (start + sample.measures - offset + 1.0), range.normalise (sample.value) });

            if (offset != 0.0)
                lane.points = AutomationLane::startingAtBarOne (lane.points);
        }
        else
        {
            lane.mode = AutomationLane::Loop;
            lane.length = loopLength;
            lane.points.push_back ({ 0.0f, startLevel });

            for (const auto& sample : samples)
                lane.points.push_back ({ (float) (sample.measures * scale), range.normalise (sample.value) });

            lane.points.push_back ({ loopLength, range.normalise (samples.back().value) });
        }

        lane.points = thinRecordedPoints (lane.points);
        applyAutomationLane (partIndex, (AutomationTarget) target, std::move (lane));
    }
}
