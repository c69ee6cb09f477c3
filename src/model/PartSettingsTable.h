#pragma once

#include "model/GenerativePart.h"
#include "model/ModelNames.h"
#include "model/PartJson.h"

#include <juce_core/juce_core.h>

#include <type_traits>

/**
    One row of the part's scalar settings: where the setting lives in the part, its key in a file,
    the named-state field that may override it, the processor parameter that shows it for the
    selected part, the suffix of its "/orvo/part/N/" address, and the clamp that keeps a read value
    in the range the engine can play.

    A null stateField, parameterId or oscSuffix means the setting has none. The clamp applies to
    values read from a file; when clampsStates is set it applies to a named state's value as well.
    An enumeration's row carries the names its file key is written with.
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
    const char* const* names = nullptr;
    int numNames = 0;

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

    /** The row of an enumeration written by its names. */
    template <size_t N>
    constexpr PartSettingRow named (const char* const (&list)[N]) const
    {
        auto r = *this;
        r.names = list;
        r.numNames = (int) N;
        return r;
    }
};

/**
    The part's scalar settings, listed once. The file reader, the named-state fields, the
    processor's parameter mirror and the OSC part addresses all take their keys, IDs and clamps
    from here; the drum, automation, rule and effect settings have their own records.
*/
struct PartSettingsTable
{
    // The file's clamps that the engine needs beyond the three in PartJson.h.
    static int clampedPartChannel (int channel) noexcept        { return juce::jlimit (1, 15, channel); }
    static int atLeastOneMeasure (int measures) noexcept        { return juce::jmax (1, measures); }
    static int noNegativeMeasures (int measures) noexcept       { return juce::jmax (0, measures); }
    static float clampedMidiArticulation (float value) noexcept { return juce::jlimit (0.1f, 4.0f, value); }
    static float clampedClock (float multiplier) noexcept       { return clampedTempoMultiplier (multiplier); }

