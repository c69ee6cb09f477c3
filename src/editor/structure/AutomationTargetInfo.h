#pragma once

#include "model/AutomationLane.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    What the automation editors say about each target: its name, the knob parameter it drives,
    the unit its levels are typed in, and the conversions between a lane's level (the parameter's
    normalised value, 0..1) and the parameter's own units.

    The ranges and skews are the model's (automationTargetRanges), so a level written here plays
    back as the same knob position. A target outside the four reads as a plain 0..1 range without
    skew and without a parameter.
*/
struct AutomationTargetInfo
{
    const char* name;
    /** The knob's parameter ID; empty for a target outside the four. */
    juce::String parameterId;
    /** The unit shown above the typed levels of the lane editor. */
    const char* unit;
    AutomationTargetRange range;

    static const AutomationTargetInfo& of (AutomationTarget target);

    /** A lane level (clamped to 0..1) in the parameter's units. */
    float toUnits (float laneValue) const noexcept;
    /** A value in the parameter's units as a lane level, clamped to 0..1. */
    float toLaneValue (float units) const noexcept;

    /** The knob's present position as a lane level: its parameter's value in units, converted;
        0.5 when the processor has no such parameter. */
    float presentLevel (juce::AudioProcessorValueTreeState& parameters) const;

    /** A level as the lane editor shows it, without unit: 1.50k and 440 for Cutoff, -inf and
        -6.0 for Volume, two decimals for Resonance and Pan. */
    static juce::String formatLevel (AutomationTarget target, float laneValue);
    /** A typed level read back (blanks and case ignored): "-inf..." is the bottom of Volume, a
        Cutoff ending in "k" counts thousands, anything without a leading number reads as 0 units. */
    static float parseLevel (AutomationTarget target, const juce::String& text);
    /** A level in words for the turn-off question: "440 Hz", "0.7", "-44.0 dB", "-inf dB",
        "centre", "35% left". */
    static juce::String describeLevel (AutomationTarget target, float laneValue);
};
