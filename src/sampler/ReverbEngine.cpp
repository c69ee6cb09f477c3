#include "sampler/ReverbEngine.h"

#include "sampler/AtomicSwap.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr ReverbEngine::Preset room {
    { 29.3f, 34.1f, 37.9f, 41.3f, 0.0f, 0.0f }, 4, 0.55f, { 6.5f, 3.8f, 1.7f }, 3, 0.5f, 0.0f, 0.0f, 0.0f
};

constexpr ReverbEngine::Preset hall {
    { 45.3f, 52.7f, 60.5f, 67.9f, 74.1f, 81.3f }, 6, 0.84f, { 12.0f, 8.9f, 6.3f }, 3, 0.5f, 0.0f, 0.0f, 0.0f
};

constexpr ReverbEngine::Preset cathedral {
    { 69.7f, 82.9f, 95.3f, 107.1f, 118.5f, 130.9f }, 6, 0.6f, { 21.0f, 16.0f, 11.5f }, 3, 0.5f, 0.15f, 0.35f, 0.83f
};

// Reads a line `delay` samples behind `index`, interpolating linearly between neighbours.
inline float readBehind (const std::vector<float>& buffer, int index, float delay) noexcept
{
    const int length = (int) buffer.size();
    float position = (float) index - delay;

    while (position < 0.0f)
        position += (float) length;

    if (position >= (float) length)
        position -= (float) length;

    const int first = juce::jmin ((int) position, length - 1);
    const float fraction = position - (float) first;
    const int second = first + 1 < length ? first + 1 : 0;
    return buffer[(size_t) first] + fraction * (buffer[(size_t) second] - buffer[(size_t) first]);
}
} // namespace

const ReverbEngine::Preset& ReverbEngine::presetFor (int presetType) noexcept
{
    switch (presetType)
    {
        case Hall:      return hall;
        case Cathedral: return cathedral;
        default:        return room;
    }
}

void ReverbEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepared = true;

    const auto combLength = (size_t) juce::jmax (4, juce::roundToInt (0.25 * sampleRate));
    const auto allPassLength = (size_t) juce::jmax (4, juce::roundToInt (0.035 * sampleRate));

    for (auto& state : states)
    {
        for (auto& comb : state.combs)
        {
            comb.buffer.assign (combLength, 0.0f);
            comb.writeIndex = 0;
            comb.filterState = 0.0f;
            comb.limiterGain = 1.0f;
        }

        for (auto& allPass : state.allPasses)
        {
            allPass.buffer.assign (allPassLength, 0.0f);
            allPass.index = 0;
            allPass.delay = juce::jmin (allPass.delay, (float) allPassLength - 2.0f);
        }
    }

    frozenTailValid = false;

    roomSizeSmoother.reset ((int) std::floor (0.15 * sampleRate));
    roomSizeSmoother.setCurrentAndTargetValue (0.5f);
    freezeSmoother.reset ((int) std::floor (0.06 * sampleRate));
    freezeSmoother.setCurrentAndTargetValue (0.0f);

    configureCoefficients();
    updateDelayLengths (0.5f);
    reset();
}

void ReverbEngine::swapWith (ReverbEngine& other) noexcept
{
    swapAtomicValues (publishedFeedback, other.publishedFeedback);
    swapAtomicValues (publishedInputGain, other.publishedInputGain);
    swapAtomicValues (publishedMakeupGain, other.publishedMakeupGain);
    swapAtomicValues (publishedRoomSize, other.publishedRoomSize);
    swapAtomicValues (publishedPeak, other.publishedPeak);

    std::swap (lastSize, other.lastSize);
    std::swap (lastType, other.lastType);
    std::swap (lastSampleRate, other.lastSampleRate);
    std::swap (type, other.type);
    std::swap (sampleRate, other.sampleRate);
    std::swap (damping, other.damping);
    std::swap (mix, other.mix);
    std::swap (enabled, other.enabled);
    std::swap (prepared, other.prepared);
    std::swap (diffuseSharp, other.diffuseSharp);
    std::swap (roomSizeSmoother, other.roomSizeSmoother);
    std::swap (freezeSmoother, other.freezeSmoother);

    // The lines' vectors change hands; nothing is copied or allocated.
    std::swap (states, other.states);

    std::swap (freeze, other.freeze);
    std::swap (frozenTailValid, other.frozenTailValid);
    std::swap (inputGain, other.inputGain);
    std::swap (makeupGain, other.makeupGain);
    std::swap (lfoPhase, other.lfoPhase);
    std::swap (modulationRate, other.modulationRate);
    std::swap (modulationDepth, other.modulationDepth);
}

