#pragma once

#include "sampler/AutoMapper.h"
#include "sampler/SamplerEngine.h"

#include <juce_core/juce_core.h>

/**
    The sampler engine's record of its last auto-mapped instrument, and what the instrument
    workflow does with it after an import: load a folder synchronously, shift the mapping by
    semitones, re-apply results edited in the import review and set the about text.

    The record itself (lastAutoMappedInstrument, lastAutoMappedChannel, lastAutoMapResults,
    lastAutoMapTranspose) lives in SamplerEngine; SamplerEngineAsync fills it after an
    asynchronous import. Shifting and re-applying never change a sound in place: sounds may be
    shared with a preloaded template, so new sounds that share the decoded audio replace them.
    Everything here runs on the message thread.
*/
class SamplerEngineAutoMap
{
public:
    /** Maps a melodic folder by its file names and installs it in the channel (1..16); the record
        becomes a copy of the instrument with no results and no shift. False with the mapper's
        texts when nothing could be mapped or decoded; an invalid channel returns false touching
        nothing. The files left out, unreadable ones included, are in unmatched. */
    static bool loadInstrumentFromFolderForChannel (SamplerEngine& engine, int channel, const juce::File& folder,
                                                    AutoMapper::PitchSource pitchSource, juce::StringArray& unmatched,
                                                    juce::StringArray& notes, juce::String& error);

    /** Loads what an instrument path names into the channel: a folder mapped by its file names as
        above, anything else read as an instrument file. False with the sentence in error. The
        record of the last auto-map stays as it was unless the folder is loaded into its channel. */
    static bool loadFileOrFolderForChannel (SamplerEngine& engine, int channel, const juce::File& fileOrFolder, juce::String& error);

    /** Moves every root of the last auto-mapped instrument by semitones (key ranges stay), or
        refuses as a whole with a sentence in error when a root would leave 0..127. */
    static bool transposeLastAutoMappedInstrument (SamplerEngine& engine, int semitones, juce::String& error);

    /** Rebuilds the last auto-mapped instrument from its (possibly edited) results, keeping the
        shift, and updates the channel's sounds; only newly placed files are decoded. False when
        there are no results to apply. */
    static bool reapplyAutoMapResults (SamplerEngine& engine);

    /** Sets the about text of the last auto-mapped instrument (trimmed) and of its channel. */
    static void setLastAutoMappedAbout (SamplerEngine& engine, const juce::String& text);

    /** Gives the last auto-mapped instrument its name and shows that name for its channel; does
        nothing without such an instrument. */
    static void renameLastAutoMapped (SamplerEngine& engine, const juce::String& name);

    static const char* const nothingToTransposeText;
    static const char* const outOfRangeText;

private:
    static void replaceChannelSounds (SamplerEngine& engine, int channel, const std::vector<juce::SynthesiserSound::Ptr>& sounds);
};
