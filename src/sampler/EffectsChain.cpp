#include "sampler/EffectsChain.h"

#include "sampler/AtomicSwap.h"
#include "sampler/FastEffectMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A chain rests once everything its effects hold has fallen below this (-120 dB): stopping there
// is far below hearing and below the noise of any converter.
constexpr float quietFloor = 1.0e-6f;
} // namespace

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
    delayRings.assign ((size_t) delayChannels, {});

    // A fresh line, sized for the time set now.
    const bool delayWanted = delayEnabled.load() || delayMemory.isRequested() || longerDelayMemory.isRequested();
    delayMemory.release();
    longerDelayMemory.release();

    if (delayWanted)
        delayMemory.allocate ((size_t) delayChannels * (size_t) firstDelayLineSize (delayTimeMs.load()));

    attachedDelayMemory = nullptr;
    attachDelayLines();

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

    silentSamples = 0;
    loudestInput = 0.0f;
    resting = true;
}

void EffectsChain::allocateLines (bool forDelay, bool forReverb)
{
    if (! delayPrepared)
        return;

    if (forDelay || delayMemory.isRequested())
        delayMemory.allocate ((size_t) delayChannels * (size_t) firstDelayLineSize (delayTimeMs.load()));

    if (longerDelayMemory.isRequested())
        longerDelayMemory.allocate ((size_t) delayChannels * (size_t) longestDelayLineSize());

    reverb.allocateLines (forReverb);
}

int EffectsChain::delaySamplesFor (float timeMs) const noexcept
{
    // As processDelay reads: the time within 0..5999 ms, the tape's wobble of under half a
    // millisecond, the neighbour the interpolation reads and the sample written after the read.
    const double ms = juce::jlimit (0.0, 5999.0, (double) effectiveDelayTime (timeMs)) + 0.5;
    return (int) std::ceil (ms * 0.001 * delaySampleRate) + 2;
}

int EffectsChain::longestDelayLineSize() const noexcept
{
    return juce::jmax (4, juce::roundToInt (6.0 * delaySampleRate) + 1);
}

int EffectsChain::firstDelayLineSize (float timeMs) const noexcept
{
    const double step = juce::jmax (1.0, std::ceil (0.25 * delaySampleRate));
    const double size = std::ceil (2.0 * delaySamplesFor (timeMs) / step) * step + 1.0;
    return (int) juce::jmin ((double) longestDelayLineSize(), size);
}

void EffectsChain::attachDelayLines() noexcept
{
    const bool longer = longerDelayMemory.get() != nullptr;
    const auto& memory = longer ? longerDelayMemory : delayMemory;
    float* base = memory.get();

    if (base == attachedDelayMemory)
        return;

    const int size = base != nullptr && delayChannels > 0 ? (int) (memory.size() / (size_t) delayChannels) : 4;

    // A fresh block is zeroed, so a new line starts empty; a line that outgrew its first block
    // carries on with what it holds.
    for (size_t c = 0; c < delayRings.size(); ++c)
    {
        float* samples = base != nullptr ? base + c * (size_t) size : nullptr;

        if (longer && attachedDelayMemory != nullptr)
            delayRings[c].moveTo (samples, size);
        else
            delayRings[c].attach (samples, size);
    }

    attachedDelayMemory = base;
    delayLineSize = size;
}

