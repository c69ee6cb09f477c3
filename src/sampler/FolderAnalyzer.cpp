/*
 * Turns the audio files lying directly in one folder into root-note placements, weighing the note
 * in each file name against the pitch detected in its audio. analyse lists and sorts the files and
 * passes each through analyseFile, where chooseRoot settles the note and records the outcome.
 * settleDuplicates then needs the whole list, since it leaves one file per combination of note,
 * velocity rank and round robin. Each result also keeps its automatic placement apart, so settling
 * can be repeated after placements change. summarise turns the outcomes into text for the user.
 */
#include "sampler/FolderAnalyzer.h"

#include "sampler/PitchDetector.h"
#include "sampler/SampleNameReader.h"
#include "sampler/SamplerSound.h"
#include "sampler/UndecodableSamples.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

const char* const FolderAnalyzer::noRootNoteText = "Couldn't infer a root note for any audio file in this folder.";

namespace
{
// One semicolon-separated list, the form hasFileExtension takes. An extension added here gets its
// files listed, but they end as Unreadable unless the format manager can open them.
const char* const sampleFileExtensions = "wav;aif;aiff;flac;ogg";

// Lower is better: a hand placement beats everything, agreement beats a single source.
int priorityOf (const AutoMapper::FileResult& result) noexcept
{
    if (result.placedByUser)
        return 0;

    switch (result.outcome)
    {
        case AutoMapper::Agreed:        return 1;
        case AutoMapper::UsedDetected:  return 2;
        case AutoMapper::DetectedOnly:  return 2;
        // KeptName and NameUnchecked fall here: a root that rests on the name alone gives way to
        // one the audio supports.
        default:                        return 3;
    }
}

using Place = std::tuple<int, int, int>;

// The key under which two files collide. Two files at note 60 with the same velocity rank but
// round robins 1 and 2 have different keys, so both stay.
Place placeOf (const AutoMapper::FileResult& result) noexcept
{
    return { result.rootNote, result.velocityRank, result.roundRobin };
}

// Expects a negative note where a source found nothing; 0 counts as a real note. With 60 in the
// name and 72 heard, CheckAgainstAudio gives 72 and UsedDetected, while any other pitch source
// gives 60 and KeptName.
void chooseRoot (AutoMapper::FileResult& result, AutoMapper::PitchSource pitchSource) noexcept
{
    const bool named = result.noteFromName >= 0;
    const bool heard = result.detectedNote >= 0;

    if (named && heard && result.noteFromName == result.detectedNote)
    {
        result.rootNote = result.noteFromName;
        result.outcome = AutoMapper::Agreed;
    }
    else if (named && heard)
    {
        const bool useAudio = pitchSource == AutoMapper::CheckAgainstAudio;
        result.rootNote = useAudio ? result.detectedNote : result.noteFromName;
        result.outcome = useAudio ? AutoMapper::UsedDetected : AutoMapper::KeptName;
    }
    else if (named)
    {
        result.rootNote = result.noteFromName;
        result.outcome = AutoMapper::NameUnchecked;
    }
    else if (heard)
    {
        result.rootNote = result.detectedNote;
        result.outcome = AutoMapper::DetectedOnly;
    }
    else
    {
        result.rootNote = -1;
        result.outcome = AutoMapper::NotPlaced;
    }
}

juce::String noteText (int note)
{
    return note < 0 ? juce::String ("no note") : SampleNameReader::noteName (note);
}
} // namespace

bool FolderAnalyzer::isUsableFolder (const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && folder.isDirectory();
}

juce::String FolderAnalyzer::notAFolderText (const juce::File& folder)
{
    return "Not a folder: " + folder.getFullPathName();
}

// The order is whatever the directory search yields, so a caller that depends on order has to
// sort, as analyse does.
juce::Array<juce::File> FolderAnalyzer::listSampleFiles (const juce::File& folder, bool recursive)
{
    juce::Array<juce::File> files;

    // The extension test ignores case ("Piano_C4.WAV" counts), which the wildcard would not on Linux.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, recursive, "*",
                                                   juce::File::FollowSymlinks::noCycles))
        if (file.hasFileExtension (sampleFileExtensions))
            files.add (file);

    return files;
}

