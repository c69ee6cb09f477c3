#include "processor/NamedStates.h"

#include "engine/GenerativeEngine.h"
#include "processor/LiveTemplateSettings.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/ProcessorTransport.h"

#include "processor/ParamIDs.h"

#include <algorithm>
#include <cmath>

// Named states are snapshots of a template's key, tempo, plan and per-part mutes, levels and
// settings. Recalling one may glide part levels over a fade; the glides live in stateRamps and the
// 33 ms stateRampTimer advances them on the message thread. Everything here runs on the message
// thread.

namespace
{
// A part faded out by a state glides down to this level before it is muted, and a part a state
// brings back starts from it, so mutes and unmutes never click.
constexpr float silentLevelDb = -60.0f;

// Level differences below this are inaudible: a state applies them at once rather than gliding.
constexpr float smallestGlideDb = 0.05f;

constexpr int rampIntervalMs = 33;

using TemplateState = GenerativeTemplate::TemplateState;

/** The level a part plays at now: the part-gain knob for the selected part (the audio block copies
    the knob into that part), the part's own gain for the others. */
float currentPartVolumeDb (const PartParameterMirror& mirror, const juce::AudioProcessorValueTreeState& parameters,
                           const GenerativeTemplate& t, int partIndex)
{
    if (partIndex == mirror.getSelectedPartIndex())
        if (parameters.getParameter (ParamIDs::generativePartGain) != nullptr)
            return mirror.parameterValue (ParamIDs::generativePartGain);

    return t.parts[(size_t) partIndex].gainDb;
}

const GenerativeTemplate::StateField* findStateField (const juce::String& name)
{
    for (const auto& field : GenerativeTemplate::stateFields())
        if (name == field.name)
            return &field;

    return nullptr;
}

/** The first state whose name equals the given one, case ignored; nullptr when there is none. */
template <typename States>
auto findState (States& states, const juce::String& trimmedName) -> decltype (&states.front())
{
    for (auto& state : states)
        if (state.name.equalsIgnoreCase (trimmedName))
            return &state;

    return nullptr;
}

bool planDecidesKey (const TemplateState& state)
{
    return state.keyScalePlan.keyScaleScheduleEnabled && ! state.keyScalePlan.keyScaleChanges.empty();
}
} // namespace

//==============================================================================
NamedStates::NamedStates (ProcessingSuspender& processingSuspender, const juce::AudioProcessorValueTreeState& parameterTree,
                          const juce::CriticalSection& lock, PartOrderFollowers& partOrder,
                          GenerativeEngine& engine, PartParameterMirror& mirror, ProcessorTransport& processorTransport,
                          LiveTemplateSettings& live)
    : suspender (processingSuspender), parameters (parameterTree), blockLock (lock), generativeEngine (engine), parameterMirror (mirror),
      transport (processorTransport), liveTemplate (live)
{
    partOrder.add ([this] (const std::vector<int>& newIndexOf) { followPartOrder (newIndexOf); });
}

