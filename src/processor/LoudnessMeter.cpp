/*
 * Turns a stereo signal into one loudness figure in two stages: process() filters the samples and
 * closes one power value per sub-block, and getIntegratedLoudness() gates the list of those
 * values. The constructor computes one set of filter coefficients that both channels share, while
 * each channel carries its own history from call to call. Reading the loudness changes nothing, so
 * it can be asked for mid-signal and feeding can go on; reset() must come between two unrelated
 * signals.
 */
#include "processor/LoudnessMeter.h"

#include <cmath>

namespace
{
// The weighting curve's corner frequencies, gain and quality factors. They define analogue
// prototypes that the bilinear transform turns into sections for the meter's own sample rate.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfBandExponent = 0.4996667741545416;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

double loudnessOfPower (double power) noexcept
{
    return LoudnessMeter::loudnessOffsetDb + 10.0 * std::log10 (power);
}
} // namespace

//==============================================================================
double LoudnessMeter::ChannelState::weigh (double x, const Section& s, const Section& h) noexcept
{
    // Both stages need the previous samples, so the history moves only after y and z are computed.
    // y1 and y2 serve twice, as the first stage's outputs and the second stage's inputs.
    const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    const double z = h.b0 * y + h.b1 * y1 + h.b2 * y2 - h.a1 * z1 - h.a2 * z2;

    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    z2 = z1;
    z1 = z;
    return z;
}

//==============================================================================
LoudnessMeter::LoudnessMeter (double sampleRate, double gain)
    : inputGain (gain),
      peakGain ((float) gain),
      subBlockLength (juce::jmax (1, juce::roundToInt (sampleRate * 0.1)))
{
    const double pi = juce::MathConstants<double>::pi;

    {
        // The tangent places the corner exactly at its frequency despite the bilinear transform's
        // warping. The resulting shelf has gain 1 at 0 Hz and vh, about 1.58, at half the sample
        // rate.
        const double k = std::tan (pi * shelfFrequency / sampleRate);
        const double vh = std::pow (10.0, shelfGainDb / 20.0);
        const double vb = std::pow (vh, shelfBandExponent);
        const double a0 = 1.0 + k / shelfQ + k * k;
        shelf.b0 = (vh + vb * k / shelfQ + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / shelfQ + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / shelfQ + k * k) / a0;
    }

    {
        // The high pass keeps a numerator of 1, -2, 1: its gain in the pass band is then a little
        // above 1, which the loudness offset was chosen to absorb.
        const double k = std::tan (pi * highPassFrequency / sampleRate);
        const double a0 = 1.0 + k / highPassQ + k * k;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / highPassQ + k * k) / a0;
    }
}

void LoudnessMeter::reset() noexcept
{
    leftState = {};
    rightState = {};
    accumulator = 0.0;
    accumulated = 0;
    // Clearing keeps the vector's capacity, so room made by reserve() survives a reset.
    subBlockPowers.clear();
    rawPeak = 0.0f;
}

void LoudnessMeter::reserve (double seconds)
{
    subBlockPowers.reserve ((size_t) juce::jmax (0.0, seconds * 10.0) + 1);
}

void LoudnessMeter::process (const float* left, const float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    // The peak is taken from the unweighted input and kept unscaled; getSamplePeak() applies the
    // gain. Negating the minimum lets a trough of -0.9 count as 0.9.
    rawPeak = juce::jmax (rawPeak, juce::FloatVectorOperations::findMaximum (left, numSamples),
                          -juce::FloatVectorOperations::findMinimum (left, numSamples));
    rawPeak = juce::jmax (rawPeak, juce::FloatVectorOperations::findMaximum (right, numSamples),
                          -juce::FloatVectorOperations::findMinimum (right, numSamples));

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = leftState.weigh (left[i] * inputGain, shelf, highPass);
        const double r = rightState.weigh (right[i] * inputGain, shelf, highPass);
        accumulator += l * l + r * r;

        if (++accumulated == subBlockLength)
        {
            // The channels' powers are summed, not averaged, so the same signal on both reads
            // about 3 dB louder than on one.
            subBlockPowers.push_back (accumulator / subBlockLength);
            accumulator = 0.0;
            accumulated = 0;
        }
    }
}

std::optional<double> LoudnessMeter::getIntegratedLoudness() const
{
    // Ten sub-blocks give 7 overlapping gating blocks, three give 0. The cast comes before the
    // subtraction so that a short list goes negative instead of wrapping round.
    const int numBlocks = (int) subBlockPowers.size() - subBlocksPerGatingBlock + 1;

    if (numBlocks <= 0)
        return std::nullopt;

    std::vector<double> blockPowers ((size_t) numBlocks);

    for (int j = 0; j < numBlocks; ++j)
    {
        double sum = 0.0;

        for (int s = 0; s < subBlocksPerGatingBlock; ++s)
            sum += subBlockPowers[(size_t) (j + s)];

        blockPowers[(size_t) j] = sum / subBlocksPerGatingBlock;
    }

    // A block of power 0 has no loudness at all; it fails both gates.
    const auto meanPowerAbove = [&blockPowers] (double threshold, int& count)
    {
        double sum = 0.0;
        count = 0;

        for (auto power : blockPowers)
        {
            if (power > 0.0 && loudnessOfPower (power) > absoluteGateLufs && loudnessOfPower (power) > threshold)
            {
                sum += power;
                ++count;
            }
        }

        return count > 0 ? sum / count : 0.0;
    };

    int count = 0;
    const double absoluteGated = meanPowerAbove (absoluteGateLufs, count);

    if (count == 0)
        return std::nullopt;

    // If the first pass averages -20 LUFS, blocks must now exceed -30. With a first average of -65
    // the relative threshold would be -75, but the absolute gate still holds at -70.
    const double gated = meanPowerAbove (loudnessOfPower (absoluteGated) - relativeGateLu, count);
    return count > 0 ? std::optional<double> (loudnessOfPower (gated)) : std::nullopt;
}
