/*
 * Mixes a decaying sine click into the block at every beat boundary, adding to what the buffer
 * already holds. The beat grid is derived afresh from the running position and the tempo on each
 * call, while the click's phase and remaining length carry over, so a click can span blocks. The
 * position advances even when disabled, so switching on joins the grid mid-beat instead of
 * starting a new bar.
 */
#include "processor/MetronomeState.h"

#include <cmath>

namespace
{
constexpr double accentFrequency = 1500.0;
constexpr float accentGain = 0.9f;
constexpr double beatFrequency = 1000.0;
constexpr float beatGain = 0.6f;
constexpr double clickSeconds = 0.04;
constexpr double decaySeconds = 0.008;
} // namespace

void MetronomeState::render (juce::AudioBuffer<float>& buffer, int numSamples, bool isEnabled, float gainDb,
                             double tempo, int meterNumerator, int meterDenominator) noexcept
{
    numSamples = juce::jlimit (0, buffer.getNumSamples(), numSamples);

    enabled = isEnabled;

    // Drops the rest of a sounding click, so its tail cannot resume when the metronome is enabled
    // again.
    if (! enabled)
        clickSamplesLeft = 0;

    gain = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;

    beatsPerBar = meterNumerator < 2 ? 1 : meterNumerator;
    const int beatUnit = meterDenominator < 2 ? 1 : meterDenominator;

    // A tempo that is not a number counts as the slowest one rather than poisoning the beat length.
    const double safeTempo = tempo >= 1.0 ? tempo : 1.0;
    // At 120 BPM and 44.1 kHz a quarter beat is 60 / 120 * 4 / 4 * 44100 = 22050 samples; a
    // denominator of 8 halves it to 11025.
    const double beatLength = std::round (60.0 / safeTempo * 4.0 / beatUnit * sampleRate);
    // At least 1, because the position is divided by it below; the upper cap keeps the cast within
    // range.
    samplesPerBeat = beatLength >= 1.0 ? (int64_t) juce::jmin (beatLength, 1.0e15) : 1;
    blockStartPosition = position;

    if (! enabled)
    {
        position += numSamples;
        return;
    }

    const int numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // Samples until the next beat boundary, so the beat test is one compare per sample.
    int64_t untilBeat = position % samplesPerBeat;
    // With 22050 samples per beat, position 22000 leaves 50 samples to wait. A negative position
    // has a negative remainder: -100 leaves 100.
    untilBeat = untilBeat == 0 ? 0 : (untilBeat > 0 ? samplesPerBeat - untilBeat : -untilBeat);

    for (int s = 0; s < numSamples; ++s)
    {
        if (untilBeat == 0)
        {
            const int64_t beat = position / samplesPerBeat;
            const bool accent = beat % beatsPerBar == 0;
            const double frequency = accent ? accentFrequency : beatFrequency;
            clickGain = accent ? accentGain : beatGain;
            phase = 0.0;
            phaseIncrement = juce::MathConstants<double>::twoPi * frequency / sampleRate;
            clickSample = 0;
            clickSamplesLeft = (int) std::round (clickSeconds * sampleRate);
            decaySamples = decaySeconds * sampleRate;
            untilBeat = samplesPerBeat;
        }

        if (clickSamplesLeft > 0)
        {
            // The envelope has fallen to exp(-5), under 1 %, when the click ends after 40 ms, so
            // the cut is barely a step.
            const auto v = (float) (std::sin (phase) * std::exp (-clickSample / decaySamples)) * clickGain * gain;

            for (int c = 0; c < numChannels; ++c)
                channels[c][s] += v;

            phase += phaseIncrement;
            ++clickSample;
            --clickSamplesLeft;
        }

        --untilBeat;
        ++position;
    }
}