    /** Calls visit (row) for every setting. The rows that name a state field come first, in the
        order of the named-state fields; the rows without one follow. */
    template <typename Visit>
    static void visitRows (Visit&& visit)
    {
        using P = GenerativePart;

        visit (row (&P::restProbability, "restProbability", "restProbability", "generativeRest", "rest"));
        visit (row (&P::phraseLength, "phraseLength", "phraseLength", "generativePhraseLength", "phrase/length"));
        visit (row (&P::phraseLengthRange, "phraseLengthRange", "phraseLengthRange", "generativePhraseLengthRange", "phrase/range"));
        visit (row (&P::runProbability, "runProbability", "runProbability", "generativeRunProbability", "run/probability"));
        visit (row (&P::runNoteLength, "runNoteLength", "runNoteLength", "generativeRunNoteLength", "run/notelength")
                   .named (runNoteLengthNames));
        visit (row (&P::randomizeRunNoteLength, "randomizeRunNoteLength", "randomizeRunNoteLength",
                    "generativeRandomizeRunNoteLength", "run/randomize"));
        visit (row (&P::runRoundRobinCount, "runRoundRobinCount", "runRoundRobinCount", "generativeRunRoundRobinCount", "run/roundrobin")
                   .clampedEverywhere (clampedRunRoundRobinCount));
        visit (row (&P::articulation, "articulation", "articulation", "generativeArticulation", "articulation"));
        visit (row (&P::microDelayMs, "microDelayMs", "microDelayMs", "generativeMicroDelay", "microdelay"));
        visit (row (&P::attack, "attack", "attack", "attack", "envelope/attack"));
        visit (row (&P::decay, "decay", "decay", "decay", "envelope/decay"));
        visit (row (&P::sustain, "sustain", "sustain", "sustain", "envelope/sustain"));
        visit (row (&P::release, "release", "release", "release", "envelope/release"));
        visit (row (&P::pan, "pan", "pan", "generativePartPan", "pan"));
        visit (row (&P::velocityMin, "velocityMin", "velocityMin", "generativeVelocityMin", "velocity/min"));
        visit (row (&P::velocityMax, "velocityMax", "velocityMax", "generativeVelocityMax", "velocity/max"));
        visit (row (&P::filterCutoff, "filterCutoff", "filterCutoff", "generativeFilterCutoff", "filter/cutoff"));
        visit (row (&P::filterResonance, "filterResonance", "filterResonance", "generativeFilterResonance", "filter/resonance"));
        visit (row (&P::glideAmount, "glideAmount", "glideAmount", "glideTimeMs", "glide"));
        visit (row (&P::tempoMultiplier, "tempoMultiplier", "tempoMultiplier", "generativeClockDiv", "clock")
                   .clampedEverywhere (clampedClock));
        visit (row (&P::pitchRangeLow, "pitchRangeLow", "pitchRangeLow", "generativePitchRangeLow", "pitch/low"));
        visit (row (&P::pitchRangeHigh, "pitchRangeHigh", "pitchRangeHigh", "generativePitchRangeHigh", "pitch/high"));
        visit (row (&P::chordArpeggiate, "chordArpeggiate", "chordArpeggiate", nullptr, nullptr));
        visit (row (&P::chordArpeggiateProbability, "chordArpeggiateProbability", "chordArpeggiateProbability",
                    "generativeChordArpProbability", "chord/arp"));
        visit (row (&P::chordType, "chordType", "chordType", "generativeChordType", "chord/type").named (chordTypeNames));
        visit (row (&P::arpStyle, "arpStyle", "arpStyle", "generativeArpStyle", "chord/arpstyle").named (arpStyleNames));
        visit (row (&P::voicing, "voicing", "voicing", "generativeVoicing", "chord/voicing").named (voicingNames));
        visit (row (&P::chordRate, "chordRate", "chordRate", "generativeChordRate", "chord/rate"));
        visit (row (&P::lookAheadProbability, "lookAheadProbability", "lookAheadProbability",
                    "generativeLookAheadProbability", "lookahead/chance"));
        visit (row (&P::midiPlayPercent, "midiPlayPercent", "midiPlayPercent", "generativeMidiPlayPercent", "midi/playpercent"));
        visit (row (&P::midiArticulation, "midiArticulation", "midiArticulation", "generativeMidiArticulation", "midi/articulation")
                   .clampedInFiles (clampedMidiArticulation));
        visit (row (&P::midiVelocityMin, "midiVelocityMin", "midiVelocityMin", "generativeMidiVelocityMin", "midi/velocity/min"));
        visit (row (&P::midiVelocityMax, "midiVelocityMax", "midiVelocityMax", "generativeMidiVelocityMax", "midi/velocity/max"));
        visit (row (&P::midiOctaveShift, "midiOctaveShift", "midiOctaveShift", "generativeMidiOctaveShift", "midi/octave")
                   .clampedEverywhere (clampedMidiOctaveShift));
        visit (row (&P::midiSnapToScale, "midiSnapToScale", "midiSnapToScale", "generativeMidiSnapToScale", "midi/snaptoscale"));
        visit (row (&P::chordMode, "chordMode", "chordMode", "generativeChordMode", "chord/on"));
        visit (row (&P::arrangeEnterMeasure, "arrangeEnterMeasure", "arrangeEnterMeasure", "generativeArrangeEnter", "arrange/enter")
                   .clampedInFiles (atLeastOneMeasure));
        visit (row (&P::arrangeLengthMeasures, "arrangeLengthMeasures", "arrangeLengthMeasures", "generativeArrangeLength", "arrange/length")
                   .clampedInFiles (noNegativeMeasures));
        visit (row (&P::arrangeRestMeasures, "arrangeRestMeasures", "arrangeRestMeasures", "generativeArrangeRest", "arrange/rest")
                   .clampedInFiles (noNegativeMeasures));
        visit (row (&P::lookAheadEnabled, "lookAheadEnabled", "lookAheadEnabled", nullptr, nullptr));
        visit (row (&P::lookAheadWatchPart, "lookAheadWatchPart", "lookAheadWatchPart", "generativeLookAheadWatchPart", "lookahead/watch"));
        visit (row (&P::lookAheadSyncEnabled, "lookAheadSyncEnabled", "lookAheadSync", "generativeLookAheadSync", "lookahead/sync"));
        visit (row (&P::lookAheadMode, "lookAheadMode", "lookAheadMode", "generativeLookAheadMode", "lookahead/mode")
                   .named (lookAheadModeNames));
        visit (row (&P::lookAheadMeasures, "lookAheadMeasures", "lookAheadMeasures", "generativeLookAheadMeasures", "lookahead/measures"));
        visit (row (&P::pauseTargetPart, "pauseTargetPart", "pauseTarget", "generativePauseTargetPart", "pause/target"));

        // No named state may change these.
        visit (row (&P::gainDb, "gainDb", nullptr, "generativePartGain", "volume"));
        // Parts play on channels 1 to 15: a file can never put one on the sixteenth.
        visit (row (&P::midiChannel, "midiChannel", nullptr, nullptr, nullptr).clampedInFiles (clampedPartChannel));
        visit (row (&P::kind, "kind", nullptr, nullptr, nullptr).named (partKindNames));
        visit (row (&P::rangeFollowsInstrument, "rangeFollowsInstrument", nullptr, nullptr, nullptr));
        visit (row (&P::muted, "muted", nullptr, nullptr, nullptr));
        visit (row (&P::midiNoteLengthQuantize, "midiNoteLengthQuantize", nullptr, "generativeMidiNoteLengthQuantize", "midi/notelength")
                   .named (midiQuantizeNames));
        visit (row (&P::midiSnapTriplets, "midiSnapTriplets", nullptr, "generativeMidiSnapTriplets", "midi/snaptriplets"));
        visit (row (&P::midiMelodyOnly, "midiMelodyOnly", nullptr, "generativeMidiMelodyOnly", "midi/melodyonly"));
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