void ReverbEngine::setParameters (bool shouldBeEnabled, Type newType, float roomSize, float newDamping, float newMix,
                                  bool sharp, bool shouldFreeze) noexcept
{
    if (! prepared)
    {
        enabled = shouldBeEnabled;
        type = newType;
        damping = juce::jlimit (0.0f, 1.0f, newDamping);
        mix = juce::jlimit (0.0f, 1.0f, newMix);
        diffuseSharp = sharp;
        freeze = shouldFreeze;
        return;
    }

    if (shouldBeEnabled != enabled)
        reset();

    enabled = shouldBeEnabled;

    if (newType != type)
    {
        type = newType;
        reset();
    }

    roomSizeSmoother.setTargetValue (juce::jlimit (0.0f, 1.0f, roomSize));
    damping = juce::jlimit (0.0f, 1.0f, newDamping);
    mix = juce::jlimit (0.0f, 1.0f, newMix);

    if (sharp != diffuseSharp)
        reset();

    diffuseSharp = sharp;

    if (shouldFreeze && ! freeze)
    {
        copyState (states[liveLeft], states[frozenLeft]);
        copyState (states[liveRight], states[frozenRight]);
        frozenTailValid = true;
        reset();
    }

    freezeSmoother.setTargetValue (shouldFreeze ? 1.0f : 0.0f);
    freeze = shouldFreeze;
}

void ReverbEngine::copyState (const ChannelState& source, ChannelState& target) noexcept
{
    // Element-wise, so that the audio thread never reallocates: both sides were sized alike.
    for (size_t k = 0; k < source.combs.size(); ++k)
    {
        const auto& from = source.combs[k];
        auto& to = target.combs[k];
        std::copy_n (from.buffer.begin(), juce::jmin (from.buffer.size(), to.buffer.size()), to.buffer.begin());
        to.writeIndex = from.writeIndex;
        to.delay = from.delay;
        to.feedback = from.feedback;
        to.damping = from.damping;
        to.filterState = from.filterState;
        to.limiterGain = from.limiterGain;
    }

    for (size_t k = 0; k < source.allPasses.size(); ++k)
    {
        const auto& from = source.allPasses[k];
        auto& to = target.allPasses[k];
        std::copy_n (from.buffer.begin(), juce::jmin (from.buffer.size(), to.buffer.size()), to.buffer.begin());
        to.index = from.index;
        to.delay = from.delay;
        to.gain = from.gain;
    }
}

void ReverbEngine::clearState (ChannelState& state) noexcept
{
    for (auto& comb : state.combs)
    {
        std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
        comb.writeIndex = 0;
        comb.filterState = 0.0f;
        comb.limiterGain = 1.0f;
    }

    for (auto& allPass : state.allPasses)
    {
        std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
        allPass.index = 0;
    }
}

void ReverbEngine::reset() noexcept
{
    clearState (states[liveLeft]);
    clearState (states[liveRight]);
}

void ReverbEngine::configureCoefficients() noexcept
{
    const auto& preset = presetFor (type);
    const float diffuserGain = diffuseSharp ? 0.2f : preset.allPassGainDiffuse;
    const float size = roomSizeSmoother.getCurrentValue();
    const float feedback = juce::jlimit (0.0f, 0.995f, (size - 0.5f) * 0.12f + preset.baseFeedback);

    // Small Cathedral settings get darker, so a tiny stone room does not ring metallically.
    const float dampingFloor = 0.05f + preset.smallRoomDamping * (1.0f - juce::jlimit (0.0f, 1.0f, size / 0.3f));

    for (auto side : { liveLeft, liveRight })
    {
        auto& state = states[(size_t) side];

        for (int k = 0; k < maxCombs; ++k)
        {
            auto& comb = state.combs[(size_t) k];

            if (k < preset.numCombs)
            {
                comb.feedback = feedback;
                comb.damping = juce::jmax (damping, dampingFloor);
            }
            else
            {
                comb.feedback = 0.0f;
            }
        }

        for (int k = 0; k < maxAllPasses; ++k)
            state.allPasses[(size_t) k].gain = k < preset.numAllPasses ? diffuserGain : 0.0f;
    }

    modulationRate = preset.modulationRateHz;
    modulationDepth = preset.modulationDepthMs * 0.001f * (float) sampleRate;

    // Longer tails get less input and short ones more, so the spaces sound about equally loud.
    inputGain = juce::jlimit (0.1f, 1.0f, 3.0f * (1.0f - feedback));
    const float m = 3.0f * (1.0f - preset.baseFeedback);
    makeupGain = m < 0.1f ? 3.1622777f : 1.0f / std::sqrt (juce::jmin (1.0f, m));

    publishedFeedback.store (feedback, std::memory_order_relaxed);
    publishedInputGain.store (inputGain, std::memory_order_relaxed);
    publishedMakeupGain.store (makeupGain, std::memory_order_relaxed);
    publishedRoomSize.store (size, std::memory_order_relaxed);
}

