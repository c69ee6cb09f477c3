#pragma once

#include "model/ModelNames.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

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
