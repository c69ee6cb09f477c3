#pragma once

#include "model/ModelNames.h"
#include "sampler/DelayRing.h"
#include "sampler/LineMemory.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/**
    The delay of an effects chain: a line of up to six seconds per channel whose time glides to a
    new setting over a length that depends on its kind (Digital quick, Analog slower, Tape slowest,
    with wow and flutter); Analog and Tape darken and saturate their feedback.

    EffectsChain owns one beside its modulation and reverb, prepares it and forwards its settings
    once per block; it runs on the audio thread except allocateLines. The line is allocated only
    for a delay that is switched on, by the message thread (see LineMemory), as long as the time
    then set needs twice over; a later time beyond it asks for the longest line, which takes over
    what the first one holds. Until its line is there the delay leaves the block alone. Channel 0
    uses the first glide, feedback filter and tape phases, every further channel the second.
*/
class DelayEffect
{
public:
    enum Type
    {
        Analog = 0,
        Digital,
        Tape
    };

    static constexpr int numTypes = numDelayTypes;

    /** The longest delay the line plays; longer times are halved until they fit, so a tempo-synced
        time stays on the beat grid. */
    static constexpr float longestDelayMs = 5960.0f;

    /** The delay times in ms that each kind offers; an unknown kind offers the Digital range. */
    static juce::Range<float> timeRangeMs (int type) noexcept
    {
        switch (type)
        {
            case Analog: return { 20.0f, 800.0f };
            case Tape:   return { 50.0f, 1200.0f };
            default:     return { 12.0f, 2000.0f };
        }
    }

    /** The delay time actually played for a setting: halved while above longestDelayMs. */
    static float effectiveTime (float timeMs) noexcept;

    DelayEffect() = default;

    /** Sizes the line for the sample rate and channel count and drops every echo; allocates the
        line when the delay is on or has asked for it: call it outside the audio callback. */
    void prepare (double sampleRate, int numChannels);

    /** Message thread, safe while the audio thread processes. Allocates the line when asked to
        here or by the audio thread, and the longest line when a time beyond the first asked for
        it. Does nothing before prepare. */
    void allocateLines (bool evenIfNotRequested);

    /** True while the delay waits for allocateLines. */
    bool isWaitingForLines() const noexcept { return memory.isRequested() || longerMemory.isRequested(); }

    /** Takes one block's settings. Switching on or off clears the echoes; a new kind takes its
        glide length from the next change of time on. Values are stored as given. */
    void setParameters (bool enabled, Type type, float timeMs, float feedback, float mix) noexcept;

    /** Processes a block in place; leaves it untouched while off, unprepared or without its line,
        and then returns false. */
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Switched on and prepared, whether or not the line is there yet. */
    bool isSwitchedOn() const noexcept { return enabled.load() && prepared; }

    /** On, prepared and with its line. */
    bool isActive() const noexcept { return isSwitchedOn() && attachedMemory != nullptr; }

    /** How long a sound of `level` keeps coming out after the input stops, in samples, until the
        line holds less than `floor`. */
    double tailSamples (float level, float floor) const noexcept;

    /** The loudest the output can get for an input of `level`. */
    float outputLevel (float level) const noexcept;

    /** Stands in for a silent block of `numChannels` channels while the chain rests: the glides and
        the tape's wobble move on, the line does not. */
    void skip (int numChannels, int numSamples) noexcept;

    /** Empties the line (as the reads come to it) and starts the feedback filter and the tape's
        wobble again. */
    void reset() noexcept;

    /** Switches off and drops every echo, until the next setParameters switches it on again. */
    void silence() noexcept;

private:
    void attachLines() noexcept;
    void stepTapePhases (int side, int numSamples, float* wowPhases, float* flutterPhases) noexcept;
    float loopGain() const noexcept;
    static double glideSecondsFor (int type) noexcept;

    /** Samples per channel of a line that plays `timeMs` (and the tape's wobble around it). */
    int samplesFor (float timeMs) const noexcept;
    /** Samples per channel of a first line for `timeMs`: twice what it needs, in steps of a
        quarter second, and no longer than the longest line. */
    int firstLineSize (float timeMs) const noexcept;
    int longestLineSize() const noexcept;

    // One ring per channel in `memory`, or in `longerMemory` once a time outgrew the first block;
    // the first stays until the next prepare.
    LineMemory memory, longerMemory;
    float* attachedMemory = nullptr;
    std::vector<DelayRing> rings;
    int lineSize = 4;
    int numLineChannels = 0;
    double sampleRate = 44100.0;
    bool prepared = false;
    std::atomic<bool> enabled { false };
    std::atomic<int> type { Digital };
    std::atomic<float> timeMs { 300.0f };
    std::atomic<float> feedback { 0.35f };
    std::atomic<float> mix { 0.3f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> timeSmoothers[2];
    float feedbackLowPass[2] { 0.0f, 0.0f };
    float wowPhase[2] { 0.0f, 0.0f };
    float flutterPhase[2] { 0.0f, 0.25f };

    // The delay's values for a stretch of a block, worked out before the line runs.
    struct Stretch
    {
        static constexpr int length = 256;
        float times[length], wow[length], flutter[length], wet[length], feedback[length];
    };

    Stretch stretch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayEffect)
};
