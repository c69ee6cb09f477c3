#pragma once

#include "sampler/SamplerEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class PartOrderFollowers;

/**
    What each sampler channel plays as the template knows it: one record per channel with the
    instrument file or sample folder loaded into it, and the instrument its part names but that
    could not be loaded. The sampler holds the decoded sounds; these records are what a save
    writes and what the part readouts and the template check show.

    Part i plays on channel i + 1, so a record belongs to a part as much as the channel's sounds
    do: both move together when the parts change places or one goes, through the part order this
    object registers with when it is built.

    Message thread only; the audio block never reads the records.
*/
class ChannelInstruments
{
public:
    /** What one channel plays: at most one of the two is set after a load. */
    struct Record
    {
        /** The instrument file or sample folder loaded into the channel; empty when none. */
        juce::String file;
        /** The instrument the channel's part names but that could not be loaded; empty when none. */
        juce::String missingFile;
    };

    /** Empty records; registers with the part order so that a reorder or a removal moves the
        sampler's channels and their records together. */
    ChannelInstruments (SamplerEngine& samplerEngine, PartOrderFollowers& partOrder);

    /** The instrument file or sample folder a channel (1..16) plays; empty when none or for an
        invalid channel. */
    juce::String getInstrumentFile (int channel) const;
    /** Records what a channel plays, as the saved state's restore found it; invalid channels are
        ignored. The sampler is not touched. */
    void setInstrumentFile (int channel, const juce::String& path);
    /** The instrument a channel's part names but that could not be loaded; empty when none. */
    juce::String getMissingInstrumentFile (int channel) const;
    /** Records that a channel's instrument could not be found; a later load into it clears this. */
    void setMissingInstrumentFile (int channel, const juce::String& path);

    /** Records that an instrument was loaded into a channel: it plays that file and misses none. */
    void recordLoaded (int channel, const juce::String& path);
    /** Empties a channel: the sampler drops its instrument, and the channel records neither a file
        nor a missing one. Invalid channels are ignored. */
    void clearChannel (int channel);

    /** Moves the channels' sounds and records along with a reorder or a removal of parts: entry k
        is the new index of old part k, and a removed part's channel goes to the first channel the
        kept parts leave free. The caller suspends processing. */
    void followPartOrder (const std::vector<int>& newIndexOf);

private:
    SamplerEngine& samplerEngine;
    std::array<Record, SamplerEngine::numChannels + 1> records;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelInstruments)
};
