#pragma once

#include "model/AutomationLane.h"
#include "model/DrumLane.h"
#include "model/EffectSettings.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    One part of a template: which instrument plays it on which MIDI channel, what kind of part it
    is (composed note by note, a drum pattern, or a replayed MIDI file), and every setting the
    generative engine reads while it composes the part.

    A plain value: GenerativeTemplate holds up to 15 of them in order, the template file's part
    reader and writer (PartJson) fill and save them, named states override some of their fields
    through GenerativeTemplate::stateFields(), and the engine reads them. A default-constructed
    part has empty rule tables and no name; whoever creates a part for a template puts those on.
*/
struct GenerativePart
{
    enum PartKind : int
    {
        Generative = 0,
        MidiImport,
        Drum
    };

    enum MidiQuantize : int
    {
        QuantizeOff = 0,
        QuantizeQuarter,
        Quantize8th,
        Quantize16th,
        Quantize32nd
    };

    enum RunNoteLength : int
    {
        RunQuarter = 0,
        Run8th,
        Run16th
    };

    /** The length of a drum step; held in the part as a plain int (drumResolution). */
    enum DrumResolution : int
    {
        Drum1_4 = 0,
        Drum1_8,
        Drum1_16,
        Drum1_32,
        Drum1_8Triplet,
        Drum1_16Triplet
    };

    enum LookAheadMode : int
    {
        Harmonize = 0,
        Unison
    };

    enum ChordType : int
    {
        Triad = 0,
        RootFifth,
        Seventh,
        RootOctaveUp,
        RootOctaveDown,
        Sus2,
        Sus4,
        Sixth,
        Add9,
        Ninth,
        Power,
        Stacked4ths,
        Stacked5ths,
        Eleventh,
        Thirteenth
    };

    enum ArpStyle : int
    {
        Strum = 0,
        Spread
    };

    enum Voicing : int
    {
        Close = 0,
        Drop2,
        Drop3,
        Open
    };

    juce::String name;
    int midiChannel = 1;
    juce::File instrument;
    int pitchRangeLow = 48;
    int pitchRangeHigh = 84;
    bool rangeFollowsInstrument = true;
    bool muted = false;
    double restProbability = 0.0;
    int phraseLength = 3;
    int phraseLengthRange = 4;
    float runProbability = 0.0f;
    RunNoteLength runNoteLength = Run16th;
    bool randomizeRunNoteLength = false;
    int runRoundRobinCount = 2;
    int arrangeEnterMeasure = 1;
    int arrangeLengthMeasures = 0;
    int arrangeRestMeasures = 0;

    std::vector<DrumLane> drumLanes;
    int drumSteps = 16;
    int drumResolution = Drum1_16;
    float drumSwing = 0.0f;
    int drumSwingUnit = 1;

    std::array<int, 12> scaleRule {};
    bool scaleRuleIsDefault = true;
    std::array<int, 12> nextNoteRule {};
    std::array<int, 12> harmonyRule {};
    std::array<int, 9> rhythmRule {};

    float articulation = 0.0f;
    float microDelayMs = 0.0f;
    float attack = 0.01f;
    float decay = 0.1f;
    float sustain = 1.0f;
    float release = 0.3f;
    float gainDb = 0.0f;
    float pan = 0.0f;
    int velocityMin = 60;
    int velocityMax = 99;
    float filterCutoff = 3600.0f;
    float filterResonance = 0.7071f;

    /** Indexed by AutomationTarget: cutoff, resonance, volume, pan. */
    std::array<AutomationLane, numAutomationTargets> automation;

    float glideAmount = 0.0f;
    float tempoMultiplier = 1.0f;
    bool chordMode = false;
    bool chordArpeggiate = false;
    float chordArpeggiateProbability = 1.0f;
    ChordType chordType = Triad;
    ArpStyle arpStyle = Strum;
    Voicing voicing = Close;
    float chordRate = 1.0f;
    bool lookAheadEnabled = false;
    int lookAheadWatchPart = 0;
    bool lookAheadSyncEnabled = false;
    LookAheadMode lookAheadMode = Harmonize;
    float lookAheadMeasures = 1.0f;
    float lookAheadProbability = 0.0f;
    int pauseTargetPart = -1;

    PartKind kind = Generative;
    juce::File importedMidi;
    float midiPlayPercent = 1.0f;
    float midiArticulation = 1.0f;
    MidiQuantize midiNoteLengthQuantize = QuantizeOff;
    bool midiSnapTriplets = false;
    bool midiMelodyOnly = false;
    bool midiSnapToScale = false;
    int midiOctaveShift = 0;
    int midiVelocityMin = 1;
    int midiVelocityMax = 127;

    // The part's own effects chain.
    EffectSettings effects;
};
