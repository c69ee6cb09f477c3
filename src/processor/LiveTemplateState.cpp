/*
 * Turns the live template into a complete copy that can be compared or saved, and brings the files
 * a template names, instruments and MIDI imports, into the sampler and the engine. A snapshot
 * needs the parameters pushed into the live template first; it then copies the template and fills
 * in what is kept elsewhere: instrument paths, mute flags and, under host tempo, the template's
 * own tempo. Loading tries the cheapest source first and records each channel's outcome, so that
 * later snapshots find the path there. Instruments go by MIDI channel, imported notes and part
 * states by part index.
 */
#include "processor/LiveTemplate.h"

#include "base/FileModificationTime.h"
#include "engine/GenerativeEngine.h"
#include "engine/MidiImportParser.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/ProcessorTransport.h"
#include "processor/TemplatePreload.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAutoMap.h"

#include <set>

namespace
{
// Needed again after each change of mode, because a default rule is derived from the mode. Parts
// whose rule was chosen by hand keep it.
void applyDefaultScaleRules (GenerativeTemplate& t)
{
    for (auto& part : t.parts)
        if (part.scaleRuleIsDefault)
            part.scaleRule = GenerativeTemplate::defaultScaleRule (t.mode);
}

// Tells whether a channel was loaded for all 128 MIDI notes; one loaded for a narrower range lacks
// sounds that a template load needs.
bool keyRangeCoversEverything (const SamplerEngine::KeyRange& range)
{
    return range.low <= 0 && range.high >= 127;
}
} // namespace

// Pushes even while audio runs, so the snapshot holds the current parameter values and not those
// of the last block.
GenerativeTemplate LiveTemplate::buildLiveTemplateSnapshot (SnapshotFor purpose) const
{
    pushParametersIntoLiveTemplate (ParameterPush::always);
    return snapshotOfLiveTemplate (purpose);
}

void LiveTemplate::pushParametersIntoLiveTemplate (ParameterPush when) const
{
    // A running device has pushed them at the start of its last block; holding processing off
    // for a check made several times a second would cost blocks of sound.
    if (when == ParameterPush::unlessAudioRuns && siblings.suspender.isAudioRunning())
        return;

    // The audio block runs the same push; the two must never write the live template at once.
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.parameterMirror.updateEngineParameters();
}

// Does not push the parameters itself: a caller that skips pushParametersIntoLiveTemplate gets the
// values of the last push. Only the copy is changed here, never the live template.
GenerativeTemplate LiveTemplate::snapshotOfLiveTemplate (SnapshotFor purpose) const
{
    auto snapshot = siblings.templateEdits.copyLiveTemplate();

    // The host's tempo has replaced the template's in the engine; the parameter still holds the
    // template's own.
    if (siblings.transport.isFollowingHostTempo())
        snapshot.tempoBpm = siblings.parameterMirror.parameterValue (ParamIDs::generativeTempo);

    for (size_t i = 0; i < snapshot.parts.size(); ++i)
    {
        auto& part = snapshot.parts[i];
        const int channel = part.midiChannel;

        const auto instrument = siblings.channelInstruments.getInstrumentFile (channel);
        part.instrument = instrument.isNotEmpty() ? juce::File (instrument) : juce::File();
        // Parts past the engine's flags have no mute flag to read and are stored as unmuted.
        part.muted = i < (size_t) GenerativeEngine::numFlags && siblings.generativeEngine.isPartMuted (i);

        // A watched part means nothing while look-ahead is off; a fixed 0 keeps two snapshots from
        // differing by it alone.
        if (! part.lookAheadEnabled)
            part.lookAheadWatchPart = 0;
    }

    // With a key plan running, the key and mode are taken from its first entry, so the snapshot
    // does not depend on how far the plan has played.
    if (snapshot.keyScalePlan.keyScaleScheduleEnabled && ! snapshot.keyScalePlan.keyScaleChanges.empty())
    {
        snapshot.key = snapshot.keyScalePlan.keyScaleChanges.front().root;
        snapshot.mode = snapshot.keyScalePlan.keyScaleChanges.front().mode;
        applyDefaultScaleRules (snapshot);
    }

    // A template with named states is stored as its first state: whatever state plays now, the
    // file must open the same way every time.
    if (purpose == SnapshotFor::file && ! snapshot.states.empty())
    {
        const auto& state = snapshot.states.front();

        snapshot.key = state.key;
        snapshot.mode = state.mode;
        snapshot.tempoBpm = state.tempoBpm;
        snapshot.keyScalePlan = state.keyScalePlan;

        // An enabled plan of the state outranks the state's own key and mode, as it does for the
        // template above.
        if (state.keyScalePlan.keyScaleScheduleEnabled && ! state.keyScalePlan.keyScaleChanges.empty())
        {
            snapshot.key = state.keyScalePlan.keyScaleChanges.front().root;
            snapshot.mode = state.keyScalePlan.keyScaleChanges.front().mode;
        }

        const auto& fields = GenerativeTemplate::stateFields();
        // A state may hold settings for fewer parts than there are now. With 5 parts and 3
        // settings, parts 0 to 2 are overwritten and parts 3 and 4 keep their present values.
        const size_t count = std::min (snapshot.parts.size(), state.parts.size());

        for (size_t i = 0; i < count; ++i)
        {
            auto& part = snapshot.parts[i];
            const auto& setting = state.parts[i];

            // Values are matched by field name, so a name that no field carries is skipped.
            for (const auto& [name, value] : setting.values)
                for (const auto& field : fields)
                    if (name == field.name)
                        field.set (part, value);

            // The state's mute is stored as a level of -100 dB; part.muted still holds the
            // engine's flag read above.
            part.gainDb = setting.muted ? -100.0f : setting.volumeDb;
        }

        applyDefaultScaleRules (snapshot);
    }

    return snapshot;
}

