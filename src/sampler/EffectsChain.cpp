#include "sampler/EffectsChain.h"

#include "sampler/FastEffectMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// A chain rests once everything its effects hold has fallen below this (-120 dB): stopping there
// is far below hearing and below the noise of any converter.
constexpr float quietFloor = 1.0e-6f;
} // namespace

/** Everything a chain holds: its effects, the non-finite record and the rest on silence. */
struct EffectsChain::State
{
    std::atomic<int> firstNonFiniteStage { -1 };
    std::atomic<int> firstNonFiniteChannel { -1 };
    std::atomic<bool> reverbBeforeDelay { false };
    std::atomic<bool> silenceRequested { false };

    ModulationEffect modulation;
    DelayEffect delay;
    ReverbEngine reverb;

    // Resting on silence: how long the input has been silent, the loudest input since the chain
    // last rested, and whether it rests now.
    std::int64_t silentSamples = 0;
    float loudestInput = 0.0f;
    bool resting = true;
};

EffectsChain::EffectsChain() : state (std::make_unique<State>())
{
}

EffectsChain::~EffectsChain() = default;

void EffectsChain::prepare (const juce::dsp::ProcessSpec& spec)
{
    state->modulation.prepare (spec.sampleRate);
    state->reverb.prepare (spec.sampleRate);
    state->delay.prepare (spec.sampleRate, (int) spec.numChannels);

    state->silentSamples = 0;
    state->loudestInput = 0.0f;
    state->resting = true;
}

void EffectsChain::allocateLines (bool forDelay, bool forReverb)
{
    state->delay.allocateLines (forDelay);
    state->reverb.allocateLines (forReverb);
}

void EffectsChain::allocateLinesFor (const EffectSettings& settings)
{
    state->delay.allocateLines (settings.delayEnabled);

    // Held within the known spaces, as the settings are when they reach the reverb.
    if (settings.reverbEnabled)
        state->reverb.allocateLinesFor (juce::jlimit (0, ReverbEngine::numTypes - 1, settings.reverbType));
    else
        state->reverb.allocateLines (false);
}

bool EffectsChain::isWaitingForLines() const noexcept
{
    return state->delay.isWaitingForLines() || state->reverb.isWaitingForLines();
}

bool EffectsChain::isResting() const noexcept
{
    return state->resting;
}

int EffectsChain::getFirstNonFiniteStage() const noexcept
{
    return state->firstNonFiniteStage.load();
}

int EffectsChain::getFirstNonFiniteChannel() const noexcept
{
    return state->firstNonFiniteChannel.load();
}

const ReverbEngine& EffectsChain::getReverb() const noexcept
{
    return state->reverb;
}

void EffectsChain::swapWith (EffectsChain& other) noexcept
{
    // The states change hands whole; the lines' memory goes with them, and every pointer into it
    // stays valid.
    std::swap (state, other.state);
}

void EffectsChain::requestSilence() noexcept
{
    state->silenceRequested.store (true, std::memory_order_release);
}

void EffectsChain::serveSilenceRequest() noexcept
{
    auto& s = *state;

    if (! s.silenceRequested.load (std::memory_order_acquire) || ! s.silenceRequested.exchange (false, std::memory_order_acq_rel))
        return;

    s.modulation.silence();
    s.delay.silence();
    s.reverb.silence();

    s.silentSamples = 0;
    s.loudestInput = 0.0f;
    s.resting = true;
}

void EffectsChain::setReverbBeforeDelay (bool reverbFirst) noexcept
{
    state->reverbBeforeDelay.store (reverbFirst, std::memory_order_relaxed);
}

bool EffectsChain::isReverbBeforeDelay() const noexcept
{
    return state->reverbBeforeDelay.load (std::memory_order_relaxed);
}

void EffectsChain::setChorusParameters (bool enabled, ModulationEffect::Type type, float rateHz, float depth, float mix) noexcept
{
    serveSilenceRequest();
    state->modulation.setParameters (enabled, type, rateHz, depth, mix);
}

void EffectsChain::setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept
{
    serveSilenceRequest();
    state->delay.setParameters (enabled, type, timeMs, feedback, mix);
}