// Guards nest, so this function takes its own suspensions whether or not the caller already holds
// one; processingAlreadySuspended only chooses how key and mode reach their parameters.
juce::String NamedStates::applyTemplateState (const GenerativeTemplate::TemplateState& stateToApply,
                                              double fadeSeconds, bool restartAtStateMeasure,
                                              bool processingAlreadySuspended)
{
    // The state may live inside the template this changes.
    const TemplateState state = stateToApply;
    auto& engine = generativeEngine;
    auto& parts = engine.getLiveTemplate().parts;

    if (! std::isfinite (fadeSeconds))
        fadeSeconds = 0.0;

    currentStateName = state.name;

    {
        const ScopedProcessingSuspend suspend (suspender);
        engine.setKeyScaleChanges (state.keyScalePlan);

        // Notes of the old scale still pending when the key changes are cut short instead of
        // ringing out against the new one. Armed here because the audio thread reads it.
        engine.setStateKeyCutCountdown (16);
    }

    if (! planDecidesKey (state))
    {
        if (processingAlreadySuspended)
        {
            parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, (float) state.key);
            parameterMirror.writeParameter (ParamIDs::generativeKeyMode, (float) state.mode);
        }
        else
        {
            liveTemplate.setKeyAndScaleTogether (state.key, (int) state.mode);
        }
    }

    parameterMirror.writeParameter (ParamIDs::generativeTempo, state.tempoBpm);

    stateRamps.clear();

    const size_t covered = std::min (state.parts.size(), parts.size());

    {
        // The block would otherwise write the part-view knobs back into the selected part between
        // the setters below and the copy of the new values into the knobs, undoing the state.
        const ScopedProcessingSuspend suspend (suspender);
        parameterMirror.updateEngineParameters();

        bool anySet = false;

        for (size_t i = 0; i < covered; ++i)
        {
            for (const auto& [name, value] : state.parts[i].values)
            {
                if (auto* field = findStateField (name))
                {
                    field->set (parts[i], value);
                    anySet = true;
                }
            }
        }

        if (anySet && ! parts.empty())
            parameterMirror.loadSelectedPartIntoParameters();
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    const double fadeMs = 1000.0 * fadeSeconds;

    for (size_t i = 0; i < covered; ++i)
    {
        const int part = (int) i;
        const auto& setting = state.parts[i];
        const bool hasFlags = i < (size_t) GenerativeEngine::numFlags;
        const bool mutedNow = hasFlags && engine.isPartMuted (i);
        float currentDb = currentPartVolumeDb (parameterMirror, parameters, engine.getLiveTemplate(), part);

        if (fadeSeconds <= 0.0 || (mutedNow && setting.muted))
        {
            setPartVolumeDb (part, setting.volumeDb);

            if (hasFlags)
            {
                engine.setPartMuted (i, setting.muted);

                if (setting.muted)
                    engine.setPartSoloed (i, false);
            }

            continue;
        }

        if (setting.muted)
        {
            stateRamps.push_back ({ part, currentDb, std::min (silentLevelDb, currentDb), now, fadeMs, true, setting.volumeDb });
            continue;
        }

        if (mutedNow)
        {
            currentDb = std::min (silentLevelDb, setting.volumeDb);
            setPartVolumeDb (part, currentDb);
            engine.setPartMuted (i, false);
        }

        if (std::abs (setting.volumeDb - currentDb) < smallestGlideDb)
            setPartVolumeDb (part, setting.volumeDb);
        else
            stateRamps.push_back ({ part, currentDb, setting.volumeDb, now, fadeMs, false, setting.volumeDb });
    }

    if (stateRamps.empty())
        stateRampTimer.stopTimer();
    else if (! stateRampTimer.isTimerRunning())
        stateRampTimer.startTimer (rampIntervalMs);

    int measure = state.restartAtMeasure;

    if (measure < 1)
        measure = planDecidesKey (state) ? 1 : 0;

    if (restartAtStateMeasure && measure != 0)
        transport.restartWhilePlaying (measure);

    return {};
}

//==============================================================================
GenerativeTemplate::TemplateState NamedStates::captureLiveState (const juce::String& name) const
{
    const auto& engine = generativeEngine;

    // The audio block writes the selected part, the tempo and the meter while this reads.
    const auto t = liveTemplate.copyLiveTemplate();

    TemplateState state;
    state.name = name;
    state.key = t.key;
    state.mode = t.mode;
    state.tempoBpm = (float) t.tempoBpm;
    state.keyScalePlan = t.keyScalePlan;

    // While the plan runs, its first change sets the key the state starts in.
    if (planDecidesKey (state))
    {
        state.key = t.keyScalePlan.keyScaleChanges.front().root;
        state.mode = t.keyScalePlan.keyScaleChanges.front().mode;
    }

    for (size_t i = 0; i < t.parts.size(); ++i)
    {
        TemplateState::PartSetting setting;
        setting.muted = i < (size_t) GenerativeEngine::numFlags && engine.isPartMuted (i);
        setting.volumeDb = currentPartVolumeDb (parameterMirror, parameters, t, (int) i);

        for (const auto& field : GenerativeTemplate::stateFields())
            setting.values[field.name] = field.get (t.parts[i]);

        state.parts.push_back (std::move (setting));
    }

    return state;
}

bool NamedStates::captureTemplateState (const juce::String& name, juce::String& error)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
    {
        error = "A state needs a name.";
        return false;
    }

    auto& states = generativeEngine.getLiveTemplate().states;
    auto* existing = findState (states, trimmed);

    if (existing == nullptr && (int) states.size() >= GenerativeTemplate::maxStates)
    {
        error = "A template can have " + juce::String (GenerativeTemplate::maxStates) + " states. Delete one first.";
        return false;
    }

    {
        // The selected part's knobs belong in the snapshot; the audio block must not run this at
        // the same time.
        const ScopedProcessingSuspend suspend (suspender);
        parameterMirror.updateEngineParameters();
    }

    const auto stateName = existing != nullptr ? existing->name : trimmed;
    auto captured = captureLiveState (stateName);

    if (existing != nullptr)
    {
        captured.restartAtMeasure = existing->restartAtMeasure;
        *existing = std::move (captured);
    }
    else
    {
        states.push_back (std::move (captured));
    }

    currentStateName = stateName;
    return true;
}

