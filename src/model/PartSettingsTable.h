#pragma once

#include "model/GenerativePart.h"
#include "model/GenerativeTemplate.h"
#include "model/ModelNames.h"
#include "model/PartJson.h"
#include "model/PartParameterShape.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <iterator>
#include <type_traits>

/**
    One row of the part's scalar settings: where the setting lives in the part, its key in a file,
    the named-state field that may override it, the processor parameter that shows it for the
    selected part and that parameter's shape, the suffix, unit and description of its
    "/orvo/part/N/" address, the editor pages that copy it with their other settings, and the clamp
    that keeps a read value in the range the engine can play.

    A null stateField, parameterId or oscSuffix means the setting has none. The clamp applies to
    values read from a file; when clampsStates is set it applies to a named state's value as well.
    The parameter clamp applies to the parameter's value written back into the selected part. An enumeration's row carries
    the names its file key is written with, which its parameter's choices show as well.
*/
template <typename Field>
struct PartSettingRow
{
    using FieldType = Field;

    Field GenerativePart::* member;
    const char* fileKey;
    const char* stateField;
    const char* parameterId;
    const char* oscSuffix;
    Field (*clamp) (Field) noexcept = nullptr;
    bool clampsStates = false;
    Field (*parameterClamp) (Field) noexcept = nullptr;
    const char* const* names = nullptr;
    int numNames = 0;
    PartParameterShape parameterShape {};
    int oscPosition = -1;
    const char* oscUnit = "";
    const char* oscDescription = "";
    unsigned pages = 0;

    /** The row with a clamp for file values only. */
    constexpr PartSettingRow clampedInFiles (Field (*f) (Field) noexcept) const
    {
        auto r = *this;
        r.clamp = f;
        return r;
    }

    /** The row with a clamp for file values and named states alike. */
    constexpr PartSettingRow clampedEverywhere (Field (*f) (Field) noexcept) const
    {
        auto r = clampedInFiles (f);
        r.clampsStates = true;
        return r;
    }

    /** The row with a clamp for the value its parameter writes back into the selected part. */
    constexpr PartSettingRow clampedFromParameter (Field (*f) (Field) noexcept) const
    {
        auto r = *this;
        r.parameterClamp = f;
        return r;
    }

    /** The row of an enumeration written by its names. */
    template <size_t N>
    constexpr PartSettingRow named (const char* const (&list)[N]) const
    {
        auto r = *this;
        r.names = list;
        r.numNames = (int) N;
        return r;
    }

    /** The row with its parameter's place in the processor's list, its name and its shape; a
        choice without names of its own shows the row's names. */
    constexpr PartSettingRow parameter (int position, const char* name, PartParameterShape shape) const
    {
        auto r = *this;
        r.parameterShape = shape;
        r.parameterShape.position = position;
        r.parameterShape.name = name;

        if (shape.kind == PartParameterShape::Kind::choice && shape.choiceNames == nullptr && shape.numberChoices == nullptr)
        {
            r.parameterShape.choiceNames = names;
            r.parameterShape.numChoices = numNames;
        }

        return r;
    }

    /** The row with its address's place among the part addresses, its unit and its description. */
    constexpr PartSettingRow osc (int position, const char* unit, const char* description) const
    {
        auto r = *this;
        r.oscPosition = position;
        r.oscUnit = unit;
        r.oscDescription = description;
        return r;
    }

    /** The row shown on these pages (PartSettingsTable::Page flags). */
    constexpr PartSettingRow onPages (unsigned pageFlags) const
    {
        auto r = *this;
        r.pages = pageFlags;
        return r;
    }
};

/**
    The part's scalar settings, listed once. The file reader, the named-state fields, the
    processor's parameters (their layout, the values the audio thread reads, the write-back of the
    selected part and its load), the OSC part addresses and the editor's copy lists all take their
    keys, IDs, shapes and clamps from here, so adding a setting is one row plus what it does. The
    drum, automation, rule and effect settings have their own records.
*/
struct PartSettingsTable
{
    // The file's clamps that the engine needs beyond the three in PartJson.h.
    static int clampedPartChannel (int channel) noexcept        { return juce::jlimit (1, 15, channel); }
    static int atLeastOneMeasure (int measures) noexcept        { return juce::jmax (1, measures); }
    static int noNegativeMeasures (int measures) noexcept       { return juce::jmax (0, measures); }
    static float clampedMidiArticulation (float value) noexcept { return juce::jlimit (0.1f, 4.0f, value); }
    static float unitInterval (float value) noexcept            { return juce::jlimit (0.0f, 1.0f, value); }
    static float clampedClock (float multiplier) noexcept       { return clampedTempoMultiplier (multiplier); }

