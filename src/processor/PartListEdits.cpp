#include "processor/PartListEdits.h"

#include "engine/GenerativeEngine.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"
#include "processor/ParamIDs.h"
#include "sampler/SamplerEngineAutoMap.h"

#include <array>
#include <vector>

PartListEdits::PartListEdits (ProcessingSuspender& processingSuspender, PartOrderFollowers& followers, GenerativeEngine& engine,
                              SamplerEngine& sampler, ChannelInstruments& channels, LiveTemplateEdits& edits,
                              const LiveTemplateJobs& jobs, PartParameterMirror& mirror, UndoHistory& undo)
    : suspender (processingSuspender), partOrder (followers), generativeEngine (engine), samplerEngine (sampler),
      channelInstruments (channels), templateEdits (edits), templateJobs (jobs), parameterMirror (mirror), undoHistory (undo)
{
}

uint64_t PartListEdits::getPartListGeneration() const noexcept
{
    return templateJobs.getJobGeneration();
}

bool PartListEdits::addDrumPart()
{
    const ScopedProcessingSuspend suspend (suspender);

    if (! templateEdits.addGenerativePart())
        return false;

    auto& part = generativeEngine.getLiveTemplate().parts.back();
    part.kind = GenerativePart::Drum;
    // Drum hits use the whole velocity range; the melodic default would flatten the accents.
    part.velocityMin = 1;
    part.velocityMax = 127;
    part.drumSteps = 16;
    part.drumResolution = GenerativePart::Drum1_16;
    part.drumSwing = 0.0f;
    part.drumLanes.clear();

    parameterMirror.loadSelectedPartIntoParameters();
    return true;
}

bool PartListEdits::addMidiPart (const juce::File& midiFile)
{
    const ScopedProcessingSuspend suspend (suspender);

    if (! templateEdits.addGenerativePart())
        return false;

    auto& part = generativeEngine.getLiveTemplate().parts.back();
    part.kind = GenerativePart::MidiImport;
    part.importedMidi = midiFile;

    parameterMirror.loadSelectedPartIntoParameters();
    return true;
}

bool PartListEdits::duplicatePart (int partIndex)
{
    const ScopedProcessingSuspend suspend (suspender);
    const PartParameterMirror::ScopedLoadLock loadLock (parameterMirror);

    auto& engine = generativeEngine;
    auto& sampler = samplerEngine;
    const int count = (int) engine.getLiveTemplate().parts.size();

    if (partIndex < 0 || partIndex >= count || count >= GenerativeEngine::maxParts)
        return false;

    // The copy takes the knob values the user hears, not the ones the last block wrote back.
    parameterMirror.storeSelectedPartFromParameters();

    sampler.declickStopVoicesOnEveryChannel();

    auto copy = engine.getLiveTemplate().parts[(size_t) partIndex];
    auto import = engine.getMidiImports()[(size_t) partIndex];

    // The engine appends a part with a fresh runtime state of its own, which the copy then fills.
    if (! engine.addPart())
        return false;

    const int copyIndex = count;
    const int copyChannel = count + 1;
    const auto trimmedName = copy.name.trim();
    const auto sourceName = trimmedName.isEmpty() ? "Part " + juce::String (partIndex + 1) : trimmedName;

    copy.midiChannel = copyChannel;
    copy.rangeFollowsInstrument = false;
    copy.muted = false;
    copy.gainDb = -100.0f;
    engine.getLiveTemplate().parts[(size_t) copyIndex] = std::move (copy);
    engine.getMidiImports()[(size_t) copyIndex] = std::move (import);
    // " copy" can take a long name past the length every part name keeps to.
    engine.setPartName (copyIndex, sourceName + " copy");

    // The place may hold switches of a part that was there before.
    engine.setPartMuted (copyIndex, false);
    engine.setPartSoloed (copyIndex, false);
    engine.setPartReverbFreeze (copyIndex, false);

    const int sourceChannel = partIndex + 1;
    sampler.clearInstrumentForChannel (copyChannel);
    channelInstruments.setInstrumentFile (copyChannel, {});
    // A copy of a part whose instrument was not found names the same missing file.
    channelInstruments.setMissingInstrumentFile (copyChannel, channelInstruments.getMissingInstrumentFile (sourceChannel));

    const auto path = channelInstruments.getInstrumentFile (sourceChannel);

    if (path.isNotEmpty() && SamplerEngine::isValidChannel (copyChannel))
    {
        juce::String error;

        // A failed load leaves the copy silent on its own channel; the source plays on.
        if (SamplerEngineAutoMap::loadFileOrFolderForChannel (sampler, copyChannel, juce::File (path), error))
            channelInstruments.setInstrumentFile (copyChannel, path);
    }

    // The copy goes directly behind its source; the reorder moves channels, instruments and
    // states with their parts, renumbers default names and clears the undo history.
    std::vector<int> order;

    for (int index = 0; index < count; ++index)
    {
        order.push_back (index);

        if (index == partIndex)
            order.push_back (copyIndex);
    }

    if (! templateEdits.applyPartOrder (order))
        return false;

    parameterMirror.selectGenerativePartAndLoad (partIndex + 1);
    return true;
}

