// The effects as they were before they worked a block at a time: the modulation, the reverb and
// the chain with its delay, sample by sample with std::sin and std::tanh. The tests play the same
// input through these and through the present classes and compare what comes out.
#pragma once

#include "model/ModelNames.h"
#include "sampler/AtomicSwap.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace orvo::test::former
{



/**
    The modulation effect of an effects chain: chorus, flanger, vibrato or the bowing tremolo.

    The first three sweep a short delay line with a sine LFO (the flanger feeds its line back through a
    soft limiter); the tremolo only shapes the level with an asymmetric raised cosine, rising slowly and
    falling fast like a bow stroke. EffectsChain owns one and runs it first; the type names here are also
    how templates, parameters and OSC values spell the kinds. Channel 0 uses the first state, every
    further channel the second, whose LFO starts a quarter cycle ahead to widen the stereo image.
*/
class ModulationEffect
{
public:
    // Fixed to int: a number from a file or a parameter outside the list is still a value,
    // which the code plays or refuses as its fallback says.
    enum Type : int
    {
        Chorus = 0,
        Flanger,
        Vibrato,
        Tremolo
    };

    static constexpr int numTypes = numModulationTypes;

    /** One side's delay line (only its channel 0 is used) and LFO phase, 0..1. */
    struct ChannelState
    {
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line;
        float phase = 0.0f;
    };

    ModulationEffect() = default;

    /** Sizes both delay lines to 50 ms at the sample rate and clears them. Allocates: call it
        outside the audio callback. */
    void prepare (double sampleRate);

    /** Takes one block's settings. Switching on or off, or changing the kind, clears the lines once
        prepared; the rate is held within 0.01..20 Hz, depth and mix within 0..1. */
    void setParameters (bool shouldBeEnabled, Type newType, float rateHz, float newDepth, float newMix) noexcept;

    /** Exchanges settings, lines and LFO phases with another modulation effect; allocates
        nothing. */
    void swapWith (ModulationEffect& other) noexcept;

    /** Processes a block in place; does nothing while switched off or unprepared. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    void resetLines() noexcept;
    void processDelayed (float* samples, int numSamples, ChannelState& state, float baseMs, float sweepMs, float feedback) noexcept;
    void processTremolo (float* samples, int numSamples, ChannelState& state) noexcept;

    Type type = Chorus;
    bool enabled = false;
    bool prepared = false;
    double sampleRate = 44100.0;
    float rate = 1.0f;
    float depth = 0.25f;
    float mix = 0.5f;
    ChannelState states[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEffect)
};




/**
    The stereo reverb of an effects chain.

    Each side is a bank of up to six damped, slowly modulated feedback comb lines, summed and passed
    through up to three all-pass diffusers. The space (Room, Hall, Cathedral) picks fixed line lengths
    and feedback; the room size scales both and glides over 150 ms so that a moving knob never clicks.
    Freeze moves the present tail into a second pair of line banks whose feedback glides towards
    0.995, so the tail holds while the live banks go on reverberating new input. Every comb line has
    its own level limiter and the wet sum is soft-clipped, so extreme settings stay bounded.

    EffectsChain owns one, prepares it and forwards its settings once per block; all of it runs on
    the audio thread except the published diagnostic values, which the editor reads.
*/
class ReverbEngine
{
public:
    // Fixed to int: a number from a file or a parameter outside the list is still a value,
    // which the code plays or refuses as its fallback says.
    enum Type : int
    {
        Room = 0,
        Hall,
        Cathedral
    };

    static constexpr int numTypes = numReverbTypes;

    static constexpr int maxCombs = 6;
    static constexpr int maxAllPasses = 3;

    /** The fixed description of one space. */
    struct Preset
    {
        float combMs[maxCombs];
        int numCombs;
        float baseFeedback;
        float allPassMs[maxAllPasses];
        int numAllPasses;
        float allPassGainDiffuse;
        float modulationRateHz;
        float modulationDepthMs;
        float smallRoomDamping;
    };

    struct CombLine
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        float delay = 0.0f;
        float feedback = 0.5f;
        float damping = 0.2f;
        float filterState = 0.0f;
        float limiterGain = 1.0f;
    };

    struct AllPassLine
    {
        std::vector<float> buffer;
        int index = 0;
        float delay = 1.0f;
        float gain = 0.5f;
    };

    /** One side's lines, live or frozen. */
    struct ChannelState
    {
        std::array<CombLine, maxCombs> combs;
        std::array<AllPassLine, maxAllPasses> allPasses;
    };

    ReverbEngine() = default;

    /** The preset of a space; a value outside the known ones gives Room. */
    static const Preset& presetFor (int type) noexcept;

    /** Sizes every line for the sample rate, drops any frozen tail and starts the room size
        from 0.5. Allocates: call it outside the audio callback. */
    void prepare (double newSampleRate);

    /** Takes one block's settings. Switching on or off, changing the space or the diffusion
        clears the live lines; a rising freeze moves the present tail into the frozen lines. Before
        prepare only the switches, space, damping and mix are kept. */
    void setParameters (bool shouldBeEnabled, Type newType, float roomSize, float newDamping, float newMix,
                        bool sharp, bool shouldFreeze) noexcept;

    /** Exchanges settings, lines, frozen tail, LFOs and glides with another reverb; allocates
        nothing. */
    void swapWith (ReverbEngine& other) noexcept;

    /** Clears the live lines; a frozen tail, the LFOs and the glides stay. */
    void reset() noexcept;

    /** Processes a block in place: channel 0 is the left input, channel 1 (or 0 when mono) the right;
        channel 0 gets the left output and every further channel the right. Leaves the block
        untouched while switched off. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Values for the editor's diagnostic line, published by the audio thread. */
    float getPublishedFeedback() const noexcept { return publishedFeedback.load (std::memory_order_relaxed); }
    float getPublishedInputGain() const noexcept { return publishedInputGain.load (std::memory_order_relaxed); }
    float getPublishedMakeupGain() const noexcept { return publishedMakeupGain.load (std::memory_order_relaxed); }
    float getPublishedRoomSize() const noexcept { return publishedRoomSize.load (std::memory_order_relaxed); }
    float getPublishedPeak() const noexcept { return publishedPeak.load (std::memory_order_relaxed); }

private:
    void configureCoefficients() noexcept;
    void updateDelayLengths (float size) noexcept;
    float processDiffuse (ChannelState& state, float input, int side, float freezeAmount, bool advanceLfo) noexcept;
    static void copyState (const ChannelState& source, ChannelState& target) noexcept;
    static void clearState (ChannelState& state) noexcept;

    std::atomic<float> publishedFeedback { 0.0f }, publishedInputGain { 1.0f }, publishedMakeupGain { 1.0f },
                       publishedRoomSize { 0.5f }, publishedPeak { 0.0f };

    float lastSize = -1.0f;
    int lastType = -1;
    double lastSampleRate = 0.0;

    Type type = Room;
    double sampleRate = 44100.0;
    float damping = 0.5f;
    float mix = 0.33f;
    bool enabled = false, prepared = false, diffuseSharp = false;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> roomSizeSmoother { 0.0f }, freezeSmoother { 0.0f };

    enum { liveLeft, liveRight, frozenLeft, frozenRight };
    std::array<ChannelState, 4> states;

    bool freeze = false;
    bool frozenTailValid = false;

    float inputGain = 1.0f, makeupGain = 1.0f;
    float lfoPhase[2] { 0.0f, 0.25f };
    float modulationRate = 0.0f, modulationDepth = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEngine)
};





