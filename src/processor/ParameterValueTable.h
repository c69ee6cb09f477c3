#pragma once

#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/**
    The live value of every parameter, looked up by ID once when the processor is built.

    The parameter tree keeps each value in an atomic float that lives as long as the tree, but
    finding it by ID walks an ordered map of strings. The engine update reads about a hundred values
    every audio block, so it reads them through this table instead: one pointer each, no lookup, no
    lock and no allocation. The part settings' values are found from the part-settings table, one
    per row; the others have a member each. Built after the tree and destroyed before it.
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

    std::vector<Value> findPartSettings() const
    {
        std::vector<Value> values;
        PartSettingsTable::visitRows ([&] (const auto& setting)
        {
            values.push_back (setting.parameterId != nullptr ? find (setting.parameterId) : Value (nullptr));
        });
        return values;
    }

    const std::vector<Value> partSettings = findPartSettings();

public:
    /** The value of the parameter of the part setting at this index of the table's rows (0 for a
        row without a parameter); the write-back counts the rows as it visits them. */
    const Value& partSetting (size_t rowIndex) const noexcept { return partSettings[rowIndex]; }

    // The parameters that show no part setting.
    const Value masterGain = find (ParamIDs::masterGain);
    const Value generativeFilterCutoffAutomationChance = find (ParamIDs::generativeFilterCutoffAutomationChance);
    const Value generativeFilterResonanceAutomationChance = find (ParamIDs::generativeFilterResonanceAutomationChance);
    const Value generativeVolumeAutomationChance = find (ParamIDs::generativeVolumeAutomationChance);
    const Value generativePanAutomationChance = find (ParamIDs::generativePanAutomationChance);
    const Value generativeSelectedPart = find (ParamIDs::generativeSelectedPart);
    const Value generativeKeyRoot = find (ParamIDs::generativeKeyRoot);
    const Value generativeKeyMode = find (ParamIDs::generativeKeyMode);
    const Value generativeTempo = find (ParamIDs::generativeTempo);
    const Value generativeMeter = find (ParamIDs::generativeMeter);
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
