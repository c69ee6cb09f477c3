#include "sampler/DelayEffect.h"

#include "sampler/FastEffectMath.h"

#include <algorithm>
#include <cmath>

double DelayEffect::glideSecondsFor (int delayType) noexcept
{
    switch (delayType)
    {
        case Analog: return 0.12;
        case Tape:   return 0.5;
        default:     return 0.015;
    }
}

float DelayEffect::effectiveTime (float time) noexcept
{
    // A non-finite time would never leave the halving loop on the audio thread.
    if (! std::isfinite (time))
        return 0.0f;

    while (time > longestDelayMs)
        time *= 0.5f;

    return time;
}

void DelayEffect::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    prepared = true;

    numLineChannels = numChannels;
    rings.assign ((size_t) numLineChannels, {});

    // A fresh line, sized for the time set now.
    const bool wanted = enabled.load() || memory.isRequested() || longerMemory.isRequested();
    memory.release();
    longerMemory.release();

    if (wanted)
        memory.allocate ((size_t) numLineChannels * (size_t) firstLineSize (timeMs.load()));

    attachedMemory = nullptr;
    attachLines();

    const int glideSteps = (int) std::floor (sampleRate * glideSecondsFor (type.load()));

    for (auto& smoother : timeSmoothers)
    {
        smoother.reset (glideSteps);
        smoother.setCurrentAndTargetValue (effectiveTime (timeMs.load()));
    }

    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

void DelayEffect::allocateLines (bool evenIfNotRequested)
{
    if (! prepared)
        return;

    if (evenIfNotRequested || memory.isRequested())
        memory.allocate ((size_t) numLineChannels * (size_t) firstLineSize (timeMs.load()));

    if (longerMemory.isRequested())
        longerMemory.allocate ((size_t) numLineChannels * (size_t) longestLineSize());
}

int DelayEffect::samplesFor (float time) const noexcept
{
    // As process reads: the time within 0..5999 ms, the tape's wobble of under half a
    // millisecond, the neighbour the interpolation reads and the sample written after the read.
    const double ms = juce::jlimit (0.0, 5999.0, (double) effectiveTime (time)) + 0.5;
    return (int) std::ceil (ms * 0.001 * sampleRate) + 2;
}

int DelayEffect::longestLineSize() const noexcept
{
    return juce::jmax (4, juce::roundToInt (6.0 * sampleRate) + 1);
}

int DelayEffect::firstLineSize (float time) const noexcept
{
    const double step = juce::jmax (1.0, std::ceil (0.25 * sampleRate));
    const double size = std::ceil (2.0 * samplesFor (time) / step) * step + 1.0;
    return (int) juce::jmin ((double) longestLineSize(), size);
}

void DelayEffect::attachLines() noexcept
{
    const bool longer = longerMemory.get() != nullptr;
    const auto& block = longer ? longerMemory : memory;
    float* base = block.get();

    if (base == attachedMemory)
        return;

    const int size = base != nullptr && numLineChannels > 0 ? (int) (block.size() / (size_t) numLineChannels) : 4;

    // A fresh block is zeroed, so a new line starts empty; a line that outgrew its first block
    // carries on with what it holds.
    for (size_t c = 0; c < rings.size(); ++c)
    {
        float* samples = base != nullptr ? base + c * (size_t) size : nullptr;

        if (longer && attachedMemory != nullptr)
            rings[c].moveTo (samples, size);
        else
            rings[c].attach (samples, size);
    }

    attachedMemory = base;
    lineSize = size;
}

void DelayEffect::reset() noexcept
{
    // A 6-second line per channel: its old echoes are zeroed as the reads come to them, so that
    // a template switching every chain's delay on costs no block a sweep through them all.
    for (auto& ring : rings)
        if (ring.isAttached())
            ring.clearAsRead();

    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

void DelayEffect::silence() noexcept
{
    enabled.store (false);
    reset();
}

void DelayEffect::setParameters (bool shouldBeEnabled, Type newType, float newTimeMs, float newFeedback, float newMix) noexcept
{
    if (prepared)
    {
        attachLines();

        if (shouldBeEnabled && attachedMemory == nullptr)
            memory.request();
        else if (shouldBeEnabled && longerMemory.get() == nullptr && samplesFor (newTimeMs) > lineSize)
            longerMemory.request();   // until it comes the time is held within the line
    }

    if (prepared && shouldBeEnabled != enabled.load())
    {
        reset();

        for (auto& smoother : timeSmoothers)
            smoother.setCurrentAndTargetValue (effectiveTime (newTimeMs));
    }

    // The new glide length applies from the next change of time on: the smoothers stop where
    // they are heading now.
    if (prepared && (int) newType != type.load())
        for (auto& smoother : timeSmoothers)
            smoother.reset ((int) std::floor (sampleRate * glideSecondsFor (newType)));

    enabled.store (shouldBeEnabled);
    type.store ((int) newType);
    timeMs.store (newTimeMs);
    feedback.store (newFeedback);
    mix.store (newMix);
}

void DelayEffect::stepTapePhases (int side, int numSamples, float* wowPhases, float* flutterPhases) noexcept
{
    const float wowIncrement = 0.7f / (float) sampleRate;
    const float flutterIncrement = 5.5f / (float) sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (wowPhases != nullptr)
        {
            wowPhases[i] = wowPhase[side];
            flutterPhases[i] = flutterPhase[side];
        }

        wowPhase[side] += wowIncrement;
        if (wowPhase[side] >= 1.0f)
            wowPhase[side] -= 1.0f;

        flutterPhase[side] += flutterIncrement;
        if (flutterPhase[side] >= 1.0f)
            flutterPhase[side] -= 1.0f;
    }
}