/**
    One channel's modulation, delay and reverb, processed in place on a block of audio.

    The sampler engine runs every instrument channel's block through its own chain, and the processor
    runs the summed output through one more, the master chain. The owner pushes the part's or the
    template's settings through the three setters once per block, before process, and flips
    reverbBeforeDelay beside them; the chain converts nothing itself (tempo-synced times arrive as
    milliseconds and hertz).

    The delay is a 6-second line per channel whose time glides to a new setting over a length that
    depends on its kind (Digital quick, Analog slower, Tape slowest, with wow and flutter); Analog and
    Tape darken and saturate their feedback. The chain also remembers the first place where a
    non-finite sample appeared, for the processor's diagnostic.

    A chain is used with one or two channels: channel 0 uses the first of every per-side state, every
    further channel the second.
*/
class EffectsChain
{
public:
    enum DelayType
    {
        Analog = 0,
        Digital,
        Tape
    };

    static constexpr int numDelayTypes = ::numDelayTypes;
    static constexpr int numSyncDivisions = ::numSyncDivisions;

    /** Length in beats of each tempo-sync division, parallel to the model's syncDivisionNames. */
    static constexpr float syncDivisionBeats[numSyncDivisions] {
        0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 4.0f
    };

    /** Stages of the non-finite record, as getFirstNonFiniteStage returns them. */
    enum NonFiniteStage
    {
        afterModulation = 0,
        afterDelay,
        afterReverb
    };

