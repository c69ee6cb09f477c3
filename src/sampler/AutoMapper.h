#pragma once

#include "sampler/Instrument.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/**
    Turns a folder of sample files into an Instrument without a description file.

    A melodic folder is analysed file by file: FolderAnalyzer reads what each name says
    (SampleNameReader) and listens to a short stretch of the audio (PitchDetector), producing one
    FileResult per file; FolderInstrumentBuilder then spreads the placed files across the keys,
    velocity layers and round-robin takes. A drum folder is mapped from the names alone, one key
    per drum. The sampler engine keeps the results of its last asynchronous import so that the
    import review can move files by hand, settle duplicates again and re-apply them.

    Everything here is static and keeps no state between calls, so analyses may run on several
    worker threads at once.
*/
class AutoMapper
{
public:
    /** Which note wins when the name and the audio disagree. */
    enum PitchSource
    {
        FileNames = 0,          // the note in the name is used
        CheckAgainstAudio = 1   // the detected note is used
    };

    /** Whether a folder becomes a melodic instrument or a drum kit. */
    enum MappingMode
    {
        Melodic = 0,
        DrumKit = 1
    };

    /** How a file's root note was chosen (FileResult::outcome). */
    enum Outcome
    {
        Agreed = 0,         // name and audio give the same note
        UsedDetected = 1,   // they differ; the detected note was used
        KeptName = 2,       // they differ; the name's note was kept
        NameUnchecked = 3,  // the name gives a note, the audio none
        DetectedOnly = 4,   // only the audio gives a note
        NotPlaced = 5,      // neither does
        Duplicate = 6,      // another file holds the same place
        Unreadable = 7      // no reader gives its audio: left out, whatever its name says
    };

    /** What the analysis learned about one sample file, and where it was placed. */
    struct FileResult
    {
        juce::File file;
        int noteFromName = -1;
        int detectedNote = -1;
        int rootNote = -1;
        int velocityRank = -1;
        juce::String velocityToken;
        int roundRobin = 0;
        int outcome = NotPlaced;
        bool placedByUser = false;
        int autoRootNote = -1;
        int autoOutcome = NotPlaced;
    };

    /** The note (0..127) of the last valid note name in a file name without extension, or -1. */
    static int inferNoteNameFromFilename (const juce::String& name);

    /** The last number of one to three digits (0..127) standing alone in a name, or -1. */
    static int inferBareNumberFromFilename (const juce::String& name);

    /** Analyses every sample file directly inside the folder and returns the settled results in
        natural name order; a file that holds no playable audio is Unreadable and placed nowhere.
        An empty vector means failure, with the reason in error. */
    static std::vector<FileResult> analyseFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                  PitchSource pitchSource, juce::String& error);

    /** Makes sure no two results hold the same (root, velocity rank, take); losers become
        Duplicate and come back by themselves once the conflict is gone. */
    static void settleDuplicatesInResults (std::vector<FileResult>& results);

    /** Appends the files left out to unmatched and the placements worth knowing about to notes. */
    static void summariseResults (const std::vector<FileResult>& results,
                                  juce::StringArray& unmatched, juce::StringArray& notes);

    /** Maps a folder in one call (analysing it for a melodic instrument, reading names for a drum
        kit); returns none with error set when nothing could be placed. */
    static std::unique_ptr<Instrument> buildFromFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                        PitchSource pitchSource, juce::StringArray& unmatched,
                                                        juce::StringArray& notes, juce::String& error,
                                                        MappingMode mode);

    /** Maps a drum folder (subfolders included) from the file names alone, one file per key and
        velocity layer; a file that would get a key but holds no playable audio is left out
        (listed in unmatched) before it can take that key from another take. */
    static std::unique_ptr<Instrument> buildDrumKit (const juce::File& folder, juce::AudioFormatManager& formats,
                                                     juce::StringArray& unmatched, juce::StringArray& notes,
                                                     juce::String& error);

    /** Builds a melodic instrument from the placed results; none when no result is placed. */
    static std::unique_ptr<Instrument> buildFromResults (const juce::String& name,
                                                         const std::vector<FileResult>& results);
};