    // The parameters' choices that stand for numbers of the part.
    using NumberChoice = PartParameterShape::NumberChoice;
    static constexpr NumberChoice clockDivisions[] { { 0.25f, "/4" }, { 0.5f, "/2 (Cut Time)" }, { 1.0f, "x1" }, { 2.0f, "x2" }, { 4.0f, "x4" } };
    static constexpr NumberChoice chordRates[] { { 0.25f, "1/4 Measure" }, { 0.5f, "1/2 Measure" }, { 1.0f, "1 Measure" },
                                                 { 2.0f, "2 Measures" }, { 4.0f, "4 Measures" } };
    static constexpr NumberChoice lookAheadMeasureChoices[] { { 1.0f, "1 Measure" }, { 2.0f, "2 Measures" }, { 4.0f, "4 Measures" },
                                                              { 8.0f, "8 Measures" } };

    // The parts a part may watch or pause, by number.
    static constexpr const char* partNumbers[] { "Part 1", "Part 2", "Part 3", "Part 4", "Part 5", "Part 6", "Part 7", "Part 8",
                                                 "Part 9", "Part 10", "Part 11", "Part 12", "Part 13", "Part 14", "Part 15" };
    static constexpr const char* partNumbersOrNone[] { "None", "Part 1", "Part 2", "Part 3", "Part 4", "Part 5", "Part 6", "Part 7",
                                                       "Part 8", "Part 9", "Part 10", "Part 11", "Part 12", "Part 13", "Part 14", "Part 15" };
    static_assert (std::size (partNumbers) == GenerativeTemplate::maxParts && std::size (partNumbersOrNone) == GenerativeTemplate::maxParts + 1);

    /** Puts 1.0, the unchanged length, at the middle of the MIDI articulation knob's travel. */
    static float midiArticulationSkew() noexcept { return (float) (std::log (0.5) / std::log ((1.0 - 0.1) / (4.0 - 0.1))); }

    /** The pages of the part editor whose settings are copied and pasted together; a setting may
        be shown on several. */
    enum Page : unsigned
    {
        generativePerformance = 1u << 0,
        generativeRuns        = 1u << 1,
        generativeChords      = 1u << 2,
        generativeLookAhead   = 1u << 3,
        midiPerformance       = 1u << 4,
        midiMelody            = 1u << 5,
        drumMix               = 1u << 6,
        arrange               = 1u << 7
    };

