#pragma once

#include "base/SingleThreadPool.h"
#include "sampler/AutoMapper.h"
#include "sampler/EffectsChain.h"
#include "sampler/Instrument.h"
#include "sampler/PolySynth.h"
#include "sampler/SamplerSound.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The sampler as the rest of the system sees it: sixteen instrument channels addressed by MIDI
    channel 1..16, one per part of the template, all played by one PolySynth.

    Each channel has its sounds (inside the synthesiser), the facts of its instrument, the record
    of the file it came from, its own render buffer and its own EffectsChain. Once per audio block
    renderNextBlock renders every channel, runs each through its chain and mixes them into the
    processor's output, with the last fades of notes whose part has gone beside them; on the
    message thread the engine loads an instrument file into a channel, installs sounds that were
    decoded elsewhere, clears a channel, fades out a channel's voices and reports facts about a
    channel's instrument.

    The processor owns exactly one engine for its whole life. The per-channel records are the
    engine's own: the loads, clears and moves above write them (each record moves with its part
    when parts are reordered), everyone else reads them through getChannel, and the processor
    drives each channel's effects chain through getChannelEffects. The asynchronous loads run
    their jobs on the engine's pool; the engine drains that pool before any other member goes.
*/
class SamplerEngine
{
public:
    /** The synthesiser that holds the 64 voices, the sounds of all channels and their buffers. */
    using PolySynth = ::PolySynth;

    /** A range of MIDI notes, both ends included. */
    struct KeyRange
    {
        int low = 0;
        int high = 127;
    };

    /** The file a channel's instrument was loaded from; an empty path means it came from no file. */
    struct InstrumentSource
    {
        juce::String path;
        int64_t modificationTime = 0;
        int64_t size = 0;
    };

    /** What the instrument's about window and the import review show of a channel's sounds. */
    struct InstrumentFacts
    {
        int zoneCount = 0;
        int lowestRoot = 0;
        int highestRoot = 0;
        int velocityLayers = 0;
        int maxChannels = 0;
        double maxSampleRate = 0.0;
        bool anyLoop = false;
        bool anyRoundRobin = false;
        double longestSeconds = 0.0;
    };

    /** Everything the engine keeps for one channel: the facts of its instrument, the file it came
        from, the key ranges of its sounds and its effects chain. A part reorder moves whole records. */
    struct Channel
    {
        EffectsChain effects;
        juce::String instrumentNames;
        juce::String instrumentAbouts;
        int instrumentRangeLow = -1;
        int instrumentRangeHigh = -1;
        bool instrumentLoaded = false;
        KeyRange loadKeyRange;
        KeyRange loadedKeyRange;
        InstrumentSource sources;

        /** Exchanges two records without allocating; the effects chains swap their state as
            EffectsChain::swapWith does. Message thread, with processing suspended. */
        void swapWith (Channel& other) noexcept;
    };

    static constexpr int numChannels = 16;

    /** Builds the pool, the synthesiser with its 64 voices and the channels' default settings. */
    SamplerEngine();

    /** Stops and drains the loading pool first, so that no job outlives the members it uses. */
    ~SamplerEngine();