    /** The editor's names of the stages, indexed by NonFiniteStage. */
    static constexpr const char* nonFiniteStageNames[3] { "After Modulation", "After Delay", "After Reverb" };

    /** The longest delay the line plays; longer times are halved until they fit, so a tempo-synced
        time stays on the beat grid. */
    static constexpr float longestDelayMs = 5960.0f;

    EffectsChain() = default;

    /** Sizes and clears every effect for the spec's sample rate and channel count, dropping every
        tail. Allocates: call it outside the audio callback or while processing is suspended. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Exchanges everything with another chain: settings, delay and reverb tails, a frozen
        reverb and the non-finite record. Message thread, while processing is suspended; it
        allocates nothing. */
    void swapWith (EffectsChain& other) noexcept;

    /** Sets the modulation effect; see ModulationEffect::setParameters. */
    void setChorusParameters (bool enabled, ModulationEffect::Type type, float rateHz, float depth, float mix) noexcept;

    /** Sets the delay. Switching it on or off clears the echoes; a new kind takes its glide length
        from the next change of time on. Values are stored as given. */
    void setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept;

    /** Sets the reverb; see ReverbEngine::setParameters. */
    void setReverbParameters (bool enabled, ReverbEngine::Type type, float roomSize, float damping, float mix,
                              bool diffuseSharp, bool freeze) noexcept;

    /** Runs modulation, delay and reverb (or reverb before delay) over the block in place, and
        records the first stage after which a non-finite sample showed. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** The delay stage alone; leaves the block untouched while the delay is off or unprepared. */
    void processDelay (juce::AudioBuffer<float>& buffer) noexcept;

    /** The delay time actually played for a setting: halved while above longestDelayMs. */
    static float effectiveDelayTime (float timeMs) noexcept;

    /** The first stage after which a non-finite sample was seen, or -1; never cleared. */
    int getFirstNonFiniteStage() const noexcept { return firstNonFiniteStage.load(); }

    /** The lowest channel that held it, or -1 until a stage is recorded. */
    int getFirstNonFiniteChannel() const noexcept { return firstNonFiniteChannel.load(); }

    /** The reverb, for the editor's diagnostic line of its published values. */
    const ReverbEngine& getReverb() const noexcept { return reverb; }

    /** When set, the reverb runs before the delay; written by the owner beside the setters. */
    std::atomic<bool> reverbBeforeDelay { false };

private:
    void checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept;
    void resetDelayState() noexcept;
    static double glideSecondsFor (int delayType) noexcept;

    std::atomic<int> firstNonFiniteStage { -1 };
    std::atomic<int> firstNonFiniteChannel { -1 };