void ReverbEngine::updateDelayLengths (float size) noexcept
{
    if (size == lastSize && (int) type == lastType && sampleRate == lastSampleRate)
        return;

    lastSize = size;
    lastType = (int) type;
    lastSampleRate = sampleRate;

    const auto& preset = presetFor (type);
    const float scale = size + 0.5f;
    const float samplesPerMs = 0.001f * (float) sampleRate;

    // The two sides differ slightly in length so that their echoes never line up.
    for (int k = 0; k < preset.numCombs; ++k)
    {
        const float delay = preset.combMs[k] * samplesPerMs * scale;
        states[liveLeft].combs[(size_t) k].delay = delay * 0.9925f;
        states[liveRight].combs[(size_t) k].delay = delay * 1.0075f;
    }

    for (int k = 0; k < preset.numAllPasses; ++k)
    {
        for (auto side : { liveLeft, liveRight })
        {
            auto& allPass = states[(size_t) side].allPasses[(size_t) k];
            const float limit = (float) allPass.buffer.size() - 2.0f;
            allPass.delay = juce::jlimit (1.0f, juce::jmax (1.0f, limit), preset.allPassMs[k] * samplesPerMs * scale);
        }
    }
}

float ReverbEngine::processDiffuse (ChannelState& state, float input, int side, float freezeAmount, bool advanceLfo) noexcept
{
    const float lfoOffset = modulationDepth > 0.0f
                                ? std::sin (juce::MathConstants<float>::twoPi * lfoPhase[side]) * modulationDepth
                                : 0.0f;
    const float in = input * inputGain;
    float sum = 0.0f;
    int count = 0;

    for (auto& comb : state.combs)
    {
        if (comb.feedback <= 0.0f)
            continue;

        const int length = (int) comb.buffer.size();
        const float delay = juce::jmax (1.0f, juce::jmin (comb.delay + lfoOffset, (float) length - 2.0f));
        const float s = readBehind (comb.buffer, comb.writeIndex, delay);
        const float feedback = comb.feedback + (0.995f - comb.feedback) * freezeAmount;

        comb.filterState = (1.0f - comb.damping) * s + comb.damping * comb.filterState;
        const float y = comb.filterState * feedback;

        // Each line limits itself: fast to pull down a runaway, slow to let go again.
        const float target = std::abs (y) > 1.0f ? 1.0f / std::abs (y) : 1.0f;
        const float c = comb.limiterGain > target ? 0.9f : 0.9995f;
        comb.limiterGain = c * comb.limiterGain + (1.0f - c) * target;

        comb.buffer[(size_t) comb.writeIndex] = y * comb.limiterGain + in;
        comb.writeIndex = (comb.writeIndex + 1) % length;

        sum += s;
        ++count;
    }

    float out = count > 0 ? sum * makeupGain / (float) count : 0.0f;

    for (auto& allPass : state.allPasses)
    {
        if (allPass.gain <= 0.0f)
            continue;

        const float d = readBehind (allPass.buffer, allPass.index, allPass.delay);
        allPass.buffer[(size_t) allPass.index] = out + allPass.gain * d;
        allPass.index = (allPass.index + 1) % (int) allPass.buffer.size();
        out = d - out;
    }

    if (advanceLfo && modulationRate > 0.0f)
    {
        lfoPhase[side] += modulationRate / (float) sampleRate;

        if (lfoPhase[side] >= 1.0f)
            lfoPhase[side] -= 1.0f;
    }

    return out;
}

void ReverbEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();

    if (! enabled || ! prepared || numChannels == 0)
        return;

    configureCoefficients();
    float peak = 0.0f;
    const float dry = 1.0f - mix;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        updateDelayLengths (roomSizeSmoother.getNextValue());
        const float freezeAmount = freezeSmoother.getNextValue();

        const float inL = buffer.getSample (0, i);
        const float inR = buffer.getSample (numChannels > 1 ? 1 : 0, i);

        float wetL = processDiffuse (states[liveLeft], inL, 0, 0.0f, true);
        float wetR = processDiffuse (states[liveRight], inR, 1, 0.0f, true);

        if (frozenTailValid)
        {
            wetL += processDiffuse (states[frozenLeft], 0.0f, 0, freezeAmount, false);
            wetR += processDiffuse (states[frozenRight], 0.0f, 1, freezeAmount, false);
        }

        const float outL = 2.0f * std::tanh (0.5f * wetL);
        const float outR = 2.0f * std::tanh (0.5f * wetR);

        buffer.setSample (0, i, dry * inL + mix * outL);

        for (int c = 1; c < numChannels; ++c)
            buffer.setSample (c, i, dry * inR + mix * outR);

        peak = juce::jmax (peak, std::abs (wetL), std::abs (wetR));
    }

    publishedPeak.store (peak, std::memory_order_relaxed);
}