FolderAnalyzer::FileResult FolderAnalyzer::analyseFile (const juce::File& file, juce::AudioFormatManager& formats,
                                                        AutoMapper::PitchSource pitchSource)
{
    FileResult result;
    result.file = file;

    const auto name = file.getFileNameWithoutExtension();
    result.noteFromName = SampleNameReader::noteFromName (name);

    const auto tokens = SampleNameReader::readTokens (name, SampleNameReader::TakeRule::Melodic);
    result.velocityRank = tokens.velocityRank;
    result.velocityToken = tokens.velocityToken;
    result.roundRobin = tokens.take;

    // The reader is closed before the next file is opened: a folder may hold thousands.
    std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) };

    if (reader != nullptr && SamplerSound::readerHoldsAudio (*reader, file.getSize()))
    {
        result.detectedNote = PitchDetector::detectNote (*reader);
        chooseRoot (result, pitchSource);
    }
    else
    {
        // Placed by its name, a file without audio would take its key and half the way to the
        // neighbouring notes in silence.
        result.rootNote = -1;
        result.outcome = AutoMapper::Unreadable;
    }

    // Copied before settleDuplicates can overwrite the root with -1; its later runs restore from
    // this pair.
    result.autoRootNote = result.rootNote;
    result.autoOutcome = result.outcome;
    return result;
}

// On failure the list is empty and error holds the reason; on success error is left empty. Files
// that are merely NotPlaced do not fail the load.
std::vector<FolderAnalyzer::FileResult> FolderAnalyzer::analyse (const juce::File& folder, juce::AudioFormatManager& formats,
                                                                 AutoMapper::PitchSource pitchSource, juce::String& error)
{
    error.clear();

    if (! isUsableFolder (folder))
    {
        error = notAFolderText (folder);
        return {};
    }

    auto files = listSampleFiles (folder, false);
    // Natural order puts "take2" before "take10". The order also decides ties, because
    // settleDuplicates lets the earlier of two equal files keep the place.
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });

    std::vector<FileResult> results;

    for (const auto& file : files)
    {
        // Dot-files are resource-fork companions ("._Piano_C4.wav") or editor leftovers, never samples.
        if (file.getFileName().startsWithChar ('.'))
            continue;

        results.push_back (analyseFile (file, formats, pitchSource));
    }

    // Has to precede the all-Unreadable test: std::all_of is true for an empty range, and
    // results.front() would then have no element to return.
    if (results.empty())
    {
        error = noRootNoteText;
        return {};
    }

    // A folder where no file holds audio is no instrument at all: the load fails and names one.
    if (std::all_of (results.begin(), results.end(), [] (const FileResult& r) { return r.outcome == AutoMapper::Unreadable; }))
    {
        UndecodableSamples undecodable;
        undecodable.add (results.front().file);
        error = undecodable.failureText();
        return {};
    }

    settleDuplicates (results);
    return results;
}

void FolderAnalyzer::settleDuplicates (std::vector<FileResult>& results)
{
    // Losers of an earlier run get their automatic note back first, so they can compete again once
    // the file that beat them has moved. Left at -1, they would be skipped below.
    for (auto& result : results)
    {
        if (result.outcome == AutoMapper::Duplicate && ! result.placedByUser)
        {
            result.rootNote = result.autoRootNote;
            result.outcome = result.autoOutcome;
        }
    }

    std::map<Place, size_t> holders;

    for (size_t i = 0; i < results.size(); ++i)
    {
        if (results[i].rootNote < 0)
            continue;

        const auto [it, inserted] = holders.emplace (placeOf (results[i]), i);

        // Strictly lower, so a tie keeps the earlier file. With KeptName (3), Agreed (1) and
        // UsedDetected (2) on one place, in that order, the second file takes over from the first
        // and the third changes nothing.
        if (! inserted && priorityOf (results[i]) < priorityOf (results[it->second]))
            it->second = i;
    }

    // A second pass, because a place's final holder is known only after every file has been seen.
    // Each placed file has an entry in the map, so the lookup never inserts one.
    for (size_t i = 0; i < results.size(); ++i)
    {
        if (results[i].rootNote >= 0 && holders[placeOf (results[i])] != i)
        {
            results[i].rootNote = -1;
            results[i].outcome = AutoMapper::Duplicate;
        }
    }
}

// Appends to both arrays without clearing them.
void FolderAnalyzer::summarise (const std::vector<FileResult>& results, juce::StringArray& unmatched, juce::StringArray& notes)
{
    for (const auto& result : results)
    {
        const auto fileName = result.file.getFileName();

        switch (result.outcome)
        {
            case AutoMapper::UsedDetected:
                notes.add (fileName + ": filename suggested " + noteText (result.noteFromName)
                           + ", detected " + noteText (result.detectedNote) + " - used the detected pitch");
                break;

            case AutoMapper::DetectedOnly:
                notes.add (fileName + ": no note name in filename, used detected pitch " + noteText (result.detectedNote));
                break;

            case AutoMapper::NotPlaced:
                unmatched.add (fileName);
                break;

            case AutoMapper::Duplicate:
                unmatched.add (fileName + " (duplicate root note with another file)");
                break;

            case AutoMapper::Unreadable:
                unmatched.add (UndecodableSamples::entryFor (fileName));
                break;

            // Agreed, KeptName and NameUnchecked add no line, so a name kept against a different
            // detected pitch is not reported here.
            default:
                break;
        }
    }
}