bool NamedStates::deleteTemplateState (const juce::String& name)
{
    auto& states = generativeEngine.getLiveTemplate().states;
    const auto* state = findState (states, name.trim());

    if (state == nullptr)
        return false;

    // The audio block never reads the list of states, so it needs no suspension; a glide of the
    // state keeps running to its end, as it would after any other edit.
    states.erase (states.begin() + (state - states.data()));
    return true;
}

juce::String NamedStates::getCurrentTemplateStateName() const
{
    if (auto* state = findState (generativeEngine.getLiveTemplate().states, currentStateName.trim()))
        return state->name;

    return {};
}

juce::String NamedStates::recallTemplateState (const juce::String& name, double fadeSeconds)
{
    const auto trimmed = name.trim();

    if (auto* state = findState (generativeEngine.getLiveTemplate().states, trimmed))
        return applyTemplateState (*state, fadeSeconds, true, false);

    return "no state named \"" + trimmed + "\" in this template";
}

//==============================================================================
void NamedStates::setPartVolumeDb (int partIndex, float volumeDb)
{
    auto& parts = generativeEngine.getLiveTemplate().parts;

    // A level that is no number would silence the whole mix once it reaches the sampler.
    if (partIndex < 0 || partIndex >= (int) parts.size() || ! std::isfinite (volumeDb))
        return;

    if (partIndex == parameterMirror.getSelectedPartIndex())
    {
        // The audio block copies the knob into the part, so writing the part would not last. A
        // state's level is no move of the user's hand: it must neither take a playing volume lane
        // over nor be recorded into one.
        parameterMirror.writeParameterFromModel (ParamIDs::generativePartGain, volumeDb);
        return;
    }

    // The audio block reads the gain; the callback lock keeps the store between two blocks.
    const juce::ScopedLock sl (blockLock);
    parts[(size_t) partIndex].gainDb = volumeDb;
}

void NamedStates::advanceRamps (double now)
{
    auto& ramps = stateRamps;
    auto& engine = generativeEngine;

    size_t kept = 0;

    for (size_t r = 0; r < ramps.size(); ++r)
    {
        const auto ramp = ramps[r];

        // The part went away while it glided.
        if (ramp.partIndex < 0 || ramp.partIndex >= (int) engine.getLiveTemplate().parts.size())
            continue;

        const double duration = ramp.durationMs >= 1.0 ? ramp.durationMs : 1.0;
        const auto progress = (float) juce::jlimit (0.0, 1.0, (now - ramp.startMs) / duration);

        setPartVolumeDb (ramp.partIndex, ramp.startDb + (ramp.targetDb - ramp.startDb) * progress);

        if (progress < 1.0f)
        {
            ramps[kept++] = ramp;
            continue;
        }

        if (ramp.muteAtEnd)
        {
            if (ramp.partIndex < GenerativeEngine::numFlags)
            {
                engine.setPartMuted (ramp.partIndex, true);
                engine.setPartSoloed (ramp.partIndex, false);
            }

            // Unmuting later starts from the state's own level rather than from silence.
            setPartVolumeDb (ramp.partIndex, ramp.restoreDb);
        }
    }

    ramps.resize (kept);

    if (ramps.empty())
        stateRampTimer.stopTimer();
    else if (! stateRampTimer.isTimerRunning())
        stateRampTimer.startTimer (rampIntervalMs);
}

void NamedStates::stopRamps()
{
    stateRamps.clear();
    stateRampTimer.stopTimer();
}

void NamedStates::forgetRampsAndCurrentState()
{
    stopRamps();
    currentStateName = {};
}

void NamedStates::followPartOrder (const std::vector<int>& newIndexOf)
{
    const int n = (int) newIndexOf.size();

    for (auto& ramp : stateRamps)
        if (ramp.partIndex >= 0 && ramp.partIndex < n)
            ramp.partIndex = newIndexOf[(size_t) ramp.partIndex];

    // A glide whose part was removed has nothing left to move.
    stateRamps.erase (std::remove_if (stateRamps.begin(), stateRamps.end(), [] (const StateRamp& ramp) { return ramp.partIndex < 0; }),
                      stateRamps.end());
}