    ModulationEffect modulation;
    ReverbEngine reverb;

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    int delayChannels = 0;
    double delaySampleRate = 44100.0;
    bool delayPrepared = false;
    std::atomic<bool> delayEnabled { false };
    std::atomic<int> delayType { Digital };
    std::atomic<float> delayTimeMs { 300.0f };
    std::atomic<float> delayFeedback { 0.35f };
    std::atomic<float> delayMix { 0.3f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> timeSmoothers[2];
    float feedbackLowPass[2] { 0.0f, 0.0f };
    float wowPhase[2] { 0.0f, 0.0f };
    float flutterPhase[2] { 0.0f, 0.25f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsChain)
};


inline void ModulationEffect::prepare (double newSampleRate)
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

inline void ModulationEffect::swapWith (ModulationEffect& other) noexcept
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

inline void ModulationEffect::resetLines() noexcept
{
    for (auto& state : states)
        state.line.reset();

    states[0].phase = 0.0f;
    states[1].phase = 0.25f;
}

inline void ModulationEffect::setParameters (bool shouldBeEnabled, Type newType, float rateHz, float newDepth, float newMix) noexcept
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

inline void ModulationEffect::process (juce::AudioBuffer<float>& buffer) noexcept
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

inline void ModulationEffect::processDelayed (float* samples, int numSamples, ChannelState& state,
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

inline void ModulationEffect::processTremolo (float* samples, int numSamples, ChannelState& state) noexcept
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

inline const ReverbEngine::Preset& ReverbEngine::presetFor (int presetType) noexcept
{
    switch (presetType)
    {
        case Hall:      return hall;
        case Cathedral: return cathedral;
        default:        return room;
    }
}

inline void ReverbEngine::prepare (double newSampleRate)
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

inline void ReverbEngine::swapWith (ReverbEngine& other) noexcept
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

inline void ReverbEngine::setParameters (bool shouldBeEnabled, Type newType, float roomSize, float newDamping, float newMix,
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

inline void ReverbEngine::copyState (const ChannelState& source, ChannelState& target) noexcept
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

inline void ReverbEngine::clearState (ChannelState& state) noexcept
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

inline void ReverbEngine::reset() noexcept
{
    clearState (states[liveLeft]);
    clearState (states[liveRight]);
}

inline void ReverbEngine::configureCoefficients() noexcept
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

inline void ReverbEngine::updateDelayLengths (float size) noexcept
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

inline float ReverbEngine::processDiffuse (ChannelState& state, float input, int side, float freezeAmount, bool advanceLfo) noexcept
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

inline void ReverbEngine::process (juce::AudioBuffer<float>& buffer) noexcept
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



inline double EffectsChain::glideSecondsFor (int type) noexcept
{
    switch (type)
    {
        case Analog: return 0.12;
        case Tape:   return 0.5;
        default:     return 0.015;
    }
}

inline float EffectsChain::effectiveDelayTime (float timeMs) noexcept
{
    // A non-finite time would never leave the halving loop on the audio thread.
    if (! std::isfinite (timeMs))
        return 0.0f;

    while (timeMs > longestDelayMs)
        timeMs *= 0.5f;

    return timeMs;
}

inline void EffectsChain::prepare (const juce::dsp::ProcessSpec& spec)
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

inline void EffectsChain::swapWith (EffectsChain& other) noexcept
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

inline void EffectsChain::setChorusParameters (bool enabled, ModulationEffect::Type type, float rateHz, float depth, float mix) noexcept
{
    modulation.setParameters (enabled, type, rateHz, depth, mix);
}

inline void EffectsChain::setReverbParameters (bool enabled, ReverbEngine::Type type, float roomSize, float damping, float mix,
                                        bool diffuseSharp, bool freeze) noexcept
{
    reverb.setParameters (enabled, type, roomSize, damping, mix, diffuseSharp, freeze);
}

inline void EffectsChain::resetDelayState() noexcept
{
    delayLine.reset();
    feedbackLowPass[0] = feedbackLowPass[1] = 0.0f;
    wowPhase[0] = wowPhase[1] = 0.0f;
    flutterPhase[0] = 0.0f;
    flutterPhase[1] = 0.25f;
}

inline void EffectsChain::setDelayParameters (bool enabled, DelayType type, float timeMs, float feedback, float mix) noexcept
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

inline void EffectsChain::processDelay (juce::AudioBuffer<float>& buffer) noexcept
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

inline void EffectsChain::checkForNonFinite (const juce::AudioBuffer<float>& buffer, NonFiniteStage stage) noexcept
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

inline void EffectsChain::process (juce::AudioBuffer<float>& buffer) noexcept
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
} // namespace orvo::test::former
