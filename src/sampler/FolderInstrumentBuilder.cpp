#include "sampler/FolderInstrumentBuilder.h"

#include "sampler/FolderAnalyzer.h"
#include "sampler/SampleNameReader.h"
#include "sampler/SamplerSound.h"
#include "sampler/UndecodableSamples.h"

#include <algorithm>
#include <map>

const char* const FolderInstrumentBuilder::noDrumKeyText =
    "Couldn't work out a key for any audio file. Name the files with a key (e.g. \"Kick_C1\" or "
    "\"Snare_038\") or by drum (kick, snare, hihat, tom, crash, ride ...).";

namespace
{
struct Entry
{
    juce::File file;
    int take = 0;
};

struct Sample
{
    juce::File file;
    int velocityRank = -1;
    int take = 1;
};

std::unique_ptr<Instrument> newMappedInstrument (const juce::String& name)
{
    auto instrument = std::make_unique<Instrument>();
    instrument->name = name;
    return instrument;
}

Zone zoneFor (const juce::File& file, int root, int lowKey, int highKey, juce::Range<int> velocities, int roundRobin)
{
    Zone zone;
    zone.sampleFile = file;
    zone.rootNote = root;
    zone.loNote = lowKey;
    zone.hiNote = highKey;
    zone.loVelocity = velocities.getStart();
    zone.hiVelocity = velocities.getEnd();
    zone.roundRobin = roundRobin;
    return zone;
}

// Small numbers in a drum name are take or variation numbers ("Kick_1"), not keys.
constexpr int lowestBareDrumKey = 24;

int keyFromDrumName (const juce::String& name)
{
    // Where the name says which drum it is, a word ending in a note letter with a take number
    // after it ("Snare-1", "ride2") is that drum's word, not a key: read as E-1, the snare would
    // land on key 4 together with "Ride-1" and "Tambourine-1". A name without a drum word keeps
    // every note name, as nothing else would give it a key ("Djembe3 Slap").
    using NoteNames = SampleNameReader::NoteNames;
    const auto noteNames = SampleNameReader::drumNoteForPath (name) >= 0 ? NoteNames::NotAtWordEnd : NoteNames::All;

    if (SampleNameReader::containsNoteName (name, noteNames))
    {
        const int note = SampleNameReader::noteFromName (name, noteNames);
        return note >= 0 ? note : SampleNameReader::bareNumberFromName (name);
    }

    const int number = SampleNameReader::bareNumberFromName (name);
    return number >= lowestBareDrumKey ? number : -1;
}

const juce::String anotherTakeText = " (another take of the same drum, not used)";
} // namespace

juce::Range<int> FolderInstrumentBuilder::velocityLayer (int k, int layerCount) noexcept
{
    const int low = k == 0 ? 0 : k * 127 / layerCount + 1;
    const int high = (k + 1) * 127 / layerCount;
    return { low, high };
}

std::unique_ptr<Instrument> FolderInstrumentBuilder::fromFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                                 AutoMapper::PitchSource pitchSource, juce::StringArray& unmatched,
                                                                 juce::StringArray& notes, juce::String& error,
                                                                 AutoMapper::MappingMode mode)
{
    error.clear();
    unmatched.clear();
    notes.clear();

    if (! FolderAnalyzer::isUsableFolder (folder))
    {
        error = FolderAnalyzer::notAFolderText (folder);
        return {};
    }

    if (mode == AutoMapper::DrumKit)
        return drumKit (folder, formats, unmatched, notes, error);

    const auto results = FolderAnalyzer::analyse (folder, formats, pitchSource, error);

    if (results.empty())
        return {};

    FolderAnalyzer::summarise (results, unmatched, notes);
    auto instrument = fromResults (folder.getFileName(), results);

    if (instrument == nullptr)
        error = FolderAnalyzer::noRootNoteText;

    return instrument;
}

