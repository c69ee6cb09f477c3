/*
 * Translates automation levels between a lane's 0..1 scale, the parameter's units and the texts
 * the editors show. A target is looked up in one fixed table through of, and the conversions then
 * work on the entry's range. The text functions add the wording for each target, and parseLevel
 * turns typed text back into a lane level.
 */
#include "editor/structure/AutomationTargetInfo.h"

#include "processor/AutomationRecording.h"

#include <cmath>

namespace
{
// One shared static entry, so that of can hand out a reference here as it does for the table.
const AutomationTargetInfo& outsideTarget()
{
    static const AutomationTargetInfo info { "", {}, "", { 0.0f, 1.0f, 1.0f } };
    return info;
}
} // namespace

// The table rows are picked by the target's number, so their order must match the enum's.
const AutomationTargetInfo& AutomationTargetInfo::of (AutomationTarget target)
{
    static const AutomationTargetInfo table[numAutomationTargets] {
        { "Cutoff", AutomationRecording::knobParameterId (AutomationCutoff), "Hz", automationTargetRanges[AutomationCutoff] },
        { "Resonance", AutomationRecording::knobParameterId (AutomationResonance), "Q", automationTargetRanges[AutomationResonance] },
        { "Volume", AutomationRecording::knobParameterId (AutomationVolume), "dB", automationTargetRanges[AutomationVolume] },
        { "Pan", AutomationRecording::knobParameterId (AutomationPan), "-1 left to 1 right", automationTargetRanges[AutomationPan] },
    };

    if (target < 0 || target >= numAutomationTargets)
        return outsideTarget();

    return table[target];
}

float AutomationTargetInfo::toUnits (float laneValue) const noexcept
{
    return range.denormalise (laneValue);
}

float AutomationTargetInfo::toLaneValue (float units) const noexcept
{
    return range.normalise (units);
}

float AutomationTargetInfo::presentLevel (juce::AudioProcessorValueTreeState& parameters) const
{
    auto* parameter = parameterId.isEmpty() ? nullptr : parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return 0.5f;

    // The parameter's own 0..1 value goes through units first, so the result follows the lane's
    // range even where the parameter's differs.
    return toLaneValue (parameter->convertFrom0to1 (parameter->getValue()));
}

juce::String AutomationTargetInfo::formatLevel (AutomationTarget target, float laneValue)
{
    const float units = of (target).toUnits (laneValue);

    switch (target)
    {
        case AutomationCutoff:
            // 1500 Hz gives "1.50k" and 440 Hz gives "440".
            return units >= 1000.0f ? juce::String (units / 1000.0f, 2) + "k" : juce::String (juce::roundToInt (units));
        case AutomationVolume:
            return units <= -99.9f ? juce::String ("-inf") : juce::String (units, 1);
        default:
            return juce::String (units, 2);
    }
}

float AutomationTargetInfo::parseLevel (AutomationTarget target, const juce::String& text)
{
    const auto typed = text.trim().toLowerCase();

    if (target == AutomationVolume && typed.startsWith ("-inf"))
        return 0.0f;

    // Reads the leading number and ignores what follows, so "1.5k" gives 1.5 here and 1500 below
    // for Cutoff.
    float units = typed.getFloatValue();

    if (target == AutomationCutoff && typed.endsWith ("k"))
        units *= 1000.0f;

    return of (target).toLaneValue (units);
}

juce::String AutomationTargetInfo::describeLevel (AutomationTarget target, float laneValue)
{
    const float units = of (target).toUnits (laneValue);

    switch (target)
    {
        case AutomationCutoff:
            return juce::String (juce::roundToInt (units)) + " Hz";
        case AutomationResonance:
            return juce::String (units, 1);
        case AutomationVolume:
            return units <= -99.5f ? juce::String ("-inf dB") : juce::String (units, 1) + " dB";
        case AutomationPan:
            // A pan of -0.35 reads "35% left"; anything nearer the middle than 0.01 reads
            // "centre".
            if (std::abs (units) < 0.01f)
                return "centre";
            return juce::String (juce::roundToInt (std::abs (units) * 100.0f)) + "% " + (units < 0.0f ? "left" : "right");
        default:
            return juce::String (units, 2);
    }
}