    /** Calls visit (row) for every setting. The rows that name a state field come first, in the
        order of the named-state fields; the rows without one follow.

        A row's parameter names its place in the processor's parameter list and its OSC address
        its place in the part addresses' list: both orders are older than this table and are
        kept, because hosts and OSC listings show them. */
    template <typename Visit>
    static void visitRows (Visit&& visit)
    {
        using P = GenerativePart;
        using S = PartParameterShape;
        using V = PartParameterShape::View;

        // The envelope times share one range so the three knobs feel alike.
        constexpr auto envelopeTime = [] (float defaultValue) { return S::skewed (0.001f, 5.0f, 0.3f, defaultValue, "s"); };

        visit (row (&P::restProbability, "restProbability", "restProbability", "generativeRest", "rest")
                   .parameter (7, "Gen. Rest", S::linear (0.0f, 1.0f, 0.5f))
                   .osc (13, "", "Rest probability: how often the part is silent instead of playing")
                   .onPages (generativePerformance | drumMix));
        visit (row (&P::phraseLength, "phraseLength", "phraseLength", "generativePhraseLength", "phrase/length")
                   .parameter (8, "Gen. Phrase Length", S::integer (1, 16, 3))
                   .osc (17, "", "Phrase length in notes")
                   .onPages (generativeRuns));
        visit (row (&P::phraseLengthRange, "phraseLengthRange", "phraseLengthRange", "generativePhraseLengthRange", "phrase/range")
                   .parameter (9, "Gen. Phrase Length Range", S::integer (0, 16, 4))
                   .osc (18, "", "Phrase length variation")
                   .onPages (generativeRuns));
        visit (row (&P::runProbability, "runProbability", "runProbability", "generativeRunProbability", "run/probability")
                   .parameter (10, "Gen. Run Chance", S::linear (0.0f, 1.0f, 0.0f))
                   .osc (19, "", "Chance of a fast run of notes")
                   .onPages (generativeRuns));
        visit (row (&P::runNoteLength, "runNoteLength", "runNoteLength", "generativeRunNoteLength", "run/notelength")
                   .named (runNoteLengthNames)
                   .parameter (27, "Gen. Run Note Length", S::choice (1))
                   .osc (20, "", "Note length inside a run")
                   .onPages (generativeRuns));
        visit (row (&P::randomizeRunNoteLength, "randomizeRunNoteLength", "randomizeRunNoteLength",
                    "generativeRandomizeRunNoteLength", "run/randomize")
                   .parameter (28, "Gen. Randomize Run Note Length", S::toggle())
                   .osc (21, "", "Randomize the note length inside a run")
                   .onPages (generativeRuns));
        visit (row (&P::runRoundRobinCount, "runRoundRobinCount", "runRoundRobinCount", "generativeRunRoundRobinCount", "run/roundrobin")
                   .clampedEverywhere (clampedRunRoundRobinCount)
                   .parameter (11, "Gen. Run Round Robin", S::integer (1, 6, 2))
                   .osc (22, "", "Notes a run avoids repeating")
                   .onPages (generativeRuns));
        visit (row (&P::articulation, "articulation", "articulation", "generativeArticulation", "articulation")
                   .parameter (15, "Gen. Articulation", S::linear (0.0f, 1.0f, 0.7f))
                   .osc (14, "", "Articulation: how much of each note's slot it sounds")
                   .onPages (generativePerformance));
        visit (row (&P::microDelayMs, "microDelayMs", "microDelayMs", "generativeMicroDelay", "microdelay")
                   .parameter (16, "Gen. Micro Delay", S::linear (0.0f, 100.0f, 0.0f, "ms"))
                   .osc (15, "ms", "Micro delay: loosens the timing a little")
                   .onPages (generativePerformance | midiPerformance | drumMix));
        visit (row (&P::attack, "attack", "attack", "attack", "envelope/attack")
                   .parameter (0, "Attack", envelopeTime (0.01f))
                   .osc (4, "s", "Envelope attack time"));
        visit (row (&P::decay, "decay", "decay", "decay", "envelope/decay")
                   .parameter (1, "Decay", envelopeTime (0.1f))
                   .osc (5, "s", "Envelope decay time"));
        visit (row (&P::sustain, "sustain", "sustain", "sustain", "envelope/sustain")
                   .parameter (2, "Sustain", S::linear (0.0f, 1.0f, 1.0f))
                   .osc (6, "", "Envelope sustain level"));
        visit (row (&P::release, "release", "release", "release", "envelope/release")
                   .parameter (3, "Release", envelopeTime (0.3f))
                   .osc (7, "s", "Envelope release time"));
        visit (row (&P::pan, "pan", "pan", "generativePartPan", "pan")
                   .parameter (18, "Gen. Part Pan", S::linear (-1.0f, 1.0f, 0.0f))
                   .osc (1, "", "Pan, -1 left to 1 right. No effect while a Pan lane drives the part")
                   .onPages (generativePerformance | midiPerformance | drumMix));
        visit (row (&P::velocityMin, "velocityMin", "velocityMin", "generativeVelocityMin", "velocity/min")
                   .parameter (19, "Gen. Velocity Min", S::integer (1, 127, 60))
                   .osc (11, "", "Quietest note velocity")
                   .onPages (generativePerformance | drumMix));
        visit (row (&P::velocityMax, "velocityMax", "velocityMax", "generativeVelocityMax", "velocity/max")
                   .parameter (20, "Gen. Velocity Max", S::integer (1, 127, 99))
                   .osc (12, "", "Loudest note velocity")
                   .onPages (generativePerformance | drumMix));
        visit (row (&P::filterCutoff, "filterCutoff", "filterCutoff", "generativeFilterCutoff", "filter/cutoff")
                   .parameter (21, "Gen. Filter Cutoff", S::skewed (20.0f, 20000.0f, 0.3f, 3600.0f, "Hz"))
                   .osc (2, "Hz", "Filter cutoff"));
        visit (row (&P::filterResonance, "filterResonance", "filterResonance", "generativeFilterResonance", "filter/resonance")
                   .parameter (22, "Gen. Filter Resonance", S::skewed (0.1f, 10.0f, 0.4f, 0.7071f))
                   .osc (3, "", "Filter resonance"));
        visit (row (&P::glideAmount, "glideAmount", "glideAmount", "glideTimeMs", "glide")
                   .parameter (56, "Glide", S::linear (0.0f, 100.0f, 0.0f))
                   .osc (8, "", "Glide (portamento) amount, 0 = off"));
        visit (row (&P::tempoMultiplier, "tempoMultiplier", "tempoMultiplier", "generativeClockDiv", "clock")
                   .clampedEverywhere (clampedClock)
                   .parameter (43, "Gen. Clock Div", S::choice (clockDivisions, 2))
                   .osc (16, "", "Part clock: a multiple of the master tempo"));
        visit (row (&P::pitchRangeLow, "pitchRangeLow", "pitchRangeLow", "generativePitchRangeLow", "pitch/low")
                   .parameter (5, "Gen. Pitch Low", S::integer (0, 127, 48))
                   .osc (9, "", "Lowest MIDI note the part may play"));
        visit (row (&P::pitchRangeHigh, "pitchRangeHigh", "pitchRangeHigh", "generativePitchRangeHigh", "pitch/high")
                   .parameter (6, "Gen. Pitch High", S::integer (0, 127, 84))
                   .osc (10, "", "Highest MIDI note the part may play"));
        visit (row (&P::chordArpeggiate, "chordArpeggiate", "chordArpeggiate", nullptr, nullptr));
        visit (row (&P::chordArpeggiateProbability, "chordArpeggiateProbability", "chordArpeggiateProbability",
                    "generativeChordArpProbability", "chord/arp")
                   .parameter (45, "Gen. Chord Arp %", S::linear (0.0f, 1.0f, 1.0f).viewed (V::arpeggioChance))
                   .osc (36, "", "Arp %: chance a chord is strummed/spread; 0 = arp off")
                   .onPages (generativeChords));
        visit (row (&P::chordType, "chordType", "chordType", "generativeChordType", "chord/type")
                   .named (chordTypeNames)
                   .parameter (46, "Gen. Chord Type", S::choice (0))
                   .osc (37, "", "Chord type")
                   .onPages (generativeChords));
        visit (row (&P::arpStyle, "arpStyle", "arpStyle", "generativeArpStyle", "chord/arpstyle")
                   .named (arpStyleNames)
                   .parameter (47, "Gen. Arp Style", S::choice (0))
                   .osc (38, "", "Arp style")
                   .onPages (generativeChords));
        visit (row (&P::voicing, "voicing", "voicing", "generativeVoicing", "chord/voicing")
                   .named (voicingNames)
                   .parameter (48, "Gen. Voicing", S::choice (0))
                   .osc (39, "", "Chord voicing")
                   .onPages (generativeChords));
        visit (row (&P::chordRate, "chordRate", "chordRate", "generativeChordRate", "chord/rate")
                   .parameter (49, "Gen. Chord Rate", S::choice (chordRates, 2))
                   .osc (40, "", "Chord hold length")
                   .onPages (generativeChords));
        visit (row (&P::lookAheadProbability, "lookAheadProbability", "lookAheadProbability",
                    "generativeLookAheadProbability", "lookahead/chance")
                   .parameter (55, "Gen. Look Ahead %", S::linear (0.0f, 1.0f, 0.0f).viewed (V::lookAheadChance))
                   .osc (45, "", "Look Ahead: Watch %, the chance it follows; 0 = off")
                   .onPages (generativeLookAhead));
        visit (row (&P::midiPlayPercent, "midiPlayPercent", "midiPlayPercent", "generativeMidiPlayPercent", "midi/playpercent")
                   .clampedFromParameter (unitInterval)
                   .parameter (29, "Gen. Midi Play %", S::linear (0.0f, 1.0f, 1.0f))
                   .osc (26, "", "MIDI part: how often each pass through the file plays")
                   .onPages (midiPerformance));
        visit (row (&P::midiArticulation, "midiArticulation", "midiArticulation", "generativeMidiArticulation", "midi/articulation")
                   .clampedInFiles (clampedMidiArticulation)
                   .clampedFromParameter (clampedMidiArticulation)
                   .parameter (30, "Gen. Midi Articulation", S::skewed (0.1f, 4.0f, midiArticulationSkew(), 1.0f))
                   .osc (27, "", "MIDI part: note length as a multiple of the recorded length")
                   .onPages (midiPerformance));
        visit (row (&P::midiVelocityMin, "midiVelocityMin", "midiVelocityMin", "generativeMidiVelocityMin", "midi/velocity/min")
                   .parameter (36, "Gen. Midi Velocity Min", S::integer (1, 127, 1))
                   .osc (33, "", "MIDI part: quietest velocity")
                   .onPages (midiPerformance));
        visit (row (&P::midiVelocityMax, "midiVelocityMax", "midiVelocityMax", "generativeMidiVelocityMax", "midi/velocity/max")
                   .parameter (37, "Gen. Midi Velocity Max", S::integer (1, 127, 127))
                   .osc (34, "", "MIDI part: loudest velocity")
                   .onPages (midiPerformance));
        visit (row (&P::midiOctaveShift, "midiOctaveShift", "midiOctaveShift", "generativeMidiOctaveShift", "midi/octave")
                   .clampedEverywhere (clampedMidiOctaveShift)
                   .parameter (35, "Gen. Midi Octave Shift", S::integer (-4, 4, 0))
                   .osc (32, "", "MIDI part: octave shift"));
        visit (row (&P::midiSnapToScale, "midiSnapToScale", "midiSnapToScale", "generativeMidiSnapToScale", "midi/snaptoscale")
                   .parameter (33, "Gen. Midi Snap To Scale", S::toggle())
                   .osc (30, "", "MIDI part: snap notes to the scale")
                   .onPages (midiMelody));
        visit (row (&P::chordMode, "chordMode", "chordMode", "generativeChordMode", "chord/on")
                   .parameter (44, "Gen. Chord Mode", S::toggle())
                   .osc (35, "", "Chord mode: play chords instead of single notes")
                   .onPages (generativeChords));
        visit (row (&P::arrangeEnterMeasure, "arrangeEnterMeasure", "arrangeEnterMeasure", "generativeArrangeEnter", "arrange/enter")
                   .clampedInFiles (atLeastOneMeasure)
                   .clampedFromParameter (atLeastOneMeasure)
                   .parameter (12, "Gen. Arrange Enter", S::integer (1, 256, 1))
                   .osc (23, "", "Arrange: the measure the part comes in at")
                   .onPages (arrange));
        visit (row (&P::arrangeLengthMeasures, "arrangeLengthMeasures", "arrangeLengthMeasures", "generativeArrangeLength", "arrange/length")
                   .clampedInFiles (noNegativeMeasures)
                   .clampedFromParameter (noNegativeMeasures)
                   .parameter (13, "Gen. Arrange Length", S::integer (0, 256, 0))
                   .osc (24, "", "Arrange: how many measures it plays, 0 = forever")
                   .onPages (arrange));
        visit (row (&P::arrangeRestMeasures, "arrangeRestMeasures", "arrangeRestMeasures", "generativeArrangeRest", "arrange/rest")
                   .clampedInFiles (noNegativeMeasures)
                   .clampedFromParameter (noNegativeMeasures)
                   .parameter (14, "Gen. Arrange Rest", S::integer (0, 256, 0))
                   .osc (25, "", "Arrange: how many measures it rests before returning")
                   .onPages (arrange));
        visit (row (&P::lookAheadEnabled, "lookAheadEnabled", "lookAheadEnabled", nullptr, nullptr));
        visit (row (&P::lookAheadWatchPart, "lookAheadWatchPart", "lookAheadWatchPart", "generativeLookAheadWatchPart", "lookahead/watch")
                   .parameter (50, "Gen. Look Ahead Watch", S::choice (partNumbers, 0).viewed (V::watchedPart))
                   .osc (41, "", "Look Ahead: the part number to follow")
                   .onPages (generativeLookAhead));
        visit (row (&P::lookAheadSyncEnabled, "lookAheadSyncEnabled", "lookAheadSync", "generativeLookAheadSync", "lookahead/sync")
                   .parameter (52, "Gen. Look Ahead Sync", S::toggle().viewed (V::lookAheadSync))
                   .osc (42, "", "Look Ahead: borrow the watched part's rhythm too")
                   .onPages (generativeLookAhead));
        visit (row (&P::lookAheadMode, "lookAheadMode", "lookAheadMode", "generativeLookAheadMode", "lookahead/mode")
                   .named (lookAheadModeNames)
                   .parameter (53, "Gen. Look Ahead Mode", S::choice (0))
                   .osc (43, "", "Look Ahead: Harmonize or Unison")
                   .onPages (generativeLookAhead));
        visit (row (&P::lookAheadMeasures, "lookAheadMeasures", "lookAheadMeasures", "generativeLookAheadMeasures", "lookahead/measures")
                   .parameter (54, "Gen. Look Ahead Measures", S::choice (lookAheadMeasureChoices, 0))
                   .osc (44, "", "Look Ahead: how often it re-decides whether to follow")
                   .onPages (generativeLookAhead));
        visit (row (&P::pauseTargetPart, "pauseTargetPart", "pauseTarget", "generativePauseTargetPart", "pause/target")
                   .parameter (51, "Gen. Pause Target Part", S::choice (partNumbersOrNone, 0).viewed (V::pausedPart))
                   .osc (46, "", "Pause Part #: silence this part number while this one plays; 0 = none")
                   .onPages (generativeLookAhead | midiMelody | drumMix));

        // No named state may change these.
        visit (row (&P::gainDb, "gainDb", nullptr, "generativePartGain", "volume")
                   .parameter (17, "Gen. Part Gain", S::linear (-100.0f, 12.0f, 0.0f, "dB"))
                   .osc (0, "dB", "Volume. No effect while a Volume automation lane drives the part")
                   .onPages (generativePerformance | midiPerformance | drumMix));
        // Parts play on channels 1 to 15: a file can never put one on the sixteenth.
        visit (row (&P::midiChannel, "midiChannel", nullptr, nullptr, nullptr).clampedInFiles (clampedPartChannel));
        visit (row (&P::kind, "kind", nullptr, nullptr, nullptr).named (partKindNames));
        visit (row (&P::rangeFollowsInstrument, "rangeFollowsInstrument", nullptr, nullptr, nullptr));
        visit (row (&P::muted, "muted", nullptr, nullptr, nullptr));
        visit (row (&P::midiNoteLengthQuantize, "midiNoteLengthQuantize", nullptr, "generativeMidiNoteLengthQuantize", "midi/notelength")
                   .named (midiQuantizeNames)
                   .parameter (31, "Gen. Midi Snap To", S::choice (0))
                   .osc (28, "", "MIDI part: note length quantize grid")
                   .onPages (midiMelody));
        visit (row (&P::midiSnapTriplets, "midiSnapTriplets", nullptr, "generativeMidiSnapTriplets", "midi/snaptriplets")
                   .parameter (32, "Gen. Midi Snap Triplets", S::toggle())
                   .osc (29, "", "MIDI part: snap to triplets")
                   .onPages (midiMelody));
        visit (row (&P::midiMelodyOnly, "midiMelodyOnly", nullptr, "generativeMidiMelodyOnly", "midi/melodyonly")
                   .parameter (34, "Gen. Midi Melody Only", S::toggle())
                   .osc (31, "", "MIDI part: melody only (top voice)")
                   .onPages (midiMelody));
    }

    /** Calls visit (row) for the row of one member, if the table has it. */
    template <typename Field, typename Visit>
    static void visitRowOf (Field GenerativePart::* member, Visit&& visit)
    {
        visitRows ([member, &visit] (const auto& r)
        {
            if constexpr (std::is_same_v<typename std::decay_t<decltype (r)>::FieldType, Field>)
                if (r.member == member)
                    visit (r);
        });
    }

private:
    template <typename Field>
    static constexpr PartSettingRow<Field> row (Field GenerativePart::* member, const char* fileKey, const char* stateField,
                                                const char* parameterId, const char* oscSuffix)
    {
        return { member, fileKey, stateField, parameterId, oscSuffix };
    }
};
