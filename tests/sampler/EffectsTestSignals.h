// Signals shared by the effect tests, and a way to run them through an effect as the audio thread does.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>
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
/** Two effects of one kind played side by side in stereo blocks of 300 samples (which split an
    effect's stretches of 256), with different noise or with the same: after the same clear, two
    effects with different pasts must play exactly alike from then on. */
template <typename Effect>
struct TwinEffects
{
    static constexpr int blockLength = 300;

    /** Plays the blocks and tells whether every output sample of the two was the same. */
    bool play (int blocks, bool alike)
    {
        bool identical = true;

        for (int n = 0; n < blocks; ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < blockLength; ++i)
                {
                    const float x = same.nextFloat() - 0.5f;
                    blockA.setSample (ch, i, alike ? x : randomA.nextFloat() - 0.5f);
                    blockB.setSample (ch, i, alike ? x : randomB.nextFloat() - 0.5f);
                }
            }

            a.process (blockA);
            b.process (blockB);

            for (int ch = 0; ch < 2; ++ch)
                identical = identical && std::memcmp (blockA.getReadPointer (ch), blockB.getReadPointer (ch), blockLength * sizeof (float)) == 0;
        }

        return identical;
    }

    /** Applies the same settings to both. */
    template <typename Settings>
    void set (Settings&& apply)
    {
        apply (a);
        apply (b);
    }

    Effect a, b;
    juce::AudioBuffer<float> blockA { 2, blockLength }, blockB { 2, blockLength };
    juce::Random randomA { 1 }, randomB { 2 }, same { 3 };
};
} // namespace orvo::test