//==============================================================================
void LiveTemplate::clearChannelsOfPartsWithoutInstrument()
{
    // Channels can be shared, so the named ones are collected before anything is cleared. If two
    // parts use channel 3 and only the second names an instrument, channel 3 is kept.
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;
    std::set<int> namedChannels;

    for (const auto& part : parts)
        if (part.instrument.getFullPathName().isNotEmpty())
            namedChannels.insert (part.midiChannel);

    for (const auto& part : parts)
    {
        const int channel = part.midiChannel;

        if (! SamplerEngine::isValidChannel (channel) || namedChannels.count (channel) > 0)
            continue;

        siblings.channelInstruments.clearChannel (channel);
    }
}

// A stop leaves the instruments installed so far in place and skips the MIDI imports as well.
void LiveTemplate::loadEachPartsOwnInstrument (const std::function<bool()>& shouldStop)
{
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;

    for (const auto& part : parts)
    {
        // One instrument can take seconds to decode: a load that is no longer wanted (an offline
        // measurement being cancelled) ends between two of them.
        if (shouldStop != nullptr && shouldStop())
            return;

        const auto path = part.instrument.getFullPathName();
        const int channel = part.midiChannel;

        if (path.isEmpty() || ! SamplerEngine::isValidChannel (channel))
            continue;

        // Set before any loading, so that a narrower range left from an earlier load does not cut
        // this one short.
        siblings.samplerEngine.setLoadKeyRange (channel, { 0, 127 });

        // The samples an instrument file names that could not be decoded are told with the files
        // a folder's auto-map left out.
        juce::StringArray leftOut;
        bool loaded = siblings.templatePreload.installPreloadedSounds (part.instrument, channel, leftOut);

        if (! loaded)
        {
            const auto& source = siblings.samplerEngine.getChannel (channel).sources;
            // The channel's present sounds are kept only if they came from this same file,
            // unchanged in time and size, over the full key range. A folder is always mapped
            // again.
            loaded = ! part.instrument.isDirectory()
                     && siblings.samplerEngine.getChannel (channel).instrumentLoaded
                     && source.path.isNotEmpty() && source.path == path
                     && part.instrument.existsAsFile()
                     && fileModificationTimeMs (part.instrument) == source.modificationTime
                     && part.instrument.getSize() == source.size
                     && keyRangeCoversEverything (siblings.samplerEngine.getChannel (channel).loadedKeyRange);
        }

        if (! loaded)
        {
            juce::String error;

            if (part.instrument.isDirectory())
            {
                juce::StringArray unmatched, notes;
                loaded = SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (siblings.samplerEngine, channel, part.instrument,
                                                                                   AutoMapper::FileNames, unmatched, notes, error);
                unmatchedFiles.addArray (unmatched);
            }
            else
            {
                loaded = siblings.samplerEngine.loadInstrumentForChannel (channel, part.instrument, error, leftOut);
            }
        }

        unmatchedFiles.addArray (leftOut);

        if (loaded)
        {
            siblings.channelInstruments.recordLoaded (channel, path);
        }
        else
        {
            // The old sounds must not play under a part that names another instrument. The path is
            // kept as missing, and the list gets an entry made of part name and path.
            siblings.channelInstruments.clearChannel (channel);
            siblings.channelInstruments.setMissingInstrumentFile (channel, path);
            missingInstrumentFiles.add (part.name + ": " + path);
        }
    }

    // Imported notes and part states are indexed by part, whatever MIDI channel the part uses.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto& part = parts[i];

        if (part.kind != GenerativePart::MidiImport || part.importedMidi.getFullPathName().isEmpty())
            continue;

        auto parsed = MidiImportParser::parseFile (part.importedMidi, part.midiNoteLengthQuantize,
                                                   part.midiMelodyOnly, part.midiSnapTriplets);
        // An import that cannot be parsed leaves the engine's notes and position for this part as
        // they were.
        if (parsed.failed)
            continue;

        // Counted before the move below empties the parsed notes.
        const auto noteCount = (int64_t) parsed.notes.size();

        if (i < siblings.generativeEngine.getMidiImports().size())
            siblings.generativeEngine.getMidiImports()[i] = std::move (parsed);

        if ((int) i < siblings.generativeEngine.getNumPartStates())
        {
            auto& state = siblings.generativeEngine.getPartState ((int) i);
            // Keeps the play position inside the new list: position 40 with 25 notes becomes 24,
            // and an empty list gives 0.
            state.midiNoteIndex = noteCount > 0 ? std::min (state.midiNoteIndex, noteCount - 1) : 0;
        }
    }
}
