// Builds a processor the way the application does and drives its audio block without a device.
#pragma once

#include "processor/OrvoSamplerAudioProcessor.h"

#include <memory>
#include <optional>

namespace orvo::test
{
/** A play head whose answers the test sets before each block. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

/**
    Owns a processor, prepares it like a device would and renders blocks into `output`, honouring
    ScopedProcessingSuspend the way JUCE's audio callback does (a suspended processor renders
    silence).
*/
class ProcessorHarness
{
public:
    explicit ProcessorHarness (bool offline = true, double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2)
        : processor (std::make_unique<OrvoSamplerAudioProcessor> (offline))
    {
        prepare (sampleRate, blockSize, numChannels);
    }

    void prepare (double sampleRate, int blockSize, int numChannels = 2)
    {
        rate = sampleRate;
        maxBlock = blockSize;
        processor->setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        output.setSize (numChannels, blockSize);
    }

    /** Renders one block of numSamples (at most the prepared block size) with the given MIDI. */
    juce::AudioBuffer<float>& renderBlock (int numSamples, juce::MidiBuffer midi = {})
    {
        output.setSize (output.getNumChannels(), numSamples, false, false, true);
        const juce::ScopedLock sl (processor->getCallbackLock());

        if (processor->isSuspended())
            output.clear();
        else
            processor->processBlock (output, midi);

        lastMidi = midi;
        return output;
    }

    /** Renders `seconds` of audio in full blocks and returns it as one buffer. */
    juce::AudioBuffer<float> renderSeconds (double seconds)
    {
        const int total = (int) std::ceil (seconds * rate);
        juce::AudioBuffer<float> all (output.getNumChannels(), total);
        all.clear();

        for (int done = 0; done < total;)
        {
            const int n = juce::jmin (maxBlock, total - done);
            auto& block = renderBlock (n);
            for (int c = 0; c < all.getNumChannels(); ++c)
                all.copyFrom (c, done, block, c, 0, n);
            done += n;
        }
        return all;
    }

    OrvoSamplerAudioProcessor& operator*() { return *processor; }
    OrvoSamplerAudioProcessor* operator->() { return processor.get(); }

    std::unique_ptr<OrvoSamplerAudioProcessor> processor;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer lastMidi;
    double rate = 48000.0;
    int maxBlock = 512;
};
} // namespace orvo::test
