#include "processor/LiveTemplateJobs.h"

#include "engine/GenerativeEngine.h"
#include "engine/MidiEmptyMeasures.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

// Filling a part from something other than an instrument file: a folder of samples mapped by the
// sampler, or a Standard MIDI File parsed on the MIDI-import pool. Results come back on the
// message thread; a result that a newer request has superseded is dropped without a word.

namespace
{
const char* const pitchClassNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String keyName (int root, bool minor)
{
    return juce::String (pitchClassNames[juce::jlimit (0, 11, root)]) + (minor ? " Minor" : " Major");
}

juce::String emptyMeasures (int count)
{
    return juce::String (count) + " empty measure" + (count != 1 ? "s" : "");
}

/** Leading and trailing silence and the longest inner run of empty measures, as phrases. */
juce::StringArray emptyMeasurePhrases (const ParsedMidiImport& import, int numerator, int denominator)
{
    juce::StringArray phrases;
    const auto empty = MidiEmptyMeasures::of (import, numerator, denominator);

    if (empty.leading > 0)
        phrases.add ("starts with " + emptyMeasures (empty.leading));

    if (empty.trailing > 0)
        phrases.add ("ends with " + emptyMeasures (empty.trailing));

    // A single empty measure between phrases is ordinary music, not a second theme.
    if (empty.longestGap >= 2)
        phrases.add ("has " + juce::String (empty.longestGap) + " empty measures in a row from measure "
                     + juce::String (empty.longestGapStart));

    return phrases;
}
} // namespace

//==============================================================================
void LiveTemplateJobs::loadInstrumentFromFolderAsync (const juce::File& folder, AutoMapper::PitchSource pitchSource,
                                                      AutoMapper::MappingMode mappingMode, InstrumentLoadCallback callback)
{
    auto& edits = siblings.templateEdits;

    if (siblings.generativeEngine.getLiveTemplate().parts.empty())
        edits.addGenerativePart();

    const int channel = siblings.generativeEngine.getLiveTemplate().parts.empty() ? 1 : edits.getSelectedChannel();
    pathBeforeAutoMap = siblings.channelInstruments.getInstrumentFile (channel);

    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (siblings.lifetimeToken);

    siblings.samplerAsync.loadInstrumentFromFolderForChannelAsync (channel, folder, pitchSource, mappingMode,
        [this, alive, channel, folder, callback]
        (bool ok, const juce::StringArray& notes, const juce::StringArray& warnings, const juce::String& error)
        {
            if (ok && alive.lock() != nullptr)
            {
                siblings.channelInstruments.recordLoaded (channel, folder.getFullPathName());
                siblings.templateEdits.snapPartRangeToInstrument();

                // A mapped kit cannot be mapped again the same way from a step, so it records
                // none, and older steps would refer to lanes that are gone.
                if (siblings.templateEdits.syncDrumLanesToInstrument())
                    siblings.undoHistory.clear();
            }

            if (callback != nullptr)
                callback (ok, notes, warnings, error);
        });
}

void LiveTemplateJobs::cancelAutoMapImport()
{
    const int channel = siblings.samplerEngine.getLastAutoMappedChannel();
    const bool validChannel = SamplerEngine::isValidChannel (channel);

    if (validChannel)
        siblings.samplerEngine.clearInstrumentForChannel (channel);

    // The whole record goes, its channel with it, so a second discard cannot clear a channel
    // that has been given another instrument since.
    siblings.samplerEngine.forgetLastAutoMap();

    if (! validChannel)
        return;

    siblings.channelInstruments.setInstrumentFile (channel, {});

    const auto previous = pathBeforeAutoMap;
    pathBeforeAutoMap = {};

    if (previous.isEmpty() || ! juce::File::isAbsolutePath (previous) || ! juce::File (previous).exists())
        return;

    // Only the part that owns the channel gets its instrument back; after the selection has moved
    // on, a reload would land in another part's channel.
    const int selectedChannel = siblings.generativeEngine.getLiveTemplate().parts.empty() ? 1 : siblings.templateEdits.getSelectedChannel();

    if (channel != selectedChannel)
        return;

    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (siblings.lifetimeToken);

    loadInstrumentAsync (juce::File (previous), [this, alive] (bool, const juce::StringArray&, const juce::StringArray&, const juce::String&)
    {
        if (alive.lock() != nullptr && siblings.onHistoryChanged)
            siblings.onHistoryChanged();
    });
}