bool EffectsChain::isDelayActive() const noexcept
{
    return delayEnabled.load() && delayPrepared && attachedDelayMemory != nullptr;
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

    // The delay's memory changes hands and its rings keep pointing into it; nothing is copied or
    // allocated.
    delayMemory.swapWith (other.delayMemory);
    longerDelayMemory.swapWith (other.longerDelayMemory);
    std::swap (attachedDelayMemory, other.attachedDelayMemory);
    std::swap (delayRings, other.delayRings);
    std::swap (delayLineSize, other.delayLineSize);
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
    std::swap (silentSamples, other.silentSamples);
    std::swap (loudestInput, other.loudestInput);
    std::swap (resting, other.resting);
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
    // A 6-second line per channel: its old echoes are zeroed as the reads come to them, so that
    // a template switching every chain's delay on costs no block a sweep through them all.
    for (auto& ring : delayRings)
        if (ring.isAttached())
            ring.clearAsRead();

    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

void EffectsChain::setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept
{
    if (delayPrepared)
    {
        attachDelayLines();

        if (enabled && attachedDelayMemory == nullptr)
            delayMemory.request();
        else if (enabled && longerDelayMemory.get() == nullptr && delaySamplesFor (timeMs) > delayLineSize)
            longerDelayMemory.request();   // until it comes the time is held within the line
    }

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

void EffectsChain::stepTapePhases (int side, int numSamples, float* wowPhases, float* flutterPhases) noexcept
{
    const float wowIncrement = 0.7f / (float) delaySampleRate;
    const float flutterIncrement = 5.5f / (float) delaySampleRate;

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

bool EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! delayEnabled.load() || ! delayPrepared)
        return false;

    attachDelayLines();

    if (attachedDelayMemory == nullptr)
    {
        delayMemory.request();
        return false;
    }

    const int type = delayType.load();
    const float time = effectiveDelayTime (delayTimeMs.load());
    const float feedback = delayFeedback.load() * (type == Tape ? 1.15f : 1.0f);
    const float mix = delayMix.load();
    const float dry = 1.0f - mix;

    const int numChannels = juce::jmin (buffer.getNumChannels(), delayChannels);
    const int numSamples = buffer.getNumSamples();
    const float sampleRate = (float) delaySampleRate;

    auto& s = delayStretch;

    for (int c = 0; c < numChannels; ++c)
    {
        const int side = c == 0 ? 0 : 1;
        auto& smoother = timeSmoothers[side];
        smoother.setTargetValue (time);

        auto& ring = delayRings[(size_t) c];
        const float maxDelay = ring.getMaximumDelay();
        float* samples = buffer.getWritePointer (c);
        float lowPass = feedbackLowPass[side];

        for (int start = 0; start < numSamples; start += DelayStretch::length)
        {
            const int count = juce::jmin ((int) DelayStretch::length, numSamples - start);
            float* block = samples + start;

            if (smoother.isSmoothing())
                for (int i = 0; i < count; ++i)
                    s.times[i] = smoother.getNextValue();
            else
                std::fill (s.times, s.times + count, smoother.getTargetValue());

            if (type == Tape)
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
                s.times[i] = juce::jlimit (1.0f, maxDelay, juce::jlimit (0.0f, 5999.0f, s.times[i]) * 0.001f * sampleRate);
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

                if (type != Digital)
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
                    ring.push (x + feedback * feedbackSignal[i]);
                    block[i] = dry * x + mix * s.wet[i];
                }

                continue;
            }

            for (int i = 0; i < count; ++i)
            {
                const float x = block[i];
                const float wet = ring.read (s.times[i]);
                float feedbackSignal = wet;

                if (type != Digital)
                {
                    lowPass = 0.65f * wet + 0.35f * lowPass;
                    feedbackSignal = fastEffectMath::tanh (1.6f * lowPass) / 1.6f;
                }

                ring.push (x + feedback * feedbackSignal);
                block[i] = dry * x + mix * wet;
            }
        }

        feedbackLowPass[side] = lowPass;
    }

    return true;
}

bool EffectsChain::checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (fastEffectMath::holdsNonFinite (buffer.getReadPointer (c), buffer.getNumSamples()))
        {
            int expected = -1;

            if (firstNonFiniteStage.compare_exchange_strong (expected, (int) stage))
                firstNonFiniteChannel.store (c);

            return true;
        }
    }

    return false;
}

void EffectsChain::recoverFrom (NonFiniteStage stage, juce::AudioBuffer<float>& buffer) noexcept
{
    switch (stage)
    {
        case afterModulation: modulation.resetLines(); break;
        case afterDelay:      resetDelayState(); break;
        case afterReverb:     reverb.reset(); break;
    }

    buffer.clear();
}

