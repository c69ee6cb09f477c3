#pragma once

#include "engine/ParsedMidiImport.h"

/**
    Where an imported MIDI file is silent for whole measures: before its first note, after its
    last note and in its longest run between two notes.

    A MIDI-import part replays its file from the measure it enters at, so silence at either end of
    the file only shifts the part or pads its loop, and a long silence inside it usually means two
    themes were exported as one. The import job warns about these when a file is read and the
    template check reports them for the parts of the live template; both take the numbers from here.

    Positions are compared with a margin of 0.0001 of a measure, so a note a hair before a bar
    line, as a quantiser leaves it, counts as starting on that bar. A pure calculation.
*/
struct MidiEmptyMeasures
{
    /** False when nothing was measured: no notes, or a meter without length. */
    bool measured = false;
    /** Whole measures before the first note. */
    int leading = 0;
    /** Whole measures after the end of the last sounding note up to the file's length. */
    int trailing = 0;
    /** The longest run of empty measures between notes (the earliest of equal runs) and the
        1-based measure it starts at. */
    int longestGap = 0;
    int longestGapStart = 0;

    /** Quarter-note beats in a measure of the meter; a denominator below 2 counts as 1. */
    static double measureLengthInBeats (int numerator, int denominator) noexcept;

    /** Measures the import's notes, in their stored order, in measures of the given meter. */
    static MidiEmptyMeasures of (const ParsedMidiImport& import, int numerator, int denominator);
};