std::unique_ptr<Instrument> FolderInstrumentBuilder::drumKit (const juce::File& folder, juce::AudioFormatManager& formats,
                                                              juce::StringArray& unmatched, juce::StringArray& notes,
                                                              juce::String& error)
{
    auto files = FolderAnalyzer::listSampleFiles (folder, true);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });

    std::map<int, std::map<int, Sample>> cells;
    UndecodableSamples undecodable;

    for (const auto& file : files)
    {
        const auto name = file.getFileNameWithoutExtension();
        int key = keyFromDrumName (name);
        const bool keyFromDrumWord = key < 0;

        if (keyFromDrumWord)
        {
            key = SampleNameReader::drumNoteForPath (file.getRelativePathFrom (folder));

            if (key < 0)
            {
                unmatched.add (file.getFileName());
                continue;
            }
        }

        // Only the header is read. A file without audio would hold its key in silence and could
        // push a playable take of the same drum out of its cell.
        if (! SamplerSound::fileHoldsAudio (file, formats))
        {
            undecodable.add (file);
            unmatched.add (UndecodableSamples::entryFor (file.getFileName()));
            continue;
        }

        if (keyFromDrumWord)
            notes.add (file.getFileName() + ": no key in the name, put on " + SampleNameReader::noteName (key)
                       + " (key " + juce::String (key) + ") from its name");

        const auto tokens = SampleNameReader::readTokens (name, SampleNameReader::TakeRule::DrumKit);
        const Sample sample { file, tokens.velocityRank, tokens.take };
        auto& layers = cells[key];
        const auto held = layers.find (sample.velocityRank);

        if (held == layers.end())
        {
            layers.emplace (sample.velocityRank, sample);
        }
        else if (sample.take >= held->second.take)
        {
            unmatched.add (file.getFileName() + anotherTakeText);
        }
        else
        {
            // The lowest take is the one a player would call the first hit of that drum.
            unmatched.add (held->second.file.getFileName() + anotherTakeText);
            held->second = sample;
        }
    }

    if (cells.empty())
    {
        // Every file that had a key was unreadable: that, not the names, is what stopped the kit.
        error = undecodable.isEmpty() ? juce::String (noDrumKeyText) : undecodable.failureText();
        return {};
    }

    auto instrument = newMappedInstrument (folder.getFileName());

    for (const auto& [key, layers] : cells)
    {
        int k = 0;

        for (const auto& [rank, sample] : layers)
            instrument->zones.push_back (zoneFor (sample.file, key, key, key, velocityLayer (k++, (int) layers.size()), 0));
    }

    return instrument;
}

std::unique_ptr<Instrument> FolderInstrumentBuilder::fromResults (const juce::String& name, const std::vector<FileResult>& results)
{
    std::map<int, std::map<int, std::vector<Entry>>> groups;

    for (const auto& result : results)
        if (result.rootNote >= 0 && result.rootNote <= 127)
            groups[result.rootNote][result.velocityRank].push_back ({ result.file, result.roundRobin });

    if (groups.empty())
        return {};

    auto instrument = newMappedInstrument (name);

    std::vector<int> roots;

    for (const auto& group : groups)
        roots.push_back (group.first);

    for (size_t i = 0; i < roots.size(); ++i)
    {
        // Each root reaches halfway to its neighbours; a key in the exact middle goes to the lower root.
        const int lowKey = i == 0 ? 0 : (roots[i - 1] + roots[i]) / 2 + 1;
        const int highKey = i + 1 == roots.size() ? 127 : (roots[i] + roots[i + 1]) / 2;
        const auto& layers = groups[roots[i]];
        int k = 0;

        for (const auto& layer : layers)
        {
            const auto velocities = velocityLayer (k++, (int) layers.size());
            auto entries = layer.second;

            std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
            {
                if (a.take != b.take)
                    return a.take < b.take;

                return a.file.getFileName().compareNatural (b.file.getFileName(), false) < 0;
            });

            int highestTake = 0;

            for (const auto& entry : entries)
                highestTake = std::max (highestTake, entry.take);

            // Files without a take join the round robin after the numbered ones, so no take is lost.
            int nextFreeTake = highestTake + 1;

            for (const auto& entry : entries)
            {
                const int roundRobin = entry.take >= 1 ? entry.take : (highestTake < 1 ? 0 : nextFreeTake++);
                instrument->zones.push_back (zoneFor (entry.file, roots[i], lowKey, highKey, velocities, roundRobin));
            }
        }
    }

    return instrument;
}
