#pragma once

#include "model/ThemeAnalysis.h"

#include <juce_core/juce_core.h>

#include <vector>

class MidiFileEvents;

/**
    Finds the key, tempo and meter that a Standard MIDI File implies.

    What the file declares (tempo, time signature and key signature events) is preferred; the key
    is estimated from the notes with the Krumhansl-Kessler key profiles when the file declares
    none, or when the estimate covers clearly more of the notes than the declared key. The
    template reader takes a theme's frame from here, and MidiImportParser the key of an imported
    file whose name states none.

    Stateless; not for the audio thread, since it reads a file.
*/
struct MidiThemeAnalyzer
{
    /** Analyses the file. error is cleared first; when the file cannot be read it holds a sentence
        naming the file and the result holds the defaults (C major, 120 BPM, 4/4). */
    static ThemeAnalysis analyze (const juce::File& file, juce::String& error);

    /** analyze of a file, in the form the template reader takes (GenerativeTemplate::ThemeReader). */
    static ThemeAnalysis analyzeThemeFile (const juce::File& file, juce::String& error) { return analyze (file, error); }

    /** Analyses events already read (MidiImportParser reads the file once for both). */
    static ThemeAnalysis analyze (const MidiFileEvents& events);

    /** One note-on: note number and velocity 1..127. */
    struct NoteOn
    {
        int note = 0;
        int velocity = 0;
    };

    /** The key whose profile best fits the velocity-weighted pitch classes of the notes; on equal
        scores the earlier of C major, C minor, C# major, ... B minor. C major without notes. */
    static void estimateKeyFromNotes (const std::vector<NoteOn>& notes, int& keyRoot, bool& isMinor);

    /** The share of note-ons (each counted once) whose pitch class belongs to the key; 1 without
        notes. */
    static double fractionOfNotesInKey (const std::vector<NoteOn>& notes, int keyRoot, bool isMinor);
};
