/*
 * Forwards each call to the class that does the work and adds no checks or state of its own. A
 * folder becomes an instrument either in one call through buildFromFolder, or in two stages:
 * analyseFolder gives results, and buildFromResults maps them. Between the stages a caller may
 * edit the results, and then settles duplicates again before building.
 */
#include "sampler/AutoMapper.h"

#include "sampler/FolderAnalyzer.h"
#include "sampler/FolderInstrumentBuilder.h"
#include "sampler/SampleNameReader.h"

int AutoMapper::inferNoteNameFromFilename (const juce::String& name)
{
    // Note 0 is valid, so a missing note is recognised by a negative value and not by zero.
    return SampleNameReader::noteFromName (name);
}

int AutoMapper::inferBareNumberFromFilename (const juce::String& name)
{
    return SampleNameReader::bareNumberFromName (name);
}

std::vector<AutoMapper::FileResult> AutoMapper::analyseFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                               PitchSource pitchSource, juce::String& error)
{
    return FolderAnalyzer::analyse (folder, formats, pitchSource, error);
}

void AutoMapper::settleDuplicatesInResults (std::vector<FileResult>& results)
{
    FolderAnalyzer::settleDuplicates (results);
}

void AutoMapper::summariseResults (const std::vector<FileResult>& results, juce::StringArray& unmatched, juce::StringArray& notes)
{
    FolderAnalyzer::summarise (results, unmatched, notes);
}

std::unique_ptr<Instrument> AutoMapper::buildFromFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                         PitchSource pitchSource, juce::StringArray& unmatched,
                                                         juce::StringArray& notes, juce::String& error, MappingMode mode)
{
    return FolderInstrumentBuilder::fromFolder (folder, formats, pitchSource, unmatched, notes, error, mode);
}

std::unique_ptr<Instrument> AutoMapper::buildDrumKit (const juce::File& folder, juce::AudioFormatManager& formats,
                                                      juce::StringArray& unmatched, juce::StringArray& notes,
                                                      juce::String& error)
{
    // No pitch source is passed, since a drum kit never weighs a name against a detected note.
    return FolderInstrumentBuilder::drumKit (folder, formats, unmatched, notes, error);
}

std::unique_ptr<Instrument> AutoMapper::buildFromResults (const juce::String& name, const std::vector<FileResult>& results)
{
    // There is no error text on this path; a null result is the only sign of failure.
    return FolderInstrumentBuilder::fromResults (name, results);
}
