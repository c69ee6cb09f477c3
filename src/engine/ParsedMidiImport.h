#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

/** One note of an imported MIDI file, measured in beats from the start of the file. */
struct ParsedMidiNote
{
    double startBeats = 0.0;
    double lengthBeats = 0.0;   // always above 0
    int note = 0;               // 0..127
    std::uint8_t velocity = 0;  // 1..127
};

/**
    A Standard MIDI File read for a MIDI-import part: its notes in beats, the length of the
    material in whole beats and the key the material is in.

    MidiImportParser::parseFile produces it; the generative engine keeps one per part and replays
    it. A default value is what a failed read leaves: no notes, length 0, C major.
*/
struct ParsedMidiImport
{
    std::vector<ParsedMidiNote> notes;   // sorted by startBeats
    double lengthBeats = 0.0;            // whole beats
    bool lengthFromEndOfTrack = false;   // an end-of-track event beyond the last note set the length
    int keyRoot = 0;                     // pitch class 0..11, 0 = C
    bool isMinor = false;
    bool failed = false;
    juce::String errorMessage;
    bool keyConflict = false;            // the file name names a key other than the analysed one
    int analyzerKeyRoot = 0;             // the analysed key, set only with keyConflict
    bool analyzerIsMinor = false;
};

/** The lowest and the highest pitch the import's notes play; 127 and 0, a range holding nothing,
    when it has no notes. */
inline std::pair<int, int> pitchSpanOf (const ParsedMidiImport& import) noexcept
{
    int lowest = 127, highest = 0;

    for (const auto& note : import.notes)
    {
        lowest = juce::jmin (lowest, note.note);
        highest = juce::jmax (highest, note.note);
    }

    return { lowest, highest };
}
