// A synthesiser with sounds from generated sample files, rendered block by block for the voice
// and synthesiser tests.
#pragma once

#include "SampleFiles.h"
#include "sampler/PolySynth.h"
#include "support/TestSupport.h"

#include <vector>

namespace orvo::test
{
struct SynthRig
{
    explicit SynthRig (double sampleRate = 48000.0, int voices = 1)
    {
        formats.registerBasicFormats();
        synth.addSamplerVoices (voices);
        synth.setCurrentPlaybackSampleRate (sampleRate);
        synth.prepareChannelBuffers (bufferChannels, blockSize);

        // Envelope without attack or decay so that levels can be read directly.
        for (int n = 1; n <= 16; ++n)
            synth.setChannelEnvelope (n, { 0.0f, 0.0f, 1.0f, 0.3f });
    }

    /** A zone over a generated 16-bit file; looped over its whole length when asked. */
    Zone zoneFor (const std::vector<int>& samples, double sampleRate = 48000.0, bool loop = false, int rightScale = 1)
    {
        std::vector<int> right (samples);

        for (auto& s : right)
            s *= rightScale;

        Zone zone;
        zone.sampleFile = writePcmWav (folder.getChildFile ("s" + juce::String (fileCounter++) + ".wav"), { samples, right }, 16, sampleRate);
        zone.loopEnabled = loop;
        zone.loopEnd = loop ? (int64_t) samples.size() : 0;
        return zone;
    }

    SamplerSound* add (const Zone& zone, int channel = 1)
    {
        auto* sound = new SamplerSound (zone, formats, channel);
        synth.addSound (sound);
        return sound;
    }

    /** Renders numSamples into channel buffers of bufferChannels sides, in blocks of at most
        blockLength samples, and returns what the channel received. */
    juce::AudioBuffer<float> render (int numSamples, int channel = 1, int blockLength = blockSize)
    {
        const auto& buffer = synth.getChannelState (channel).channelBuffers;
        juce::AudioBuffer<float> result (bufferChannels, numSamples);
        result.clear();

        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (juce::jlimit (1, blockSize, blockLength), numSamples - done);

            synth.prepareChannelBuffers (bufferChannels, blockSize);

            juce::AudioBuffer<float> ignored (2, n);
            synth.renderNextBlock (ignored, {}, 0, n);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                result.copyFrom (c, done, buffer, c, 0, n);

            done += n;
        }

        return result;
    }

    SamplerVoice* voice (int index)     { return synth.getSamplerVoice (index); }

    /** The voice sounding the note on the channel, if any. */
    SamplerVoice* voicePlaying (int note, int channel = 1)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* v = voice (i); v->isVoiceActive() && v->getCurrentlyPlayingNote() == note && v->isPlayingChannel (channel))
                return v;

        return nullptr;
    }

    int activeVoices()
    {
        int count = 0;

        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += voice (i)->isVoiceActive() ? 1 : 0;

        return count;
    }

    static constexpr int blockSize = 512;
    int bufferChannels = 2;
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    PolySynth synth;
    int fileCounter = 0;
};

/** A constant 16-bit signal of value 0.5. */
inline std::vector<int> halfScaleDc (int frames)   { return std::vector<int> ((size_t) frames, 16384); }
} // namespace orvo::test
