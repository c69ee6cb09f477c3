/*
 * Holds one string per parameter, shared by the two ends that must agree on it:
 * ParameterLayout::create() registers parameters under these IDs, and ParameterValueTable looks up
 * their live values with them. A misspelt constant name fails to compile, but a constant whose
 * text no registered parameter carries still compiles, and its value in the table then reads as 0.
 * A new parameter that shows no part setting therefore needs an entry here, one in create() and a
 * member in the table.
 */
#pragma once

#include <juce_core/juce_core.h>

/**
    The ID strings of the processor's 82 parameters.

    Code that addresses one parameter by name (mapped MIDI controllers, automation recording,
    undo, the saved state, the external-control settings, tests) names it through these
    constants. The parameters of the part settings are made from the rows of PartSettingsTable,
    which carry the same IDs; lists of part settings take them from there, not from here. Each
    constant's name equals its text; parameter IDs are compared by text, and the saved state and
    the settings files store parameters under them, so they must never change.

    The constants have internal linkage: every source file that includes this header holds its
    own copy, built during its static initialisation.
*/
namespace ParamIDs
{
// These four have no generative prefix but are part settings all the same: create() does not list
// them, so their ranges and defaults come from the table's rows.
const juce::String attack { "attack" };
const juce::String decay { "decay" };
const juce::String sustain { "sustain" };
const juce::String release { "release" };
// A level in decibels from -100 to 12, where 0 leaves the level unchanged; code that multiplies
// samples has to convert it to a linear gain first.
const juce::String masterGain { "masterGain" };
const juce::String generativePitchRangeLow { "generativePitchRangeLow" };
const juce::String generativePitchRangeHigh { "generativePitchRangeHigh" };
const juce::String generativeRest { "generativeRest" };
const juce::String generativePhraseLength { "generativePhraseLength" };
const juce::String generativePhraseLengthRange { "generativePhraseLengthRange" };
const juce::String generativeRunProbability { "generativeRunProbability" };
const juce::String generativeRunRoundRobinCount { "generativeRunRoundRobinCount" };
const juce::String generativeArrangeEnter { "generativeArrangeEnter" };
const juce::String generativeArrangeLength { "generativeArrangeLength" };
const juce::String generativeArrangeRest { "generativeArrangeRest" };
const juce::String generativeArticulation { "generativeArticulation" };
const juce::String generativeMicroDelay { "generativeMicroDelay" };
const juce::String generativePartGain { "generativePartGain" };
const juce::String generativePartPan { "generativePartPan" };
const juce::String generativeVelocityMin { "generativeVelocityMin" };
const juce::String generativeVelocityMax { "generativeVelocityMax" };
// The cutoff and resonance values are part settings made from rows, while the automation chances
// that follow them are made in create() itself, so a change to one group is made in a different
// place from the other.
const juce::String generativeFilterCutoff { "generativeFilterCutoff" };
const juce::String generativeFilterResonance { "generativeFilterResonance" };
// The four automation chances run from 0 to 1, although their display names end in a percent sign:
// a chance of one in four is stored as 0.25, not 25. All four start at 0.
const juce::String generativeFilterCutoffAutomationChance { "generativeFilterCutoffAutomationChance" };
const juce::String generativeFilterResonanceAutomationChance { "generativeFilterResonanceAutomationChance" };
const juce::String generativeVolumeAutomationChance { "generativeVolumeAutomationChance" };
const juce::String generativePanAutomationChance { "generativePanAutomationChance" };
const juce::String generativeRunNoteLength { "generativeRunNoteLength" };
const juce::String generativeRandomizeRunNoteLength { "generativeRandomizeRunNoteLength" };
const juce::String generativeMidiPlayPercent { "generativeMidiPlayPercent" };
const juce::String generativeMidiArticulation { "generativeMidiArticulation" };
const juce::String generativeMidiNoteLengthQuantize { "generativeMidiNoteLengthQuantize" };
const juce::String generativeMidiSnapTriplets { "generativeMidiSnapTriplets" };
const juce::String generativeMidiSnapToScale { "generativeMidiSnapToScale" };
const juce::String generativeMidiMelodyOnly { "generativeMidiMelodyOnly" };
const juce::String generativeMidiOctaveShift { "generativeMidiOctaveShift" };
const juce::String generativeMidiVelocityMin { "generativeMidiVelocityMin" };
const juce::String generativeMidiVelocityMax { "generativeMidiVelocityMax" };
// Counts parts from 1 to 15, so code that indexes an array of parts from 0 has to subtract 1.
const juce::String generativeSelectedPart { "generativeSelectedPart" };
// Root and mode are choice parameters, so their live values are positions in the name lists given
// to create(), read as whole numbers in a float.
const juce::String generativeKeyRoot { "generativeKeyRoot" };
const juce::String generativeKeyMode { "generativeKeyMode" };
const juce::String generativeTempo { "generativeTempo" };
// The value is a position in the list of meters, not a number of beats: 4/4 reads as 2 and 7/8 as
// 5.
const juce::String generativeMeter { "generativeMeter" };
const juce::String generativeClockDiv { "generativeClockDiv" };
const juce::String generativeChordMode { "generativeChordMode" };
const juce::String generativeChordArpProbability { "generativeChordArpProbability" };
const juce::String generativeChordType { "generativeChordType" };
const juce::String generativeArpStyle { "generativeArpStyle" };
const juce::String generativeVoicing { "generativeVoicing" };
const juce::String generativeChordRate { "generativeChordRate" };
const juce::String generativeLookAheadWatchPart { "generativeLookAheadWatchPart" };
const juce::String generativePauseTargetPart { "generativePauseTargetPart" };
const juce::String generativeLookAheadSync { "generativeLookAheadSync" };
const juce::String generativeLookAheadMode { "generativeLookAheadMode" };
const juce::String generativeLookAheadMeasures { "generativeLookAheadMeasures" };
const juce::String generativeLookAheadProbability { "generativeLookAheadProbability" };
// Made from a part-settings row like the group above it, although it too lacks the prefix; the
// names alone do not tell the two kinds of parameter apart.
const juce::String glideTimeMs { "glideTimeMs" };
// The metronome's switch and volume are separate parameters, so turning the click off keeps its
// level. The output stages read both in the audio block, and the count goes on while the switch is
// off.
const juce::String metronomeEnabled { "metronomeEnabled" };
const juce::String syncToHostTransport { "syncToHostTransport" };
const juce::String metronomeGain { "metronomeGain" };
// From here to the end come the effects, all made in create(). Each effect has its own on switch
// beside its mix, so switching it off leaves the mix setting as it was.
const juce::String generativeChorusEnabled { "generativeChorusEnabled" };
const juce::String generativeChorusType { "generativeChorusType" };
const juce::String generativeChorusRate { "generativeChorusRate" };
const juce::String generativeChorusDepth { "generativeChorusDepth" };
const juce::String generativeChorusMix { "generativeChorusMix" };
const juce::String generativeChorusSyncEnabled { "generativeChorusSyncEnabled" };
// Shares its list of divisions with the delay's sync division, so the same index names the same
// division in both.
const juce::String generativeChorusSyncDivision { "generativeChorusSyncDivision" };
const juce::String generativeDelayEnabled { "generativeDelayEnabled" };
const juce::String generativeDelayType { "generativeDelayType" };
const juce::String generativeDelayTime { "generativeDelayTime" };
const juce::String generativeDelayFeedback { "generativeDelayFeedback" };
const juce::String generativeDelayMix { "generativeDelayMix" };
const juce::String generativeDelaySyncEnabled { "generativeDelaySyncEnabled" };
const juce::String generativeDelaySyncDivision { "generativeDelaySyncDivision" };
const juce::String generativeReverbEnabled { "generativeReverbEnabled" };
const juce::String generativeReverbType { "generativeReverbType" };
const juce::String generativeReverbRoomSize { "generativeReverbRoomSize" };
const juce::String generativeReverbDamping { "generativeReverbDamping" };
const juce::String generativeReverbMix { "generativeReverbMix" };
// The last three are switches that start off and read as 0 or 1, unlike the reverb's type, which
// reads as a choice index.
const juce::String generativeReverbDiffuseSharp { "generativeReverbDiffuseSharp" };
const juce::String generativeReverbBeforeDelay { "generativeReverbBeforeDelay" };
const juce::String generativeReverbFreeze { "generativeReverbFreeze" };
} // namespace ParamIDs
