/*
 * Works on one instrument after a folder has been auto-mapped: its zones, results, channel and
 * shift are kept in the engine, and the functions here change that record and the channel's sounds
 * together. A folder load writes the record once the channel has accepted the instrument. A
 * transpose or re-apply then derives new sounds from those the synth holds and swaps them in
 * through replaceChannelSounds, which puts back what the install would reset. Results stay
 * unshifted, and the shift is kept beside them, so a re-apply can add it again.
 */
#include "sampler/SamplerEngineAutoMap.h"

#include "sampler/SamplerSound.h"

#include <set>

const char* const SamplerEngineAutoMap::nothingToTransposeText = "No auto-mapped instrument to transpose.";
const char* const SamplerEngineAutoMap::outOfRangeText = "Can't shift further - a sample would go out of MIDI range.";

namespace
{
using SoundList = std::vector<juce::SynthesiserSound::Ptr>;

// Accepts 0 as well, which the 1..16 range of loadable channels leaves out, so this guards
// indexing and not installing.
bool isChannelIndex (int channel) noexcept
{
    return channel >= 0 && channel <= 16;
}

/** A new sound with another mapping that shares the decoded audio of an existing one. */
juce::SynthesiserSound::Ptr remapped (const SamplerSound& from, const Zone& mapping, juce::AudioFormatManager& formats)
{
    // A zone without a source decodes nothing, so this costs no file access; the audio is then shared.
    auto sound = new SamplerSound (Zone(), formats, from.midiChannel);
    // The constructor has already set the channel. The format fields must travel with the audio,
    // because they tell how its bytes are to be read.
    sound->zone = mapping;
    sound->audio = from.audio;
    sound->is24Bit = from.is24Bit;
    sound->numFrames = from.numFrames;
    sound->numChannels = from.numChannels;
    sound->sourceSampleRate = from.sourceSampleRate;
    return sound;
}

// The pointers are borrowed from the synth, so callers build their replacements from them before
// replaceChannelSounds swaps the channel's sounds.
std::vector<SamplerSound*> soundsOfChannel (SamplerEngine& engine, int channel)
{
    std::vector<SamplerSound*> sounds;

    for (int i = 0; i < engine.synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<SamplerSound*> (engine.synth.getSound (i).get()))
            if (sound->midiChannel == channel)
                sounds.push_back (sound);

    return sounds;
}
} // namespace

// Installs the sounds in the channel keeping its texts, range, source and the auto-map results,
// which a plain install would treat as belonging to a new instrument.
void SamplerEngineAutoMap::replaceChannelSounds (SamplerEngine& engine, int channel, const std::vector<juce::SynthesiserSound::Ptr>& sounds)
{
    auto& record = engine.channels[(size_t) channel];
    // Moved out before the install and moved back after it, which spares a copy of the whole list.
    auto results = std::move (engine.lastAutoMapResults);
    const auto source = record.sources;
    const auto keyRange = record.loadedKeyRange;
    const bool loaded = record.instrumentLoaded;

    // The record's own texts and range go back in as arguments, so only the sounds differ
    // afterwards.
    engine.applySoundsForChannel (channel, record.instrumentNames, record.instrumentAbouts,
                                  record.instrumentRangeLow, record.instrumentRangeHigh, sounds);

    engine.lastAutoMapResults = std::move (results);
    record.sources = source;
    record.loadedKeyRange = keyRange;
    record.instrumentLoaded = loaded;
}