//==============================================================================
void LiveTemplateJobs::loadImportedMidiAsync (const juce::File& file, MidiImportCallback callback)
{
    const bool hadPart = ! siblings.generativeEngine.getLiveTemplate().parts.empty();
    const int partIndex = hadPart ? siblings.parameterMirror.getSelectedPartIndex() : 0;

    const auto quantise = (GenerativePart::MidiQuantize) (int) siblings.parameterMirror.parameterValue (ParamIDs::generativeMidiNoteLengthQuantize);
    const bool melodyOnly = siblings.parameterMirror.parameterValue (ParamIDs::generativeMidiMelodyOnly) >= 0.5f;
    const bool snapTriplets = siblings.parameterMirror.parameterValue (ParamIDs::generativeMidiSnapTriplets) >= 0.5f;

    const int request = ++midiImportGeneration;
    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (siblings.lifetimeToken);

    // The job takes its own copy of the hook: the message thread may set another meanwhile.
    midiImportPool.addJob ([this, alive, file, quantise, melodyOnly, snapTriplets, request, partIndex, hadPart, callback,
                            beforeParse = beforeMidiParse]
    {
        if (beforeParse != nullptr)
            beforeParse (file);

        auto parsed = std::make_shared<ParsedMidiImport> (MidiImportParser::parseFile (file, quantise, melodyOnly, snapTriplets));

        juce::MessageManager::callAsync ([this, alive, file, parsed, request, partIndex, hadPart, callback]
        {
            if (alive.lock() == nullptr || midiImportGeneration.load() != request)
                return;

            if (parsed->failed)
            {
                // The part keeps its notes, kind and file: nothing of this import was installed.
                if (callback != nullptr)
                    callback (false, parsed->errorMessage, {}, parsed->keyRoot, parsed->isMinor);

                return;
            }

            juce::String warnings;

            {
                // The audio block replays the part's notes and moves its cursor in every block,
                // and reads its kind to choose how it plays; it also writes the meter that the
                // warnings measure in.
                const ScopedProcessingSuspend suspend (siblings.suspender);
                const auto& templ = siblings.generativeEngine.getLiveTemplate();
                warnings = midiImportWarnings (file, *parsed, templ.meterNumerator, templ.meterDenominator);

                auto& imports = siblings.generativeEngine.getMidiImports();

                if (partIndex < (int) imports.size())
                {
                    auto& old = imports[(size_t) partIndex];
                    const bool restart = old.notes.empty() || parsed->notes.empty();

                    if (partIndex < (int) siblings.generativeEngine.getNumPartStates())
                    {
                        auto& cursor = siblings.generativeEngine.getPartState ((size_t) partIndex).midiNoteIndex;
                        cursor = restart ? 0 : juce::jmin (cursor, (int64_t) parsed->notes.size() - 1);
                    }

                    old = *parsed;

                    // Kind and file change together with the notes, so the part never names a
                    // file whose notes it does not play.
                    auto& parts = siblings.generativeEngine.getLiveTemplate().parts;

                    if (hadPart && partIndex < (int) parts.size())
                    {
                        parts[(size_t) partIndex].kind = GenerativePart::MidiImport;
                        parts[(size_t) partIndex].importedMidi = file;
                    }
                }
            }

            if (callback != nullptr)
                callback (true, parsed->errorMessage, warnings, parsed->keyRoot, parsed->isMinor);
        });
    });
}

void LiveTemplateJobs::replaceSelectedPartMidiAsync (const juce::File& file, MidiImportCallback callback)
{
    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;
    const int index = siblings.parameterMirror.getSelectedPartIndex();

    if (parts.empty() || parts[(size_t) index].kind != GenerativePart::MidiImport)
    {
        if (callback != nullptr)
            callback (false, "Select a MIDI part first. Replace works on a part that already holds a MIDI file.", {}, 0, false);

        return;
    }

    const auto previous = parts[(size_t) index].importedMidi;

    loadImportedMidiAsync (file, [this, index, previous, callback] (bool ok, const juce::String& error, const juce::String& warnings,
                                                                    int keyRoot, bool keyIsMinor)
    {
        auto& partsNow = siblings.generativeEngine.getLiveTemplate().parts;

        if (! ok && previous.getFullPathName().isNotEmpty() && index < (int) partsNow.size())
        {
            auto& part = partsNow[(size_t) index];

            if (part.kind != GenerativePart::MidiImport || part.importedMidi != previous)
            {
                const ScopedProcessingSuspend suspend (siblings.suspender);
                part.kind = GenerativePart::MidiImport;
                part.importedMidi = previous;
            }
        }

        if (callback != nullptr)
            callback (ok, error, warnings, keyRoot, keyIsMinor);
    });
}

juce::String LiveTemplateJobs::midiImportWarnings (const juce::File& file, const ParsedMidiImport& import,
                                                   int meterNumerator, int meterDenominator)
{
    const auto quotedName = "\"" + file.getFileNameWithoutExtension() + "\" ";
    juce::StringArray warnings;

    if (import.keyConflict)
        warnings.add (quotedName + "is named as " + keyName (import.keyRoot, import.isMinor)
                      + ", but its own notes look like " + keyName (import.analyzerKeyRoot, import.analyzerIsMinor)
                      + " - the filename's key is what's actually being used. If the melody sounds off, this file may be mislabeled.");

    const auto phrases = emptyMeasurePhrases (import, meterNumerator, meterDenominator);

    if (! phrases.isEmpty())
        warnings.add (quotedName + phrases.joinIntoString (", and ")
                      + ". A MIDI file for ORVO should start on its first note and end where its last note ends: use the part's "
                        "Arrange controls (Enter At, Play For, Rest For) to place it in the song. If it holds two themes with "
                        "empty measures between them, export each theme as its own MIDI file.");

    return warnings.joinIntoString ("\n\n");
}
