#pragma once

#include "sampler/AutoMapper.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/**
    Decides, for each sample file of a melodic folder, on which note it belongs.

    It reads the note, velocity word and take from each file name (SampleNameReader), listens to
    a short stretch of the audio (PitchDetector) and weighs the two by the import's PitchSource.
    The results, one AutoMapper::FileResult per file in natural name order, go to
    FolderInstrumentBuilder; the import review edits them and asks for duplicates to be settled
    again. AutoMapper is the face the rest of the system calls.
*/
class FolderAnalyzer
{
public:
    using FileResult = AutoMapper::FileResult;

    /** Analyses the sample files directly inside the folder; see AutoMapper::analyseFolder. */
    static std::vector<FileResult> analyse (const juce::File& folder, juce::AudioFormatManager& formats,
                                            AutoMapper::PitchSource pitchSource, juce::String& error);

    /** The result of one file, reading its name and its audio; a file no reader gives audio of
        is Unreadable and placed nowhere. */
    static FileResult analyseFile (const juce::File& file, juce::AudioFormatManager& formats,
                                   AutoMapper::PitchSource pitchSource);

    /** Lets the best-founded result of each (root, velocity rank, take) hold it; see
        AutoMapper::settleDuplicatesInResults. */
    static void settleDuplicates (std::vector<FileResult>& results);

    /** Appends the texts the user is shown after an import; see AutoMapper::summariseResults. */
    static void summarise (const std::vector<FileResult>& results, juce::StringArray& unmatched, juce::StringArray& notes);

    /** The sample files (WAV, AIFF, FLAC, Ogg, any case) in a folder, hidden ones included,
        unsorted; with recursive set, those of every subfolder too. */
    static juce::Array<juce::File> listSampleFiles (const juce::File& folder, bool recursive);

    /** True when the path names an existing directory. */
    static bool isUsableFolder (const juce::File& folder);

    /** The error text of a path that is no folder. */
    static juce::String notAFolderText (const juce::File& folder);

    /** The error text of a folder where no file could be placed. */
    static const char* const noRootNoteText;
};