float DelayEffect::loopGain() const noexcept
{
    // The tape's saturation gives back a little more than the setting.
    return feedback.load() * (type.load() == Tape ? 1.15f : 1.0f);
}

bool DelayEffect::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! isSwitchedOn())
        return false;

    attachLines();

    if (attachedMemory == nullptr)
    {
        memory.request();
        return false;
    }

    const int kind = type.load();
    const float time = effectiveTime (timeMs.load());
    const float gain = loopGain();
    const float wetMix = mix.load();
    const float dry = 1.0f - wetMix;

    const int numChannels = juce::jmin (buffer.getNumChannels(), numLineChannels);
    const int numSamples = buffer.getNumSamples();
    const float rate = (float) sampleRate;

    auto& s = stretch;

    for (int c = 0; c < numChannels; ++c)
    {
        const int side = c == 0 ? 0 : 1;
        auto& smoother = timeSmoothers[side];
        smoother.setTargetValue (time);

        auto& ring = rings[(size_t) c];
        const float maxDelay = ring.getMaximumDelay();
        float* samples = buffer.getWritePointer (c);
        float lowPass = feedbackLowPass[side];

        for (int start = 0; start < numSamples; start += Stretch::length)
        {
            const int count = juce::jmin ((int) Stretch::length, numSamples - start);
            float* block = samples + start;

            if (smoother.isSmoothing())
                for (int i = 0; i < count; ++i)
                    s.times[i] = smoother.getNextValue();
            else
                std::fill (s.times, s.times + count, smoother.getTargetValue());

            if (kind == Tape)
            {
                stepTapePhases (side, count, s.wow, s.flutter);
                fastEffectMath::sinOfCycleInPlace (s.wow, count);
                fastEffectMath::sinOfCycleInPlace (s.flutter, count);

                for (int i = 0; i < count; ++i)
                    s.times[i] += 0.35f * s.wow[i] + 0.12f * s.flutter[i];
            }

            // The line is read before it is written, so its shortest delay is one sample: a
            // delay of zero would read the oldest sample, six seconds back.
            float shortest = maxDelay, longest = 1.0f;

            for (int i = 0; i < count; ++i)
            {
                s.times[i] = juce::jlimit (1.0f, maxDelay, juce::jlimit (0.0f, 5999.0f, s.times[i]) * 0.001f * rate);
                shortest = juce::jmin (shortest, s.times[i]);
                longest = juce::jmax (longest, s.times[i]);
            }

            ring.zeroPendingReads (count, shortest, longest);

            if ((int) shortest >= count)
            {
                // Every read of the stretch lies before its first write, so the reads, the
                // feedback curve and the writes can each run over the whole stretch.
                for (int i = 0; i < count; ++i)
                    s.wet[i] = ring.read (s.times[i], i);

                const float* feedbackSignal = s.wet;

                if (kind != Digital)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        lowPass = 0.65f * s.wet[i] + 0.35f * lowPass;
                        s.feedback[i] = lowPass;
                    }

                    for (int i = 0; i < count; ++i)
                        s.feedback[i] = 1.6f * s.feedback[i];

                    fastEffectMath::tanhInPlace (s.feedback, count);

                    for (int i = 0; i < count; ++i)
                        s.feedback[i] = s.feedback[i] / 1.6f;

                    feedbackSignal = s.feedback;
                }

                for (int i = 0; i < count; ++i)
                {
                    const float x = block[i];
                    ring.push (x + gain * feedbackSignal[i]);
                    block[i] = dry * x + wetMix * s.wet[i];
                }

                continue;
            }

            for (int i = 0; i < count; ++i)
            {
                const float x = block[i];
                const float wet = ring.read (s.times[i]);
                float feedbackSignal = wet;

                if (kind != Digital)
                {
                    lowPass = 0.65f * wet + 0.35f * lowPass;
                    feedbackSignal = fastEffectMath::tanh (1.6f * lowPass) / 1.6f;
                }

                ring.push (x + gain * feedbackSignal);
                block[i] = dry * x + wetMix * wet;
            }
        }

        feedbackLowPass[side] = lowPass;
    }

    return true;
}

double DelayEffect::tailSamples (float level, float floor) const noexcept
{
    if (! isActive())
        return 0.0;

    // A round trip takes at most the longest time the glide may play, plus the tape's wobble; and
    // since a later, longer time reads further back, the whole line must have been written over
    // with quiet samples too.
    float longestMs = effectiveTime (timeMs.load());

    for (const auto& smoother : timeSmoothers)
        longestMs = juce::jmax (longestMs, smoother.getCurrentValue(), smoother.getTargetValue());

    const double roundTrip = (juce::jlimit (0.0, 6000.0, (double) longestMs) + 0.5) * 0.001 * sampleRate + 2.0;
    return roundTrip * fastEffectMath::roundTripsUntilQuiet (level, loopGain(), floor) + (double) lineSize;
}

float DelayEffect::outputLevel (float level) const noexcept
{
    // The loop gathers up to level / (1 - gain) before it decays.
    return isActive() ? level / juce::jmax (1.0e-3f, 1.0f - std::abs (loopGain())) : level;
}

void DelayEffect::skip (int numChannels, int numSamples) noexcept
{
    if (! isActive())
        return;

    const float time = effectiveTime (timeMs.load());
    const bool tape = type.load() == Tape;

    for (int c = 0; c < juce::jmin (numChannels, numLineChannels); ++c)
    {
        const int side = c == 0 ? 0 : 1;
        timeSmoothers[side].setTargetValue (time);
        timeSmoothers[side].skip (numSamples);

        if (tape)
            stepTapePhases (side, numSamples, nullptr, nullptr);
    }
}
