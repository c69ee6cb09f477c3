#include "sampler/ModulationEffect.h"

#include <cmath>

void ModulationEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepared = true;

    // Only channel 0 of each line is used: one line per side keeps the two LFOs independent.
    const juce::dsp::ProcessSpec spec { sampleRate, 512, 1 };

    for (auto& state : states)
    {
        state.line.setMaximumDelayInSamples (juce::roundToInt (0.05 * sampleRate));
        state.line.prepare (spec);
    }

    resetLines();
}

void ModulationEffect::swapWith (ModulationEffect& other) noexcept
{
    std::swap (type, other.type);
    std::swap (enabled, other.enabled);
    std::swap (prepared, other.prepared);
    std::swap (sampleRate, other.sampleRate);
    std::swap (rate, other.rate);
    std::swap (depth, other.depth);
    std::swap (mix, other.mix);

    // Moving a delay line hands over its storage, so the exchange allocates nothing.
    for (size_t side = 0; side < 2; ++side)
        std::swap (states[side], other.states[side]);
}

void ModulationEffect::resetLines() noexcept
{
    for (auto& state : states)
        state.line.reset();

    states[0].phase = 0.0f;
    states[1].phase = 0.25f;
}

void ModulationEffect::setParameters (bool shouldBeEnabled, Type newType, float rateHz, float newDepth, float newMix) noexcept
{
    if (prepared && shouldBeEnabled != enabled)
        resetLines();

    enabled = shouldBeEnabled;

    if (newType != type)
    {
        type = newType;

        if (prepared)
            resetLines();
    }

    rate = juce::jlimit (0.01f, 20.0f, rateHz);
    depth = juce::jlimit (0.0f, 1.0f, newDepth);
    mix = juce::jlimit (0.0f, 1.0f, newMix);
}

void ModulationEffect::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (! enabled || ! prepared || numChannels < 1 || numSamples < 1)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[c == 0 ? 0 : 1];
        auto* samples = buffer.getWritePointer (c);

        switch (type)
        {
            case Flanger: processDelayed (samples, numSamples, state, 3.0f, 2.5f, 0.7f); break;
            case Vibrato: processDelayed (samples, numSamples, state, 8.0f, 6.0f, 0.0f); break;
            case Tremolo: processTremolo (samples, numSamples, state); break;
            case Chorus:
            default:      processDelayed (samples, numSamples, state, 15.0f, 10.0f, 0.0f); break;
        }
    }
}

void ModulationEffect::processDelayed (float* samples, int numSamples, ChannelState& state,
                                       float baseMs, float sweepMs, float feedback) noexcept
{
    const float increment = rate / (float) sampleRate;
    const float samplesPerMs = 0.001f * (float) sampleRate;
    const float maxDelay = (float) state.line.getMaximumDelayInSamples();
    const float dry = 1.0f - mix;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float lfo = std::sin (juce::MathConstants<float>::twoPi * state.phase);
        const float delay = juce::jlimit (1.0f, maxDelay, (baseMs + sweepMs * depth * lfo) * samplesPerMs);

        // Read before write, so that the shortest delay is one sample and the line never reads
        // the sample it is about to store.
        const float wet = state.line.popSample (0, delay);
        state.line.pushSample (0, x + 2.0f * std::tanh (0.5f * feedback * wet));
        samples[i] = dry * x + mix * wet;

        state.phase += increment;

        if (state.phase >= 1.0f)
            state.phase -= 1.0f;
    }
}

void ModulationEffect::processTremolo (float* samples, int numSamples, ChannelState& state) noexcept
{
    const float increment = rate / (float) sampleRate;
    const float dry = 1.0f - mix;

    for (int i = 0; i < numSamples; ++i)
    {
        const float phase = state.phase;
        const float lfo = phase < 0.65f
                              ? 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * phase / 0.65f)
                              : 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (phase - 0.65f) / 0.35f);
        const float gain = 1.0f - depth * (1.0f - lfo);
        const float x = samples[i];
        samples[i] = dry * x + mix * x * gain;

        state.phase += increment;

        if (state.phase >= 1.0f)
            state.phase -= 1.0f;
    }
}
