#pragma once

#include "processor/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    The live value of every parameter, looked up by ID once when the processor is built.

    The parameter tree keeps each value in an atomic float that lives as long as the tree, but
    finding it by ID walks an ordered map of strings. The engine update reads about a hundred values
    every audio block, so it reads them through this table instead: one pointer each, no lookup, no
    lock and no allocation. Built after the tree and destroyed before it.
*/
class ParameterValueTable
{
public:
    /** One parameter's value in its own units (an int or choice index as a whole number, a switch
        as 0 or 1); 0 for an ID the tree does not hold. */
    class Value
    {
    public:
        explicit Value (std::atomic<float>* source) noexcept : value (source != nullptr ? source : &missing) {}

        float get() const noexcept { return value->load (std::memory_order_relaxed); }

    private:
        std::atomic<float>* value;
        static inline std::atomic<float> missing { 0.0f };
    };

    explicit ParameterValueTable (const juce::AudioProcessorValueTreeState& parameterTree) noexcept : tree (parameterTree) {}

private:
    const juce::AudioProcessorValueTreeState& tree;

    Value find (const juce::String& id) const noexcept { return Value (tree.getRawParameterValue (id)); }

public:
    const Value attack = find (ParamIDs::attack);
    const Value decay = find (ParamIDs::decay);
    const Value sustain = find (ParamIDs::sustain);
    const Value release = find (ParamIDs::release);
    const Value masterGain = find (ParamIDs::masterGain);
    const Value generativePitchRangeLow = find (ParamIDs::generativePitchRangeLow);
    const Value generativePitchRangeHigh = find (ParamIDs::generativePitchRangeHigh);
    const Value generativeRest = find (ParamIDs::generativeRest);
    const Value generativePhraseLength = find (ParamIDs::generativePhraseLength);
    const Value generativePhraseLengthRange = find (ParamIDs::generativePhraseLengthRange);
    const Value generativeRunProbability = find (ParamIDs::generativeRunProbability);
    const Value generativeRunRoundRobinCount = find (ParamIDs::generativeRunRoundRobinCount);
    const Value generativeArrangeEnter = find (ParamIDs::generativeArrangeEnter);
    const Value generativeArrangeLength = find (ParamIDs::generativeArrangeLength);
    const Value generativeArrangeRest = find (ParamIDs::generativeArrangeRest);
    const Value generativeArticulation = find (ParamIDs::generativeArticulation);
    const Value generativeMicroDelay = find (ParamIDs::generativeMicroDelay);
    const Value generativePartGain = find (ParamIDs::generativePartGain);
    const Value generativePartPan = find (ParamIDs::generativePartPan);
    const Value generativeVelocityMin = find (ParamIDs::generativeVelocityMin);
    const Value generativeVelocityMax = find (ParamIDs::generativeVelocityMax);
    const Value generativeFilterCutoff = find (ParamIDs::generativeFilterCutoff);
    const Value generativeFilterResonance = find (ParamIDs::generativeFilterResonance);
    const Value generativeFilterCutoffAutomationChance = find (ParamIDs::generativeFilterCutoffAutomationChance);
    const Value generativeFilterResonanceAutomationChance = find (ParamIDs::generativeFilterResonanceAutomationChance);
    const Value generativeVolumeAutomationChance = find (ParamIDs::generativeVolumeAutomationChance);
    const Value generativePanAutomationChance = find (ParamIDs::generativePanAutomationChance);
    const Value generativeRunNoteLength = find (ParamIDs::generativeRunNoteLength);
    const Value generativeRandomizeRunNoteLength = find (ParamIDs::generativeRandomizeRunNoteLength);
    const Value generativeMidiPlayPercent = find (ParamIDs::generativeMidiPlayPercent);
    const Value generativeMidiArticulation = find (ParamIDs::generativeMidiArticulation);
    const Value generativeMidiNoteLengthQuantize = find (ParamIDs::generativeMidiNoteLengthQuantize);
    const Value generativeMidiSnapTriplets = find (ParamIDs::generativeMidiSnapTriplets);
    const Value generativeMidiSnapToScale = find (ParamIDs::generativeMidiSnapToScale);
    const Value generativeMidiMelodyOnly = find (ParamIDs::generativeMidiMelodyOnly);
    const Value generativeMidiOctaveShift = find (ParamIDs::generativeMidiOctaveShift);
    const Value generativeMidiVelocityMin = find (ParamIDs::generativeMidiVelocityMin);
    const Value generativeMidiVelocityMax = find (ParamIDs::generativeMidiVelocityMax);
    const Value generativeSelectedPart = find (ParamIDs::generativeSelectedPart);
    const Value generativeKeyRoot = find (ParamIDs::generativeKeyRoot);
    const Value generativeKeyMode = find (ParamIDs::generativeKeyMode);
    const Value generativeTempo = find (ParamIDs::generativeTempo);
    const Value generativeMeter = find (ParamIDs::generativeMeter);
    const Value generativeClockDiv = find (ParamIDs::generativeClockDiv);
    const Value generativeChordMode = find (ParamIDs::generativeChordMode);
    const Value generativeChordArpProbability = find (ParamIDs::generativeChordArpProbability);
    const Value generativeChordType = find (ParamIDs::generativeChordType);
    const Value generativeArpStyle = find (ParamIDs::generativeArpStyle);
    const Value generativeVoicing = find (ParamIDs::generativeVoicing);
    const Value generativeChordRate = find (ParamIDs::generativeChordRate);
    const Value generativeLookAheadWatchPart = find (ParamIDs::generativeLookAheadWatchPart);
    const Value generativePauseTargetPart = find (ParamIDs::generativePauseTargetPart);
    const Value generativeLookAheadSync = find (ParamIDs::generativeLookAheadSync);
    const Value generativeLookAheadMode = find (ParamIDs::generativeLookAheadMode);
    const Value generativeLookAheadMeasures = find (ParamIDs::generativeLookAheadMeasures);
    const Value generativeLookAheadProbability = find (ParamIDs::generativeLookAheadProbability);
    const Value glideTimeMs = find (ParamIDs::glideTimeMs);
    const Value metronomeEnabled = find (ParamIDs::metronomeEnabled);
    const Value syncToHostTransport = find (ParamIDs::syncToHostTransport);
    const Value metronomeGain = find (ParamIDs::metronomeGain);
    const Value generativeChorusEnabled = find (ParamIDs::generativeChorusEnabled);
    const Value generativeChorusType = find (ParamIDs::generativeChorusType);
    const Value generativeChorusRate = find (ParamIDs::generativeChorusRate);
    const Value generativeChorusDepth = find (ParamIDs::generativeChorusDepth);
    const Value generativeChorusMix = find (ParamIDs::generativeChorusMix);
    const Value generativeChorusSyncEnabled = find (ParamIDs::generativeChorusSyncEnabled);
    const Value generativeChorusSyncDivision = find (ParamIDs::generativeChorusSyncDivision);
    const Value generativeDelayEnabled = find (ParamIDs::generativeDelayEnabled);
    const Value generativeDelayType = find (ParamIDs::generativeDelayType);
    const Value generativeDelayTime = find (ParamIDs::generativeDelayTime);
    const Value generativeDelayFeedback = find (ParamIDs::generativeDelayFeedback);
    const Value generativeDelayMix = find (ParamIDs::generativeDelayMix);
    const Value generativeDelaySyncEnabled = find (ParamIDs::generativeDelaySyncEnabled);
    const Value generativeDelaySyncDivision = find (ParamIDs::generativeDelaySyncDivision);
    const Value generativeReverbEnabled = find (ParamIDs::generativeReverbEnabled);
    const Value generativeReverbType = find (ParamIDs::generativeReverbType);
    const Value generativeReverbRoomSize = find (ParamIDs::generativeReverbRoomSize);
    const Value generativeReverbDamping = find (ParamIDs::generativeReverbDamping);
    const Value generativeReverbMix = find (ParamIDs::generativeReverbMix);
    const Value generativeReverbDiffuseSharp = find (ParamIDs::generativeReverbDiffuseSharp);
    const Value generativeReverbBeforeDelay = find (ParamIDs::generativeReverbBeforeDelay);
    const Value generativeReverbFreeze = find (ParamIDs::generativeReverbFreeze);

    JUCE_DECLARE_NON_COPYABLE (ParameterValueTable)
};
