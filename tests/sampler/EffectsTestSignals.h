// Signals shared by the effect tests, and a way to run them through an effect as the audio thread does.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace orvo::test
{
inline std::vector<float> impulse (size_t length)
{
    std::vector<float> signal (length, 0.0f);
    signal[0] = 1.0f;
    return signal;
}

/** 0, 1, 2, ...: read back through a delay line, out[n] = n - delay(n) shows the delay itself. */
inline std::vector<float> ramp (size_t length)
{
    std::vector<float> signal (length);

    for (size_t i = 0; i < length; ++i)
        signal[i] = (float) i;

    return signal;
}

/** Runs one signal through every channel of an effect in blocks of 512; returns channel 0. */
template <typename Effect>
std::vector<float> runInBlocks (Effect& effect, std::vector<float> signal, int numChannels = 1)
{
    juce::AudioBuffer<float> block (numChannels, 512);

    for (size_t start = 0; start < signal.size(); start += 512)
    {
        const int count = (int) std::min<size_t> (512, signal.size() - start);
        block.setSize (numChannels, count, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, signal.data() + start, count);

        effect.process (block);
        std::copy_n (block.getReadPointer (0), count, signal.begin() + (long) start);
    }

    return signal;
}
} // namespace orvo::test
