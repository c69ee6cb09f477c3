#include "sampler/EffectsChain.h"

#include "sampler/AtomicSwap.h"

#include <cmath>

double EffectsChain::glideSecondsFor (int type) noexcept
{
    switch (type)
    {
        case Analog: return 0.12;
        case Tape:   return 0.5;
        default:     return 0.015;
    }
}

float EffectsChain::effectiveDelayTime (float timeMs) noexcept
{
    // A non-finite time would never leave the halving loop on the audio thread.
    if (! std::isfinite (timeMs))
        return 0.0f;

    while (timeMs > longestDelayMs)
        timeMs *= 0.5f;

    return timeMs;
}

void EffectsChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    delaySampleRate = spec.sampleRate;
    delayPrepared = true;

    modulation.prepare (spec.sampleRate);
    reverb.prepare (spec.sampleRate);

    delayChannels = (int) spec.numChannels;
    delayLine.setMaximumDelayInSamples (juce::roundToInt (6.0 * spec.sampleRate));
    delayLine.prepare (spec);
    delayLine.reset();

    const int glideSteps = (int) std::floor (spec.sampleRate * glideSecondsFor (delayType.load()));

    for (auto& smoother : timeSmoothers)
    {
        smoother.reset (glideSteps);
        smoother.setCurrentAndTargetValue (effectiveDelayTime (delayTimeMs.load()));
    }

    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

void EffectsChain::swapWith (EffectsChain& other) noexcept
{
    if (&other == this)
        return;

    swapAtomicValues (reverbBeforeDelay, other.reverbBeforeDelay);
    swapAtomicValues (firstNonFiniteStage, other.firstNonFiniteStage);
    swapAtomicValues (firstNonFiniteChannel, other.firstNonFiniteChannel);

    modulation.swapWith (other.modulation);
    reverb.swapWith (other.reverb);

    // Moving the delay line hands over its buffer; nothing is copied or allocated.
    std::swap (delayLine, other.delayLine);
    std::swap (delayChannels, other.delayChannels);
    std::swap (delaySampleRate, other.delaySampleRate);
    std::swap (delayPrepared, other.delayPrepared);
    swapAtomicValues (delayEnabled, other.delayEnabled);
    swapAtomicValues (delayType, other.delayType);
    swapAtomicValues (delayTimeMs, other.delayTimeMs);
    swapAtomicValues (delayFeedback, other.delayFeedback);
    swapAtomicValues (delayMix, other.delayMix);
    std::swap (timeSmoothers, other.timeSmoothers);
    std::swap (feedbackLowPass, other.feedbackLowPass);
    std::swap (wowPhase, other.wowPhase);
    std::swap (flutterPhase, other.flutterPhase);
}

void EffectsChain::setChorusParameters (bool enabled, ModulationEffect::Type type, float rateHz, float depth, float mix) noexcept
{
    modulation.setParameters (enabled, type, rateHz, depth, mix);
}

void EffectsChain::setReverbParameters (bool enabled, ReverbEngine::Type type, float roomSize, float damping, float mix,
                                        bool diffuseSharp, bool freeze) noexcept
{
    reverb.setParameters (enabled, type, roomSize, damping, mix, diffuseSharp, freeze);
}

void EffectsChain::resetDelayState() noexcept
{
    delayLine.reset();
    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

void EffectsChain::setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept
{
    if (delayPrepared && enabled != delayEnabled.load())
    {
        resetDelayState();

        for (auto& smoother : timeSmoothers)
            smoother.setCurrentAndTargetValue (effectiveDelayTime (timeMs));
    }

    // The new glide length applies from the next change of time on: the smoothers stop where
    // they are heading now.
    if (delayPrepared && (int) type != delayType.load())
        for (auto& smoother : timeSmoothers)
            smoother.reset ((int) std::floor (delaySampleRate * glideSecondsFor (type)));

    delayEnabled.store (enabled);
    delayType.store ((int) type);
    delayTimeMs.store (timeMs);
    delayFeedback.store (feedback);
    delayMix.store (mix);
}

void EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! delayEnabled.load() || ! delayPrepared)
        return;

    const int type = delayType.load();
    const float time = effectiveDelayTime (delayTimeMs.load());
    const float feedback = delayFeedback.load() * (type == Tape ? 1.15f : 1.0f);
    const float mix = delayMix.load();
    const float dry = 1.0f - mix;

    const int numChannels = juce::jmin (buffer.getNumChannels(), delayChannels);
    const int numSamples = buffer.getNumSamples();
    const float sampleRate = (float) delaySampleRate;
    const float maxDelay = (float) delayLine.getMaximumDelayInSamples();
    const float wowIncrement = 0.7f / sampleRate;
    const float flutterIncrement = 5.5f / sampleRate;

    for (int c = 0; c < numChannels; ++c)
    {
        const int side = c == 0 ? 0 : 1;
        auto& smoother = timeSmoothers[side];
        smoother.setTargetValue (time);

        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            float d = smoother.getNextValue();

            if (type == Tape)
            {
                d += 0.35f * std::sin (juce::MathConstants<float>::twoPi * wowPhase[side])
                   + 0.12f * std::sin (juce::MathConstants<float>::twoPi * flutterPhase[side]);

                wowPhase[side] += wowIncrement;
                if (wowPhase[side] >= 1.0f)
                    wowPhase[side] -= 1.0f;

                flutterPhase[side] += flutterIncrement;
                if (flutterPhase[side] >= 1.0f)
                    flutterPhase[side] -= 1.0f;
            }

            // The line is read before it is written, so its shortest delay is one sample: a
            // delay of zero would read the oldest sample, six seconds back.
            const float delaySamples = juce::jlimit (1.0f, maxDelay, juce::jlimit (0.0f, 5999.0f, d) * 0.001f * sampleRate);
            const float x = samples[i];
            const float wet = delayLine.popSample (c, delaySamples);

            float feedbackSignal = wet;

            if (type != Digital)
            {
                feedbackLowPass[side] = 0.65f * wet + 0.35f * feedbackLowPass[side];
                feedbackSignal = std::tanh (1.6f * feedbackLowPass[side]) / 1.6f;
            }

            delayLine.pushSample (c, x + feedback * feedbackSignal);
            samples[i] = dry * x + mix * wet;
        }
    }
}

void EffectsChain::checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept
{
    if (firstNonFiniteStage.load() >= 0)
        return;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                int expected = -1;

                if (firstNonFiniteStage.compare_exchange_strong (expected, (int) stage))
                    firstNonFiniteChannel.store (c);

                return;
            }
        }
    }
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    modulation.process (buffer);
    checkForNonFinite (buffer, afterModulation);

    if (reverbBeforeDelay.load())
    {
        reverb.process (buffer);
        checkForNonFinite (buffer, afterReverb);
        processDelay (buffer);
        checkForNonFinite (buffer, afterDelay);
    }
    else
    {
        processDelay (buffer);
        checkForNonFinite (buffer, afterDelay);
        reverb.process (buffer);
        checkForNonFinite (buffer, afterReverb);
    }
}