bool PartListEdits::movePart (int partIndex, int newIndex)
{
    const ScopedProcessingSuspend suspend (suspender);
    const PartParameterMirror::ScopedLoadLock loadLock (parameterMirror);
    const int count = (int) generativeEngine.getLiveTemplate().parts.size();

    if (partIndex < 0 || partIndex >= count || newIndex < 0 || newIndex >= count || partIndex == newIndex)
        return false;

    parameterMirror.storeSelectedPartFromParameters();
    templateEdits.moveGenerativePart (partIndex + 1, newIndex + 1);
    return true;
}

bool PartListEdits::removePart (int partIndex)
{
    const ScopedProcessingSuspend suspend (suspender);
    const PartParameterMirror::ScopedLoadLock loadLock (parameterMirror);

    auto& engine = generativeEngine;
    const int count = (int) engine.getLiveTemplate().parts.size();

    if (partIndex < 0 || partIndex >= count)
        return false;

    // The selected part's latest knob values are still only in the parameters; they go into the
    // part before it moves, or the reload below would bring back older ones.
    parameterMirror.storeSelectedPartFromParameters();

    samplerEngine.declickStopVoicesOnEveryChannel();

    if (! engine.removePart (partIndex))
        return false;

    const int remaining = count - 1;

    // Every keeper of per-part state follows: the removed part's channel goes to the end of the
    // old part channels, and every later channel moves down one with its instrument, effects
    // tails and records; loads and imports under way were asked for the places that change hands
    // here, and are superseded.
    std::vector<int> newIndexOf ((size_t) count);

    for (int index = 0; index < count; ++index)
        newIndexOf[(size_t) index] = index < partIndex ? index : (index == partIndex ? -1 : index - 1);

    partOrder.followPartOrder (newIndexOf);

    // No part owns the channels past the last one any more. Nothing sets their effects from now
    // on, so the removed part's chain would play what it holds for good (a frozen reverb, echoes,
    // an echo of the notes just faded out): it falls silent instead. The removed part's notes
    // still fading there leave the channel, so that a part added on it before the next block
    // never feeds their fade into its own delay or reverb.
    for (int channel = remaining + 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        channelInstruments.clearChannel (channel);
        samplerEngine.vacateChannel (channel);
    }

    undoHistory.clear();

    // The selected number stays: after an earlier part goes, the part that moved into the number
    // is selected, and a number past the end falls back to the last part.
    const int selectedNumber = (int) parameterMirror.parameterValue (ParamIDs::generativeSelectedPart);

    if (remaining > 0)
        parameterMirror.selectGenerativePartAndLoad (juce::jlimit (1, remaining, selectedNumber) - 1);

    return true;
}
