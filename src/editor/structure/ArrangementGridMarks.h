#pragma once

#include "engine/ParsedMidiImport.h"
#include "model/GenerativePart.h"

#include <cstdint>
#include <vector>

/**
    The short marks the arrangement grid draws inside the bars of Drum and MIDI-import parts: one
    per drum hit or imported note, placed at its time and at a height that follows the drum key or
    the note pitch, so the user sees what a part will play where it plays.

    A pure calculation over a copy of the part and its parsed MIDI file; the grid copies both
    between two audio blocks and computes outside that read. Marks are found only for the measures
    on screen and capped per part, so the cost follows the window, not the song. The Cache keeps
    them for up to 40 paints while the view stays put.
*/
struct ArrangementGridMarks
{
    /** One hit or note: start and length in measures from the song start (0 = the beginning of
        measure 1), height 0 for the part's lowest key or pitch up to 1 for its highest. */
    struct Mark
    {
        double start = 0.0;
        double length = 0.0;
        float height = 0.5f;
    };

    /** The engine's clock that the marks are measured in. */
    struct Clock
    {
        double tempo = 120.0;
        int numerator = 4;
        int denominator = 4;
        double sampleRate = 44100.0;
    };

    /** The marks of a part between two positions in measures (0-based), appended to out until it
        holds maxMarks. Generative parts, and MIDI-import parts without notes, have none. */
    static void forPart (const GenerativePart& part, const ParsedMidiImport* import, const Clock& clock,
                         double fromMeasure, double toMeasure, std::vector<Mark>& out, size_t maxMarks);

    /** Marks of every part for the view the grid showed last, reused while the view is the same. */
    struct Cache
    {
        double from = 0.0, to = -1.0;
        float pxPerMeasure = 0.0f;
        int partCount = -1;
        int reuseCount = 0;
        std::vector<std::vector<Mark>> perPart;
        const std::vector<Mark> none;

        /** True when the lists can be used again for this view (and counts the reuse); otherwise
            takes the view as the new key and leaves one empty list per part for the caller to fill. */
        bool reuse (double newFrom, double newTo, float newPxPerMeasure, int newPartCount);
        const std::vector<Mark>& marksOfRow (int row) const
        {
            return row >= 0 && row < (int) perPart.size() ? perPart[(size_t) row] : none;
        }
    };
};
