#include "sampler/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double crossingThreshold = 0.85;
constexpr double confidentPeak = 0.93;
constexpr double octaveGain = 0.08;

/** Normalised autocorrelation of a mean-free signal, one lag at a time: the walk usually stops
    after a few hundred lags, so computing every lag up front would be wasted work. */
class Correlation
{
public:
    explicit Correlation (const std::vector<double>& signal) : x (signal) {}

    double at (int lag) const noexcept
    {
        const int n = (int) x.size();

        if (lag < 1 || lag >= n)
            return 0.0;

        double sxy = 0.0, sxx = 0.0, syy = 0.0;

        for (int i = 0; i < n - lag; ++i)
        {
            const double a = x[(size_t) i];
            const double b = x[(size_t) (i + lag)];
            sxy += a * b;
            sxx += a * a;
            syy += b * b;
        }

        const double norm = std::sqrt (sxx * syy);
        return norm > 1e-9 ? sxy / norm : 0.0;
    }

private:
    const std::vector<double>& x;
};

int detectFromMeanFree (const std::vector<double>& x, double sampleRate)
{
    const int n = (int) x.size();
    const int minLag = std::max (1, (int) (sampleRate / 4300.0));
    const int maxLag = std::min (n / 2, (int) (sampleRate / 26.0));

    if (maxLag <= minLag)
        return -1;

    const Correlation r (x);

    int lag = -1;
    double previous = r.at (minLag);

    for (int k = minLag + 1; k <= maxLag; ++k)
    {
        const double current = r.at (k);

        if (current >= crossingThreshold && previous < crossingThreshold)
        {
            lag = k;
            break;
        }

        previous = current;
    }

    if (lag < 0)
        return -1;

    int peak = lag;
    double best = r.at (peak);

    while (peak < maxLag)
    {
        const double next = r.at (peak + 1);

        if (next < best)
            break;

        ++peak;
        best = next;
    }

    for (int check = 0; check < 2 && 2 * peak + 3 <= maxLag && best < confidentPeak; ++check)
    {
        // A lag below 1 is no period; at very low sample rates the window would otherwise reach it.
        int candidate = std::max (1, 2 * peak - 3);
        double candidateValue = r.at (candidate);

        for (int k = candidate + 1; k <= 2 * peak + 3; ++k)
        {
            const double value = r.at (k);

            if (value > candidateValue)
            {
                candidate = k;
                candidateValue = value;
            }
        }

        if (candidateValue <= best + octaveGain)
            break;

        peak = candidate;
        best = candidateValue;
    }

    const double frequency = sampleRate / peak;

    if (! (frequency > 0.0))
        return -1;

    // Halves round to even, as the processor's default rounding does.
    const double note = std::nearbyint (12.0 * std::log2 (frequency / 440.0) + 69.0);
    return (int) juce::jlimit (0.0, 127.0, note);
}

std::vector<double> meanFree (const float* samples, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += samples[i];

    const double mean = sum / numSamples;
    std::vector<double> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = samples[i] - mean;

    return x;
}
} // namespace

int PitchDetector::detectNoteInSignal (const float* samples, int numSamples, double sampleRate)
{
    if (samples == nullptr || numSamples < 64 || ! (sampleRate > 0.0))
        return -1;

    return detectFromMeanFree (meanFree (samples, numSamples), sampleRate);
}

int PitchDetector::detectNote (juce::AudioFormatReader& reader)
{
    const auto length = reader.lengthInSamples;
    const double sampleRate = reader.sampleRate;
    const auto channels = reader.numChannels;

    if (length < 1 || ! (sampleRate > 0.0) || channels == 0)
        return -1;

    if (channels > maxChannels || sampleRate > maxSampleRate)
        return -1;

    auto start = (juce::int64) (0.05 * sampleRate);

    if (length <= start)
        start = 0;

    const int n = (int) std::min (length - start, (juce::int64) (0.2 * sampleRate));

    if (n < (int) (0.02 * sampleRate))
        return -1;

    // A read that fails part-way leaves the missing samples silent: the buffer starts cleared.
    juce::AudioBuffer<float> buffer ((int) channels, n);
    buffer.clear();
    reader.read (buffer.getArrayOfWritePointers(), (int) channels, start, n);

    auto* mono = buffer.getWritePointer (0);

    for (int c = 1; c < (int) channels; ++c)
        juce::FloatVectorOperations::add (mono, buffer.getReadPointer (c), n);

    if (channels != 1)
        juce::FloatVectorOperations::multiply (mono, 1.0f / (float) channels, n);

    return detectNoteInSignal (mono, n, sampleRate);
}