void EffectsChain::setReverbParameters (bool enabled, ReverbEngine::Type type, float roomSize, float damping, float mix,
                                        bool diffuseSharp, bool freeze) noexcept
{
    serveSilenceRequest();
    state->reverb.setParameters (enabled, type, roomSize, damping, mix, diffuseSharp, freeze);
}

bool EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    return state->delay.process (buffer);
}

bool EffectsChain::checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (fastEffectMath::holdsNonFinite (buffer.getReadPointer (c), buffer.getNumSamples()))
        {
            int expected = -1;

            if (state->firstNonFiniteStage.compare_exchange_strong (expected, (int) stage))
                state->firstNonFiniteChannel.store (c);

            return true;
        }
    }

    return false;
}

void EffectsChain::recoverFrom (NonFiniteStage stage, juce::AudioBuffer<float>& buffer) noexcept
{
    switch (stage)
    {
        case afterModulation: state->modulation.resetLines(); break;
        case afterDelay:      state->delay.reset(); break;
        case afterReverb:     state->reverb.reset(); break;
    }

    buffer.clear();
}

double EffectsChain::tailSamples() const noexcept
{
    // The stages run in series: each one's tail is fed by the one before, at up to that one's
    // loudest output.
    const auto& s = *state;
    float level = s.loudestInput;
    double total = s.modulation.tailSamples (level, quietFloor);
    level = s.modulation.outputLevel (level);

    if (isReverbBeforeDelay())
    {
        total += s.reverb.tailSamples (level, quietFloor);
        total += s.delay.tailSamples (s.reverb.outputLevel (level), quietFloor);
    }
    else
    {
        total += s.delay.tailSamples (level, quietFloor);
        total += s.reverb.tailSamples (s.delay.outputLevel (level), quietFloor);
    }

    return total;
}

bool EffectsChain::restsOn (const juce::AudioBuffer<float>& buffer) noexcept
{
    auto& s = *state;
    const int numSamples = buffer.getNumSamples();
    bool silent = true;

    for (int c = 0; c < buffer.getNumChannels() && silent; ++c)
        silent = fastEffectMath::isSilent (buffer.getReadPointer (c), numSamples);

    if (! silent)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            s.loudestInput = juce::jmax (s.loudestInput, buffer.getMagnitude (c, 0, numSamples));

        s.silentSamples = 0;
        s.resting = false;
        return false;
    }

    // Silence counts only while the tail is finite: a held tail (a frozen reverb, a loop that
    // keeps all it holds) needs its whole length again from the moment it is let go.
    const double tail = s.resting ? 0.0 : tailSamples();

    if (! std::isfinite (tail))
        s.silentSamples = 0;

    if (! s.resting && (double) s.silentSamples >= tail)
    {
        s.resting = true;
        s.loudestInput = 0.0f;
        s.reverb.markTailQuiet();
    }

    if (! s.resting)
    {
        s.silentSamples += numSamples;
        return false;
    }

    // The glides and LFOs go on while the chain rests, so that it wakes up where they have got to.
    s.modulation.skip (buffer.getNumChannels(), numSamples);
    s.reverb.skip (numSamples);
    s.delay.skip (buffer.getNumChannels(), numSamples);
    return true;
}

void EffectsChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    serveSilenceRequest();

    auto& s = *state;

    // Nothing on: the block passes untouched; one quick look still tells broken input apart.
    if (! s.modulation.isActive() && ! s.delay.isSwitchedOn() && ! s.reverb.isSwitchedOn())
    {
        checkForNonFinite (buffer, afterModulation);
        return;
    }

    if (restsOn (buffer))
        return;

    // A stage that did not run left the block as the check before it saw it.
    s.modulation.process (buffer);

    if (checkForNonFinite (buffer, afterModulation))
        recoverFrom (afterModulation, buffer);

    const auto runDelay = [this, &s, &buffer]
    {
        if (s.delay.process (buffer) && checkForNonFinite (buffer, afterDelay))
            recoverFrom (afterDelay, buffer);
    };
    const auto runReverb = [this, &s, &buffer]
    {
        if (s.reverb.process (buffer) && checkForNonFinite (buffer, afterReverb))
            recoverFrom (afterReverb, buffer);
    };

    if (isReverbBeforeDelay())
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
