#pragma once

#include "model/ModelNames.h"

#include "sampler/DelayRing.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

/**
    The modulation effect of an effects chain: chorus, flanger, vibrato or the bowing tremolo.

    The first three sweep a short delay line with a sine LFO (the flanger feeds its line back through a
    soft limiter); the tremolo only shapes the level with an asymmetric raised cosine, rising slowly and
    falling fast like a bow stroke. EffectsChain owns one and runs it first; the type names here are also
    how templates, parameters and OSC values spell the kinds. Channel 0 uses the first state, every
    further channel the second, whose LFO starts a quarter cycle ahead to widen the stereo image.

    A block's LFO values are computed in one pass before the line runs; the flanger's limiter is the
    cheap tanh of FastEffectMath, and the types without feedback skip it.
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

    /** One side's delay line and LFO phase, 0..1. */
    struct ChannelState
    {
        std::vector<float> samples;
        DelayRing line;
        float phase = 0.0f;
    };

    ModulationEffect() = default;

    /** Sizes both delay lines to 50 ms at the sample rate and clears them. Allocates: call it
        outside the audio callback. */
    void prepare (double sampleRate);

    /** Takes one block's settings. Switching on or off, or changing the kind, clears the lines once
        prepared; the rate is held within 0.01..20 Hz, depth and mix within 0..1. */
    void setParameters (bool shouldBeEnabled, Type newType, float rateHz, float newDepth, float newMix) noexcept;

    /** Processes a block in place; does nothing while switched off or unprepared. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isActive() const noexcept { return enabled && prepared; }

    /** The longest a sound put in keeps coming out, in samples: the line's length per round trip
        through the flanger's feedback until `level` has fallen below `floor`; 0 for the tremolo. */
    double tailSamples (float level, float floor) const noexcept;

    /** The loudest the output can get for an input of `level`. */
    float outputLevel (float level) const noexcept;

    /** Stands in for a silent block of `numChannels` channels while the chain rests: the LFOs run
        on exactly as if it had been processed, so the effect wakes up in step. */
    void skip (int numChannels, int numSamples) noexcept;

    /** Empties the lines and starts the LFOs again from their first phases. */
    void resetLines() noexcept;

    /** Switches off and empties the lines, until the next setParameters switches it on again. */
    void silence() noexcept;

private:
    void processDelayed (float* samples, int numSamples, ChannelState& state, float baseMs, float sweepMs, float feedback) noexcept;
    void processTremolo (float* samples, int numSamples, ChannelState& state) noexcept;
    int fillPhases (ChannelState& state, int numSamples) noexcept;

    // One LFO value per sample of a stretch of the block.
    static constexpr int stretch = 256;
    float lfoValues[stretch], wets[stretch], pushes[stretch];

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
