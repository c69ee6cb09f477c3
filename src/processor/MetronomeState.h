#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    The audio block's click track. It counts samples on its own running position, which the
    transport re-bases to the engine's render position at every restart, seek and sample-rate
    change, and clicks on every beat of the meter's denominator with an accent on the first beat of
    the bar. It runs whenever it is switched on, also while the engine is stopped.
*/
struct MetronomeState
{
    /** Clicks into every channel of the block (or only advances when disabled). Audio thread. */
    void render (juce::AudioBuffer<float>& buffer, int numSamples, bool isEnabled, float gainDb,
                 double tempo, int meterNumerator, int meterDenominator) noexcept;

    double sampleRate = 44100.0;
    bool enabled = false;
    float gain = 1.0f;
    int64_t position = 0;
    int64_t blockStartPosition = 0;
    int64_t samplesPerBeat = 1;
    int beatsPerBar = 4;

    double phase = 0.0;
    double phaseIncrement = 0.0;
    float clickGain = 0.0f;
    int clickSample = 0;
    int clickSamplesLeft = 0;
    double decaySamples = 1.0;
};