bool SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (SamplerEngine& engine, int channel, const juce::File& folder,
                                                               AutoMapper::PitchSource pitchSource, juce::StringArray& unmatched,
                                                               juce::StringArray& notes, juce::String& error)
{
    if (! SamplerEngine::isValidChannel (channel))
        return false;

    auto instrument = AutoMapper::buildFromFolder (folder, engine.formatManager, pitchSource, unmatched, notes, error,
                                                   AutoMapper::Melodic);

    if (instrument == nullptr)
        return false;

    // Taken before the instrument is moved into the channel, since the record needs zones of its
    // own to shift later.
    auto copy = std::make_unique<Instrument> (*instrument);

    // The mapper left out the files no reader opens; a sample that fails only while decoding is
    // listed with them, and a map where none decodes fails leaving the channel and record alone.
    if (! engine.applyInstrumentForChannel (channel, std::move (instrument), error, unmatched))
        return false;

    // The record changes only from here on, so a failed map or install leaves the previous one
    // whole.
    engine.lastAutoMappedInstrument = std::move (copy);
    engine.lastAutoMappedChannel = channel;
    // With no results, reapplyAutoMapResults returns false until the list is filled again.
    engine.lastAutoMapResults.clear();
    engine.lastAutoMapTranspose = 0;
    return true;
}

bool SamplerEngineAutoMap::loadFileOrFolderForChannel (SamplerEngine& engine, int channel, const juce::File& fileOrFolder,
                                                       juce::String& error)
{
    // A path that does not exist is no directory either, so it takes this way and gets its error
    // from the file loader.
    if (! fileOrFolder.isDirectory())
        return engine.loadInstrumentForChannel (channel, fileOrFolder, error);

    // Reloading a path is no new auto-map: the record of the map under review stays with its
    // channel, or its window would transpose or discard this channel instead. Only a load into
    // that very channel replaces what was reviewed.
    auto mappedInstrument = std::move (engine.lastAutoMappedInstrument);
    auto mappedResults = std::move (engine.lastAutoMapResults);
    const int mappedChannel = engine.lastAutoMappedChannel;
    const int mappedTranspose = engine.lastAutoMapTranspose;

    juce::StringArray unmatched, notes;
    const bool loaded = loadInstrumentFromFolderForChannel (engine, channel, fileOrFolder, AutoMapper::FileNames, unmatched, notes, error);

    // With a map under review on channel 3, loading a folder into channel 5 restores the record
    // for 3, while a successful load into 3 keeps the new one. A failed load restores it too,
    // because the instrument and results were moved out above.
    if (! loaded || channel != mappedChannel)
    {
        engine.lastAutoMappedInstrument = std::move (mappedInstrument);
        engine.lastAutoMapResults = std::move (mappedResults);
        engine.lastAutoMappedChannel = mappedChannel;
        engine.lastAutoMapTranspose = mappedTranspose;
    }

    return loaded;
}

bool SamplerEngineAutoMap::transposeLastAutoMappedInstrument (SamplerEngine& engine, int semitones, juce::String& error)
{
    error.clear();
    auto& record = engine.lastAutoMappedInstrument;

    if (record == nullptr || record->zones.empty())
    {
        error = nothingToTransposeText;
        return false;
    }

    // Checks the whole instrument before anything moves, so a refusal leaves no zone half shifted.
    // A root of 120 accepts +7 (127) and refuses +8 (128). The sum is made in 64 bits so that a
    // huge shift cannot overflow.
    for (const auto& zone : record->zones)
    {
        const auto root = (int64_t) zone.rootNote + semitones;

        if (root < 0 || root > 127)
        {
            error = outOfRangeText;
            return false;
        }
    }

    for (auto& zone : record->zones)
        zone.rootNote += semitones;

    const int channel = engine.lastAutoMappedChannel;

    if (SamplerEngine::isValidChannel (channel))
    {
        SoundList shifted;

        for (auto* sound : soundsOfChannel (engine, channel))
        {
            // Starts from the sound's own zone, so key range, velocities and source stay and only
            // the root moves.
            auto mapping = sound->zone;
            mapping.rootNote += semitones;
            shifted.push_back (remapped (*sound, mapping, engine.formatManager));
        }

        replaceChannelSounds (engine, channel, shifted);
    }

    // Adds up over calls: +2 and then -5 leaves -3, which a re-apply adds to the unshifted
    // results.
    engine.lastAutoMapTranspose += semitones;
    return true;
}