double EffectsChain::delayTailSamples (float level) const noexcept
{
    if (! isDelayActive())
        return 0.0;

    // A round trip takes at most the longest time the glide may play, plus the tape's wobble; and
    // since a later, longer time reads further back, the whole line must have been written over
    // with quiet samples too.
    const float gain = delayFeedback.load() * (delayType.load() == Tape ? 1.15f : 1.0f);
    float longestMs = effectiveDelayTime (delayTimeMs.load());

    for (const auto& smoother : timeSmoothers)
        longestMs = juce::jmax (longestMs, smoother.getCurrentValue(), smoother.getTargetValue());

    const double roundTrip = (juce::jlimit (0.0, 6000.0, (double) longestMs) + 0.5) * 0.001 * delaySampleRate + 2.0;
    return roundTrip * fastEffectMath::roundTripsUntilQuiet (level, gain, quietFloor) + (double) delayLineSize;
}

double EffectsChain::tailSamples() const noexcept
{
    // The stages run in series: each one's tail is fed by the one before, at up to that one's
    // loudest output.
    float level = loudestInput;
    double total = modulation.tailSamples (level, quietFloor);
    level = modulation.outputLevel (level);

    const float delayGain = std::abs (delayFeedback.load()) * (delayType.load() == Tape ? 1.15f : 1.0f);
    const float delayOutput = isDelayActive() ? level / juce::jmax (1.0e-3f, 1.0f - delayGain) : level;

    if (reverbBeforeDelay.load())
    {
        total += reverb.tailSamples (level, quietFloor);
        total += delayTailSamples (reverb.outputLevel (level));
    }
    else
    {
        total += delayTailSamples (level);
        total += reverb.tailSamples (delayOutput, quietFloor);
    }

    return total;
}

bool EffectsChain::restsOn (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    bool silent = true;

    for (int c = 0; c < buffer.getNumChannels() && silent; ++c)
        silent = fastEffectMath::isSilent (buffer.getReadPointer (c), numSamples);

    if (! silent)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            loudestInput = juce::jmax (loudestInput, buffer.getMagnitude (c, 0, numSamples));

        silentSamples = 0;
        resting = false;
        return false;
    }

    // Silence counts only while the tail is finite: a held tail (a frozen reverb, a loop that
    // keeps all it holds) needs its whole length again from the moment it is let go.
    const double tail = resting ? 0.0 : tailSamples();

    if (! std::isfinite (tail))
        silentSamples = 0;

    if (! resting && (double) silentSamples >= tail)
    {
        resting = true;
        loudestInput = 0.0f;
        reverb.markTailQuiet();
    }

    if (! resting)
    {
        silentSamples += numSamples;
        return false;
    }

    // The glides and LFOs go on while the chain rests, so that it wakes up where they have got to.
    modulation.skip (buffer.getNumChannels(), numSamples);
    reverb.skip (numSamples);

    if (isDelayActive())
    {
        const float time = effectiveDelayTime (delayTimeMs.load());
        const bool tape = delayType.load() == Tape;

        for (int c = 0; c < juce::jmin (buffer.getNumChannels(), delayChannels); ++c)
        {
            const int side = c == 0 ? 0 : 1;
            timeSmoothers[side].setTargetValue (time);
            timeSmoothers[side].skip (numSamples);

            if (tape)
                stepTapePhases (side, numSamples, nullptr, nullptr);
        }
    }

    return true;
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Nothing on: the block passes untouched; one quick look still tells broken input apart.
    if (! modulation.isActive() && ! (delayEnabled.load() && delayPrepared) && ! reverb.isSwitchedOn())
    {
        checkForNonFinite (buffer, afterModulation);
        return;
    }

    if (restsOn (buffer))
        return;

    // A stage that did not run left the block as the check before it saw it.
    modulation.process (buffer);

    if (checkForNonFinite (buffer, afterModulation))
        recoverFrom (afterModulation, buffer);

    const auto runDelay = [this, &buffer]
    {
        if (processDelay (buffer) && checkForNonFinite (buffer, afterDelay))
            recoverFrom (afterDelay, buffer);
    };
    const auto runReverb = [this, &buffer]
    {
        if (reverb.process (buffer) && checkForNonFinite (buffer, afterReverb))
            recoverFrom (afterReverb, buffer);
    };

    if (reverbBeforeDelay.load())
    {
        runReverb();
        runDelay();
    }
    else
    {
        runDelay();
        runReverb();
    }
}
