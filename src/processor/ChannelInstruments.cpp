/*
 * Keeps each channel's instrument record in step with the sounds held by the sampler. The
 * accessors touch only the record and ignore channels the sampler calls invalid, while
 * clearChannel and followPartOrder change the sampler and the records together. The constructor
 * hooks followPartOrder into the part order, so a reorder arrives there without a direct call.
 */
#include "processor/ChannelInstruments.h"

#include "processor/PartOrderFollowers.h"

ChannelInstruments::ChannelInstruments (SamplerEngine& sampler, PartOrderFollowers& partOrder)
    : samplerEngine (sampler)
{
    // The callback holds a bare this, so the part order must not call it after this object is
    // destroyed.
    partOrder.add ([this] (const std::vector<int>& newIndexOf) { followPartOrder (newIndexOf); });
}

juce::String ChannelInstruments::getInstrumentFile (int channel) const
{
    return SamplerEngine::isValidChannel (channel) ? records[(size_t) channel].file : juce::String();
}

void ChannelInstruments::setInstrumentFile (int channel, const juce::String& path)
{
    if (SamplerEngine::isValidChannel (channel))
        records[(size_t) channel].file = path;
}

juce::String ChannelInstruments::getMissingInstrumentFile (int channel) const
{
    return SamplerEngine::isValidChannel (channel) ? records[(size_t) channel].missingFile : juce::String();
}

void ChannelInstruments::setMissingInstrumentFile (int channel, const juce::String& path)
{
    if (SamplerEngine::isValidChannel (channel))
        records[(size_t) channel].missingFile = path;
}

void ChannelInstruments::recordLoaded (int channel, const juce::String& path)
{
    if (SamplerEngine::isValidChannel (channel))
        records[(size_t) channel] = { path, {} };
}

void ChannelInstruments::clearChannel (int channel)
{
    if (! SamplerEngine::isValidChannel (channel))
        return;

    samplerEngine.clearInstrumentForChannel (channel);
    records[(size_t) channel] = {};
}

void ChannelInstruments::followPartOrder (const std::vector<int>& newIndexOf)
{
    const int n = (int) newIndexOf.size();

    // With more parts than channels nothing moves, neither sounds nor records.
    if (n > SamplerEngine::numChannels)
        return;

    // Part k plays on channel k + 1. A removed part's channel goes to the first channel that the
    // kept parts leave free, so that the caller finds it past the last part and clears it.
    std::array<int, SamplerEngine::numChannels + 1> newChannelOf {};
    std::array<bool, SamplerEngine::numChannels + 1> taken {};

    // Starting from the identity keeps the channels past the last part where they are.
    for (int channel = 0; channel <= SamplerEngine::numChannels; ++channel)
        newChannelOf[(size_t) channel] = channel;

    for (const int to : newIndexOf)
        if (to >= 0 && to < n)
            taken[(size_t) to + 1] = true;

    int freeChannel = 1;

    // With newIndexOf { 1, -1, 0 }, channel 1 goes to 2 and channel 3 to 1, so the removed part's
    // channel 2 gets 3. Distinct kept indices make this a permutation, and the search below then
    // stays within 1..n.
    for (int from = 0; from < n; ++from)
    {
        const int to = newIndexOf[(size_t) from];

        if (to >= 0 && to < n)
        {
            newChannelOf[(size_t) from + 1] = to + 1;
            continue;
        }

        while (taken[(size_t) freeChannel])
            ++freeChannel;

        newChannelOf[(size_t) from + 1] = freeChannel;
        taken[(size_t) freeChannel] = true;
    }

    samplerEngine.moveChannels (newChannelOf);

    // Read from a copy, since a swap would otherwise overwrite a record before it has been moved.
    const auto oldRecords = records;

    for (int from = 0; from < n; ++from)
        records[(size_t) newChannelOf[(size_t) from + 1]] = oldRecords[(size_t) from + 1];
}