bool SamplerEngineAutoMap::reapplyAutoMapResults (SamplerEngine& engine)
{
    const int channel = engine.lastAutoMappedChannel;

    if (engine.lastAutoMapResults.empty() || ! isChannelIndex (channel))
        return false;

    const auto name = engine.lastAutoMappedInstrument != nullptr ? engine.lastAutoMappedInstrument->name : juce::String();
    const auto built = AutoMapper::buildFromResults (name, engine.lastAutoMapResults);

    auto record = std::make_unique<Instrument>();
    record->name = name;

    // When nothing could be built the record keeps its name but has no zones, and the channel ends
    // up without sounds.
    if (built != nullptr)
        record->zones = built->zones;

    // Edited roots may no longer fit the kept shift, so they are clamped here and not refused: 126
    // with a shift of +3 becomes 127.
    for (auto& zone : record->zones)
        zone.rootNote = juce::jlimit (0, 127, zone.rootNote + engine.lastAutoMapTranspose);

    if (SamplerEngine::isValidChannel (channel))
    {
        // Files that already have a sound keep their decoded audio and only take the new mapping.
        SoundList sounds;
        // Lower-case paths of the files that already have a sound, matching the case-insensitive
        // comparison below.
        std::set<juce::String> covered;

        for (auto* sound : soundsOfChannel (engine, channel))
        {
            const auto path = sound->zone.sampleFile.getFullPathName();
            const Zone* match = nullptr;

            // The search runs to the end, so the last zone naming the file wins if there are
            // several.
            for (const auto& zone : record->zones)
                if (zone.sampleFile.getFullPathName().equalsIgnoreCase (path))
                    match = &zone;

            // A sound whose file is no longer placed is not carried over and so leaves the
            // channel.
            if (match == nullptr)
                continue;

            // Only the root, key, velocity and round-robin fields come from the results; the rest
            // of the zone stays as the sound had it.
            auto mapping = sound->zone;
            mapping.rootNote = match->rootNote;
            mapping.loNote = match->loNote;
            mapping.hiNote = match->hiNote;
            mapping.loVelocity = match->loVelocity;
            mapping.hiVelocity = match->hiVelocity;
            mapping.roundRobin = match->roundRobin;
            sounds.push_back (remapped (*sound, mapping, engine.formatManager));
            covered.insert (path.toLowerCase());
        }

        for (const auto& zone : record->zones)
        {
            if (covered.count (zone.sampleFile.getFullPathName().toLowerCase()) > 0)
                continue;

            // Decodes on the calling thread. The unique_ptr deletes a sound that got no frames;
            // release hands a good one to the list's reference counting.
            auto sound = std::make_unique<SamplerSound> (zone, engine.formatManager, channel);

            if (sound->numFrames > 0)
                sounds.emplace_back (sound.release());
        }

        replaceChannelSounds (engine, channel, sounds);
    }

    // Replaced last, because the name and the zones above were still read from the old record and
    // the new one.
    engine.lastAutoMappedInstrument = std::move (record);
    return true;
}

void SamplerEngineAutoMap::setLastAutoMappedAbout (SamplerEngine& engine, const juce::String& text)
{
    if (engine.lastAutoMappedInstrument == nullptr)
        return;

    const auto trimmed = text.trim();
    engine.lastAutoMappedInstrument->about = trimmed;

    // Keeps a channel number outside 0..16 from being used as an index.
    if (isChannelIndex (engine.lastAutoMappedChannel))
        engine.channels[(size_t) engine.lastAutoMappedChannel].instrumentAbouts = trimmed;
}

// A later reapplyAutoMapResults takes the name from this record, so the new name lasts through it.
void SamplerEngineAutoMap::renameLastAutoMapped (SamplerEngine& engine, const juce::String& name)
{
    if (engine.lastAutoMappedInstrument == nullptr)
        return;

    engine.lastAutoMappedInstrument->name = name;

    if (isChannelIndex (engine.lastAutoMappedChannel))
        engine.channels[(size_t) engine.lastAutoMappedChannel].instrumentNames = name;
}
