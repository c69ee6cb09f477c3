#pragma once

#include "engine/ParsedMidiImport.h"
#include "model/GenerativePart.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/**
    Reads a Standard MIDI File into the notes that a MIDI-import part replays.

    All tracks are merged into one line of notes measured in beats at the file's tempo; the notes
    can be reduced to their top voice and moved onto a grid. The key comes from the file name when
    the name states one ("Theme in D Minor"), otherwise from MidiThemeAnalyzer. A file is outside
    input: a damaged one gives a failed result with a sentence naming it, never a crash.

    Stateless; runs on the message thread or a worker, never on the audio thread.
*/
struct MidiImportParser
{
    /** Reads the file; the grid comes from the quantise value (2/3 of it with snapTriplets), and
        melodyOnly keeps only the highest sounding note at each moment. A failure sets failed and
        errorMessage and leaves every other field at its default. */
    static ParsedMidiImport parseFile (const juce::File& file,
                                       GenerativePart::MidiQuantize quantize,
                                       bool melodyOnly,
                                       bool snapTriplets);

    /** The key that a file name (without its extension) states, as root 0..11 and minor flag:
        the last of its "<letter>[#|b] Major|Minor|Maj|Min" words wins. */
    struct NamedKey
    {
        int root = 0;
        bool isMinor = false;
    };

    static std::optional<NamedKey> inferKeyFromFilename (const juce::String& fileNameWithoutExtension);

    /** The monophonic line that always plays the highest sounding note of the given notes,
        cutting a held lower note into pieces around higher ones. */
    static std::vector<ParsedMidiNote> extractTopVoice (const std::vector<ParsedMidiNote>& notes);
};
