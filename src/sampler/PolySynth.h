#pragma once

#include "sampler/ChannelVoiceSettings.h"
#include "sampler/RoundRobinSelector.h"
#include "sampler/SamplerSound.h"
#include "sampler/SamplerVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    The sampler's polyphonic synthesiser: the SamplerVoices, the SamplerSounds of all sixteen MIDI
    channels, one set of voice settings per channel and one render buffer per channel.

    It keeps the framework's MIDI handling, block splitting and voice stealing and replaces two
    steps. noteOn decides which zones sound for a note (velocity layers, round-robin groups) and
    hands each voice its channel's settings record before starting it. renderVoices renders each
    voice into the buffer of its own channel instead of one shared output, so that the sampler
    engine can run every channel (one part of the template) through its own effects chain before
    mixing. A voice that has left its channel (its part went while the note faded out) renders
    into the buffer of entry 0, which the engine mixes past every chain: the part that takes the
    channel next must not hear that note through its effects.

    The per-channel records have 17 entries indexed directly by MIDI channel; entry 0 is never
    used for a real channel, only its render buffer for the voices on no channel. They are
    private: the processor sizes the render buffers through prepareChannelBuffers, the engine (the
    synthesiser's owner) clears and reads them around each render, and anyone may read a record
    through getChannelState. The processor's parameter
    update writes the channel settings through the setChannel... calls every block; those only
    write the record, and each sounding voice takes the changes from it when it renders, so a
    push costs the same however many voices sound. The voices are added once through
    addSamplerVoices and kept as typed pointers, so no render or push has to look them up under
    the lock or cast them.
*/
class PolySynth : public juce::Synthesiser
{
public:
    static constexpr int numChannelSlots = 17;
    static constexpr int numVoices = 64;

    PolySynth();
    ~PolySynth() override;

    /** Adds voices to the synthesiser (the engine adds numVoices when it is built). Voices are
        only ever added this way, and never removed. */
    void addSamplerVoices (int count = numVoices);

    /** The voice at the index, as added by addSamplerVoices; null past the end. */
    SamplerVoice* getSamplerVoice (int index) const noexcept;

    /** Chooses the zones that sound for the note and starts one voice for each, with the
        channel's settings. Velocity is 0..1. */
    void noteOn (int midiChannel, int midiNote, float velocity) override;

    /** Stores the channel's envelope; the voices sounding on the channel take it with their next
        block (a releasing note keeps its release). */
    void setChannelEnvelope (int midiChannel, const juce::ADSR::Parameters&);

    /** Stores the channel's gain (dB) and pan (-1..1); from their next block, sounding voices
        glide to them over 3 ms. */
    void setChannelLevel (int midiChannel, float gainDb, float pan);

    /** Stores the channel's filter cutoff and resonance; sounding voices take them with their
        next block, keeping their filter state. */
    void setChannelFilter (int midiChannel, float cutoffHz, float resonance);

    /** Stores the channel's glide switch and time; they apply from the next note. */
    void setChannelGlide (int midiChannel, bool enabled, float seconds);

    /** Gives every channel's render buffer, and that of the voices on no channel,
        numOutputChannels sides and room for blockSize samples, and silences it. Allocates when
        the size changes: call it while processing is suspended. */
    void prepareChannelBuffers (int numOutputChannels, int blockSize);

    /** Moves what each of channels 1..16 keeps between notes to another channel: its settings,
        the note its next glide starts from, its pitch-wheel value, its render buffer and its
        round-robin counters. Channel c goes to newChannelOf[c], which must be a permutation of
        1..16 there, else nothing moves. The sounding voices go along (the callers have started
        their fade-out), so that a note cut off for the move fades out through its own part's
        effects, not those of the part that takes its old channel. Message thread, while
        processing is suspended; sounds stay. */
    void moveChannels (const std::array<int, numChannelSlots>& newChannelOf);

    /** Carries out such a move as a series of exchanges: swapChannels (a, b) is called with pairs
        of channel numbers until whatever sat at channel c sits at newChannelOf[c], for c in 1..16.
        Returns false, calling nothing, when those entries are not a permutation of 1..16. */
    template <typename SwapFunction>
    static bool exchangeChannels (const std::array<int, numChannelSlots>& newChannelOf, SwapFunction&& swapChannels)
    {
        std::array<bool, numChannelSlots> taken {};

        for (size_t channel = 1; channel < (size_t) numChannelSlots; ++channel)
        {
            const int target = newChannelOf[channel];

            if (! isRealChannel (target) || taken[(size_t) target])
                return false;

            taken[(size_t) target] = true;
        }

        auto destination = newChannelOf;

        for (size_t channel = 1; channel < (size_t) numChannelSlots; ++channel)
        {
            while ((size_t) destination[channel] != channel)
            {
                const auto target = (size_t) destination[channel];
                swapChannels (channel, target);
                std::swap (destination[channel], destination[target]);
            }
        }

        return true;
    }

    /** Linear gain of a level in dB: 0 at -100 dB or below. */
    static float gainForDb (float gainDb) noexcept        { return ChannelVoiceSettings::gainForDb (gainDb); }

    /** Left and right gains of a pan position: min(1, 1 - pan) and min(1, 1 + pan). */
    static std::pair<float, float> panGains (float pan) noexcept  { return ChannelVoiceSettings::panGains (pan); }

    /** What the synthesiser keeps for one channel between notes: its voice settings, the note its
        next glide starts from and its render buffer. Swapping two records allocates nothing; the
        voices of a channel read the record at their channel's index, and moveChannels moves the
        sounding ones with it. */
    struct ChannelState : ChannelVoiceSettings
    {
        double channelLastNote = 0.0;
        bool channelHasLastNote = false;
        juce::AudioBuffer<float> channelBuffers;
    };

    /** The record of a MIDI channel, to read. Channels outside 0..16 read entry 0, which no
        real channel uses. */
    const ChannelState& getChannelState (int midiChannel) const noexcept
    {
        return channels[midiChannel >= 0 && midiChannel < numChannelSlots ? (size_t) midiChannel : 0];
    }

    RoundRobinSelector roundRobinSelector;

protected:
    /** Renders each active voice into the buffer of its channel, a voice on no channel into
        that of entry 0; the output is ignored. */
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    /** The voice the base class would steal (the oldest playing the note, else the oldest
        released, else the oldest without a key down, sparing the lowest and the highest held
        note), found with one sort of the voices rather than one per voice: a burst of note-ons
        with every voice busy, such as a template start, then costs no block a pile of sorts. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel, int midiNote) const override;

private:
    // The engine sizes a buffer the preparation missed, clears the block's region before the
    // voices add into it, and checks, runs through the effects and mixes it afterwards.
    friend class SamplerEngine;

    static bool isRealChannel (int midiChannel) noexcept   { return midiChannel >= 1 && midiChannel <= 16; }

    std::array<ChannelState, numChannelSlots> channels;

    // The voices as added, typed once so that rendering needs no cast.
    std::vector<SamplerVoice*> samplerVoices;

    // Scratch space of noteOn, reserved once so that a note-on on the audio thread allocates nothing.
    std::vector<SamplerSound*> candidateSounds;
    std::vector<const Zone*> candidateZones;
    std::vector<int> chosen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolySynth)
};
