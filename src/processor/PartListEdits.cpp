#include "processor/PartListEdits.h"

#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"

#include <array>
#include <vector>

PartListEdits::PartListEdits (OrvoSamplerAudioProcessor& owner) : processor (owner) {}

uint64_t PartListEdits::getPartListGeneration() const noexcept
{
    return processor.liveTemplate.getJobGeneration();
}

bool PartListEdits::addDrumPart()
{
    const ScopedProcessingSuspend suspend (processor);

    if (! processor.liveTemplate.addGenerativePart())
        return false;

    auto& part = processor.generativeEngine.getLiveTemplate().parts.back();
    part.kind = GenerativePart::Drum;
    // Drum hits use the whole velocity range; the melodic default would flatten the accents.
    part.velocityMin = 1;
    part.velocityMax = 127;
    part.drumSteps = 16;
    part.drumResolution = GenerativePart::Drum1_16;
    part.drumSwing = 0.0f;
    part.drumLanes.clear();

    processor.parameterMirror.loadSelectedPartIntoParameters();
    return true;
}

bool PartListEdits::removePart (int partIndex)
{
    const ScopedProcessingSuspend suspend (processor);
    const PartParameterMirror::ScopedLoadLock loadLock (processor.parameterMirror);

    auto& engine = processor.generativeEngine;
    auto& liveTemplate = processor.liveTemplate;
    const int count = (int) engine.getLiveTemplate().parts.size();

    if (partIndex < 0 || partIndex >= count)
        return false;

    // The selected part's latest knob values are still only in the parameters; they go into the
    // part before it moves, or the reload below would bring back older ones.
    processor.parameterMirror.storeSelectedPartFromParameters();

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
        processor.samplerEngine.declickStopVoicesForChannel (channel);

    // Loads and imports under way were asked for the places that change hands here.
    liveTemplate.supersedePendingJobs();

    if (! engine.removePart (partIndex))
        return false;

    const int remaining = count - 1;

    // The removed part's channel goes to the end of the old part channels, where it is cleared;
    // every later channel moves down one with its instrument, effects tails and records.
    std::array<int, 17> newChannelOf {};
    std::vector<int> newIndexOf ((size_t) count);

    for (int channel = 0; channel <= SamplerEngine::numChannels; ++channel)
        newChannelOf[(size_t) channel] = channel;

    for (int index = 0; index < count && index < SamplerEngine::numChannels; ++index)
    {
        const int newIndex = index < partIndex ? index : (index == partIndex ? count - 1 : index - 1);
        newChannelOf[(size_t) index + 1] = newIndex + 1;
        newIndexOf[(size_t) index] = index == partIndex ? -1 : newIndex;
    }

    processor.samplerEngine.moveChannels (newChannelOf);

    for (int index = partIndex; index < remaining; ++index)
    {
        liveTemplate.setChannelInstrumentFile (index + 1, liveTemplate.getChannelInstrumentFile (index + 2));
        liveTemplate.setChannelMissingInstrumentFile (index + 1, liveTemplate.getChannelMissingInstrumentFile (index + 2));
    }

    // No part owns the channels past the last one any more.
    for (int channel = remaining + 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        processor.samplerEngine.clearInstrumentForChannel (channel);
        liveTemplate.setChannelInstrumentFile (channel, {});
        liveTemplate.setChannelMissingInstrumentFile (channel, {});
    }

    processor.namedStates.followPartOrder (newIndexOf);
    processor.undoHistory.clear();

    // The selected number stays: after an earlier part goes, the part that moved into the number
    // is selected, and a number past the end falls back to the last part.
    const int selectedNumber = (int) processor.parameterMirror.parameterValue (ParamIDs::generativeSelectedPart);

    if (remaining > 0)
        processor.parameterMirror.selectGenerativePartAndLoad (juce::jlimit (1, remaining, selectedNumber) - 1);

    return true;
}
