#pragma once

#include "model/ModelNames.h"
#include "sampler/LineMemory.h"
#include "sampler/PendingClear.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    The stereo reverb of an effects chain.

    Each side is a bank of up to six damped, slowly modulated feedback comb lines, summed and passed
    through up to three all-pass diffusers. The space (Room, Hall, Cathedral) picks fixed line lengths
    and feedback; the room size scales both and glides over 150 ms so that a moving knob never clicks.
    Freeze moves the present tail into a second pair of line banks whose feedback glides towards
    0.995, so the tail holds while the live banks go on reverberating new input. Every comb line has
    its own level limiter and the wet sum is soft-clipped, so extreme settings stay bounded.

    EffectsChain owns one, prepares it and forwards its settings once per block; all of it runs on
    the audio thread except the published diagnostic values, which the editor reads, and the
    allocation of the lines. The lines are allocated only for a reverb that is switched on, by the
    message thread (see LineMemory); until they are there the reverb stays silent. The comb lines
    all share one length (the lane kernels run them side by side), sized for the space that plays:
    its longest comb at the largest size with the LFO's swing (with the all-pass lines, 0.22 MB for
    Room at 48 kHz, 0.54 MB for Cathedral). A change to a space that reads further asks for the
    longest lines any space needs and plays nothing until they come, as on switching on; a change
    back keeps them. The reads are worked out as on lines of that longest length, so the length of
    the lines changes nothing that sounds. The frozen comb lines (the comb lines' size again) come
    the same way at the first freeze, which takes effect once they are there; the live lines play
    on meanwhile. A frozen tail moves into longer lines with all it holds.

    A block runs each line over a stretch of samples in turn, with the size's glide and the LFO
    worked out for the stretch beforehand, which gives the same values as running every line for
    each sample.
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

    /** A comb line; its samples live in the reverb's LineMemory. */
    struct CombLine
    {
        float* buffer = nullptr;
        int length = 0;
        int writeIndex = 0;
        int clockIndex = 0;   // the write position on a line of the longest length (see the kernels)
        float delay = 0.0f;
        float feedback = 0.5f;
        float damping = 0.2f;
        float filterState = 0.0f;
        float limiterGain = 1.0f;
        PendingClear clear;
    };

    struct AllPassLine
    {
        float* buffer = nullptr;
        int length = 0;
        int index = 0;
        float delay = 1.0f;
        float gain = 0.5f;
        PendingClear clear;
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

    /** Sizes every line for the sample rate and the space set, drops any frozen tail and starts
        the room size from 0.5. Allocates the lines when the reverb is on or has asked for them,
        or had them: call it outside the audio callback. */
    void prepare (double newSampleRate);

    /** Message thread, safe while the audio thread processes. Allocates the lines when asked to,
        or when the audio thread found the reverb on without them or its space outgrew them;
        lines asked for here are sized for the space the audio thread set last. Once prepared
        only. */
    void allocateLines (bool evenIfNotRequested);

    /** As allocateLines (true), with the lines sized for `space`: for an owner that has just
        loaded settings which the audio thread has not set yet, so that the reverb does not first
        get lines for the space it played before. */
    void allocateLinesFor (int space);

    /** Takes one block's settings. Switching on or off, changing the space or the diffusion
        clears the live lines; a rising freeze moves the present tail into the frozen lines, the
        first one once their memory is there (until then it asks for it). Before
        prepare only the switches, space, damping and mix are kept. */
    void setParameters (bool shouldBeEnabled, Type newType, float roomSize, float newDamping, float newMix,
                        bool sharp, bool shouldFreeze) noexcept;

    /** Clears the live lines; a frozen tail, the LFOs and the glides stay. */
    void reset() noexcept;

    /** Switches off, lets go of the freeze and clears every line, the frozen ones too, so that
        nothing held comes back when the next setParameters switches it on again. */
    void silence() noexcept;

    /** Processes a block in place: channel 0 is the left input, channel 1 (or 0 when mono) the right;
        channel 0 gets the left output and every further channel the right. Leaves the block
        untouched while switched off or while its lines are not allocated yet, and then returns
        false. */
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Switched on and prepared, whether or not the lines are there yet. */
    bool isSwitchedOn() const noexcept { return enabled && prepared; }

    /** True while the reverb is on without its lines, or with lines too short for its space, and
        waits for allocateLines. */
    bool isWaitingForLines() const noexcept
    {
        return memory.isRequested() || frozenMemory.isRequested() || longerMemory.isRequested()
            || longerFrozenMemory.isRequested();
    }

    /** On, prepared and with its lines. While they wait to grow for a new space the reverb counts
        as active for its tail and glides, but its blocks pass untouched until the lines come. */
    bool isActive() const noexcept { return enabled && prepared && attached != nullptr; }

    /** A frozen tail that is held (or still gliding back) keeps sounding without input. */
    bool holdsFrozenTail() const noexcept;

    /** How long a sound of `level` keeps coming out after the input stops, in samples, until all
        the lines hold less than `floor`. */
    double tailSamples (float level, float floor) const noexcept;

    /** The loudest the output can get for an input of `level`. */
    float outputLevel (float level) const noexcept;

    /** Stands in for a block of silence while the chain rests: the glides move on, the lines do not. */
    void skip (int numSamples) noexcept;

    /** The owner found the tail decayed below hearing: a freeze from now on holds nothing. */
    void markTailQuiet() noexcept { liveLinesQuiet = true; }

    /** Values for the editor's diagnostic line, published by the audio thread. */
    float getPublishedFeedback() const noexcept { return publishedFeedback.load (std::memory_order_relaxed); }
    float getPublishedInputGain() const noexcept { return publishedInputGain.load (std::memory_order_relaxed); }
    float getPublishedMakeupGain() const noexcept { return publishedMakeupGain.load (std::memory_order_relaxed); }
    float getPublishedRoomSize() const noexcept { return publishedRoomSize.load (std::memory_order_relaxed); }
    float getPublishedPeak() const noexcept { return publishedPeak.load (std::memory_order_relaxed); }

private:
    // Samples worked out ahead for one stretch of a block.
    static constexpr int stretch = 256;

    struct Stretch
    {
        float sizes[stretch];
        float freezeAmounts[stretch];
        float lfo[2][stretch + 1];
        float input[2][stretch];
        float delays[stretch];
        float wet[2][stretch];
        float frozenWet[2][stretch];
        alignas (16) float combReads[4 * maxCombs / 4][4 * stretch];
        alignas (16) float lanes[4 * stretch];
    };

    void configureCoefficients() noexcept;
    void updateDelayLengths (float size) noexcept;
    void attachLines() noexcept;
    void placeCombs (ChannelState& state, float*& from) const noexcept;
    void growLines() noexcept;
    void moveComb (CombLine& comb, float* to) const noexcept;
    void provideLines (int space);
    void serveLongerLines();
    void requestLongerLines() noexcept;
    bool linesFit() const noexcept;
    void takeFreeze() noexcept;
    int combLengthFor (int space) const noexcept;
    int firstCombLength() const noexcept;
    static size_t combBankSize (int length) noexcept { return 2 * (size_t) (maxCombs * length); }
    size_t allPassesSize() const noexcept { return states.size() * (size_t) (maxAllPasses * allPassLength); }
    void processStretch (juce::AudioBuffer<float>& buffer, int start, int count, float& peak) noexcept;
    void zeroPendingReads (int count) noexcept;
    void runCombs (bool withFrozen, const float* const* inputs, float* const* liveOuts, float* const* frozenOuts,
                   int count) noexcept;
    void runAllPasses (ChannelState& state, bool live, float* out, int count) noexcept;
    void allPassDelays (int k, int count) noexcept;
    void runDiffusers (float* const* wet, float* const* frozenWet, int count) noexcept;
    static void moveLines (ChannelState& source, ChannelState& target) noexcept;
    void clearLines (ChannelState& state) noexcept;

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
    bool freezeAsked = false;   // as set; freeze follows it once the frozen comb lines are there
    bool frozenTailValid = false;

    float inputGain = 1.0f, makeupGain = 1.0f;
    float lfoPhase[2] { 0.0f, 0.25f };
    float modulationRate = 0.0f, modulationDepth = 0.0f;

    // Every comb line attached has combLength samples. longestCombLength (0.25 s) is more than
    // any space reads: the length of grown lines, the clock the reads are worked out on, and the
    // bound on a comb's round trip that the tail estimate uses.
    int combLength = 4, longestCombLength = 4, allPassLength = 4;

    // The space the message thread sizes a first block for: the audio thread's, as it last set it.
    std::atomic<int> spaceForLines { Room };

    // The live comb lines and all the all-pass lines; the frozen comb lines, which only a freeze
    // uses, in a block of their own that the first freeze asks for. A space that reads further
    // than the first block's comb lines reach gets both comb banks again at the longest length
    // (the all-pass lines stay); the first blocks stay until the next prepare.
    LineMemory memory, frozenMemory, longerMemory, longerFrozenMemory;
    float* attached = nullptr;
    float* attachedFrozen = nullptr;
    bool grown = false;   // the comb lines live in the longer blocks
    bool liveLinesQuiet = true;
    Stretch scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEngine)
};