    //==============================================================================
    /** Audio thread. Renders numSamples samples of every channel from the MIDI events, runs each
        channel through its effects chain and adds it into output from startSample on, and the
        notes that left their channel (vacateChannel) without effects; dryOut, when given,
        receives the sum of the sounding channels and of those notes before any effect. A channel
        whose audio turns non-finite is kept out of the mix for that block and the first
        occurrence is recorded in nonFiniteSeen and nonFiniteSide. The mix is scaled by the master gain times
        trimGain, a further gain of the caller's output stage taken into the same pass. */
    void renderNextBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi,
                          int startSample, int numSamples, juce::AudioBuffer<float>* dryOut,
                          float trimGain = 1.0f) noexcept;

    /** Prepares every channel's effects chain for the given rate and layout, which clears their delay and reverb
        tails. Not safe against a concurrent render: call while processing is suspended. */
    void resetEffectsChainsState (const juce::dsp::ProcessSpec& spec);

    //==============================================================================
    /** Message thread. Reads the instrument (SFZ, container or JSON by the file's extension) and
        installs it in the channel, building sounds only for the channel's loadKeyRange where that
        range has zones. On failure returns false with the reader's sentence in errorText and the
        channel keeps what it had; an instrument none of whose samples can be decoded fails the
        same way (see applyInstrumentForChannel). The samples that could not be decoded while
        others could are appended to leftOut, one entry per file (UndecodableSamples). */
    bool loadInstrumentForChannel (int channel, const juce::File& file, juce::String& errorText, juce::StringArray& leftOut);

    /** The same, for a caller with no one to tell which samples were left out. */
    bool loadInstrumentForChannel (int channel, const juce::File& file, juce::String& errorText);

    /** Message thread. Builds the sounds of an instrument already read (for the channel's
        loadKeyRange, falling back to every zone when that range has none) and installs them.
        An instrument that has zones but not one that can be decoded installs nothing: false,
        with a sentence naming a sample file in errorText, and the channel keeps what it had.
        The files of the zones that could not be decoded are appended to leftOut. */
    bool applyInstrumentForChannel (int channel, std::unique_ptr<Instrument> instrument,
                                    juce::String& errorText, juce::StringArray& leftOut);

    /** Message thread. Replaces the channel's sounds by the given ready-made ones and records the instrument's texts and range; the source record is
        emptied, which a file load fills in afterwards. Voices sounding a replaced sound play on. */
    void applySoundsForChannel (int channel, const juce::String& name, const juce::String& about,
                                int rangeLow, int rangeHigh, std::vector<std::unique_ptr<SamplerSound>> sounds);

    /** Message thread. Same as above for sounds that may already be shared with a preload. */
    void applySoundsForChannel (int channel, const juce::String& name, const juce::String& about,
                                int rangeLow, int rangeHigh, const std::vector<juce::SynthesiserSound::Ptr>& sounds);

    /** Message thread. Removes the channel's sounds, texts, range and source record; notes that
        sound play to their end and the effects keep ringing. */
    void clearInstrumentForChannel (int channel);

    /** Message thread, with processing suspended. Moves the sounds and instrument records of
        channels to other channels: channel c goes to newChannelOf[c] (entry 0 is unused), and the
        entries for 1..16 must be a permutation of 1..16, else nothing changes and false is
        returned. Each channel's effects chain with its tails, its synthesiser settings, glide
        origin, render buffer and round-robin counters go along, and the last auto-mapped channel
        follows its instrument. */
    bool moveChannels (const std::array<int, 17>& newChannelOf);

    /** Counts and extremes of the channel's sounds; zeros for an empty channel. */
    InstrumentFacts getInstrumentFactsForChannel (int channel) const;

    /** Fades every sounding voice of the channel out over 5 ms and stops it, so that a channel can
        be cleared, reloaded or renumbered without a click; a voice already fading keeps its fade. */
    void declickStopVoicesForChannel (int channel);

    /** The same for every channel, before the parts change places or go. */
    void declickStopVoicesOnEveryChannel();

    /** Message thread, with processing suspended. The channel's part has gone: its effects chain
        falls silent (EffectsChain::requestSilence) and the notes still sounding on it leave it,
        fading out over 5 ms unless a fade is already under way, straight into the mix. A part
        that takes the channel before they end neither hears them through its effects nor lends
        them its levels. */
    void vacateChannel (int channel);

    /** The synthesis part of the editor's non-finite warning: "NaN/Inf: Synthesis " and the side
        letter once a channel buffer held a non-finite sample, empty before. */
    juce::String getNonFiniteDiagnostic() const;

    /** "L" for 0, "R" for 1, "?" for anything else. */
    static juce::String sideLetter (int side);

    /** The first channel of the buffer holding an infinite or not-a-number sample in the region,
        or -1. */
    static int firstNonFiniteSide (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** The source record of a file: its full path, modification time (ms) and size when it exists
        as a file, an empty record otherwise. */
    static InstrumentSource sourceRecordFor (const juce::File& file);

    /** Reads an instrument with the reader its extension names, ignoring case: "sfz" the SFZ
        importer, "oin" the container reader, anything else the JSON loader. */
    static std::unique_ptr<Instrument> readInstrumentFile (const juce::File& file, juce::String& errorText);

    /** The gain the whole mix is scaled by, as a linear factor; the audio block reads it. Any thread. */
    void setMasterGain (float linearGain) noexcept        { masterGainLinear.store (linearGain); }
    float getMasterGain() const noexcept                  { return masterGainLinear.load(); }

    /** Message thread. The keys a later load of the channel builds sounds for; invalid channels
        are ignored. */
    void setLoadKeyRange (int channel, KeyRange range);

    /** Message thread. Records where sounds installed from elsewhere (a preload) came from: the
        keys they were decoded for and their file, as a load of that file would have recorded them. */
    void recordInstalledSource (int channel, KeyRange decodedRange, const InstrumentSource& source);

    /** The last instrument auto-mapped from a folder as it was read (before any transposition), kept
        for the import review and the library save; null when none is kept. */
    const Instrument* getLastAutoMappedInstrument() const noexcept              { return lastAutoMappedInstrument.get(); }
    /** The channel the last auto-mapped instrument plays on; 0 when none is kept. */
    int getLastAutoMappedChannel() const noexcept                               { return lastAutoMappedChannel; }
    /** What the review learnt of each file of the last auto-mapped folder; empty when not reviewed. */
    const std::vector<AutoMapper::FileResult>& getLastAutoMapResults() const noexcept { return lastAutoMapResults; }
    /** The same results for the import review to place files on other notes, which
        SamplerEngineAutoMap::reapplyAutoMapResults then builds into the instrument. Message thread. */
    std::vector<AutoMapper::FileResult>& getLastAutoMapResultsForReview() noexcept { return lastAutoMapResults; }
    /** The semitones the review has shifted the last auto-mapped instrument by. */
    int getLastAutoMapTranspose() const noexcept                                { return lastAutoMapTranspose; }

    /** Message thread. Keeps an auto-mapped instrument, the channel it plays on, its file results and
        its shift as the last auto-map, as a folder import does. */
    void rememberAutoMap (int channel, std::unique_ptr<Instrument> instrument,
                          std::vector<AutoMapper::FileResult> results = {}, int transpose = 0);

    /** Message thread. Drops the last auto-mapped instrument, its file results and its channel:
        the part they were made for is about to be replaced. */
    void forgetLastAutoMap();

    /** True for the MIDI channels the engine addresses, 1..16. */
    static bool isValidChannel (int channel) noexcept     { return channel >= 1 && channel <= numChannels; }

    /** The record of a MIDI channel, to read; the engine's loads, clears and moves write it on
        the message thread. An invalid channel reads as an empty channel. */
    const Channel& getChannel (int midiChannel) const noexcept     { return channels[recordIndex (midiChannel)]; }

    /** The channel's effects chain, for the processor to prepare, set and give its lines. An
        invalid channel gets a chain that is never rendered. */
    EffectsChain& getChannelEffects (int midiChannel) noexcept      { return channels[recordIndex (midiChannel)].effects; }

    //==============================================================================
    SingleThreadPool pool { "ORVO sample loader" };
    std::atomic<uint64_t> loadGeneration { 0 };
    PolySynth synth;
    juce::AudioFormatManager formatManager;
    std::atomic<bool> nonFiniteSeen { false };
    std::atomic<int> nonFiniteSide { -1 };

private:
    // The engine's own loaders and the auto-map review keep the last auto-map and the channel
    // records up to date.
    friend class SamplerEngineAsync;
    friend class SamplerEngineAutoMap;

    // Indexed by MIDI channel. Entry 0 stands in for an invalid channel: no load, clear or move
    // writes it, so it reads as an empty channel, and its chain is never rendered.
    std::array<Channel, 17> channels;

    static size_t recordIndex (int midiChannel) noexcept   { return isValidChannel (midiChannel) ? (size_t) midiChannel : 0; }

    std::unique_ptr<Instrument> lastAutoMappedInstrument;
    int lastAutoMappedChannel = 0;
    std::vector<AutoMapper::FileResult> lastAutoMapResults;
    int lastAutoMapTranspose = 0;
    std::atomic<float> masterGainLinear { 1.0f };

    void removeSoundsOfChannel (int channel);
    void installSounds (int channel, const juce::String& name, const juce::String& about,
                        int rangeLow, int rangeHigh, const std::vector<juce::SynthesiserSound::Ptr>& sounds);
    void releaseRetiredSounds();
    bool mixChannel (int channel, juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;

    // Sounds taken out of the synthesiser while a voice may still play them. Holding them here
    // lets the last reference (and the decoded audio behind it) go on the message thread instead
    // of inside the audio callback when that voice finishes.
    std::vector<juce::SynthesiserSound::Ptr> retiredSounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngine)
};
