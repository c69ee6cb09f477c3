#include "sampler/PitchDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double crossingThreshold = 0.85;
constexpr double confidentPeak = 0.93;
constexpr double octaveGain = 0.08;

/** Lags either side whose correlations are interpolated to read the correlation between lags. */
constexpr int interpolationReach = 8;

/** Points per lag at which a peak is looked for between its neighbouring lags. */
constexpr int stepsPerLag = 64;

/** How far a refined period may lie from the true one, in lags. The interpolation finds the
    correlation peak of sines, sawtooth-like, decaying and noisy tones to within a tenth of a lag
    as long as their partials stay below about nine tenths of the Nyquist frequency; an eighth
    leaves room for that. */
constexpr double lagUncertainty = 0.125;

/** A correlation peak placed between lags, with the correlation it reaches there. */
struct Peak
{
    double lag = 0.0;
    double height = 0.0;
};

/** Windowed-sinc (Lanczos) weights that read the correlation at a fraction of the way from one
    lag to the next, one row per fraction in steps of 1 / stepsPerLag. Each row is normalised, so
    that a flat correlation reads flat and a peak is not shifted by the window's ripple. */
class BetweenLagWeights
{
public:
    static constexpr int taps = 2 * interpolationReach;

    static const BetweenLagWeights& table()
    {
        static const BetweenLagWeights weights;
        return weights;
    }

    /** The weights of the lags below - interpolationReach + 1 .. below + interpolationReach. */
    const std::array<double, taps>& row (int step) const noexcept { return rows[(size_t) step]; }

private:
    BetweenLagWeights()
    {
        for (int step = 0; step < stepsPerLag; ++step)
        {
            auto& row = rows[(size_t) step];
            const double fraction = (double) step / stepsPerLag;
            double sum = 0.0;

            for (int tap = 0; tap < taps; ++tap)
            {
                row[(size_t) tap] = lanczos (fraction + interpolationReach - 1 - tap);
                sum += row[(size_t) tap];
            }

            for (auto& weight : row)
                weight /= sum;
        }
    }

    static double lanczos (double offset) noexcept
    {
        if (std::abs (offset) < 1e-12)
            return 1.0;

        const double a = juce::MathConstants<double>::pi * offset;
        const double b = a / interpolationReach;
        return std::sin (a) / a * std::sin (b) / b;
    }

    std::array<std::array<double, taps>, stepsPerLag> rows {};
};

/** Normalised autocorrelation of a mean-free signal, one lag at a time: the walk usually stops
    after a few hundred lags, so computing every lag up front would be wasted work. Each lag is
    computed once, as the refinement around a peak asks again for lags the walk has passed. */
class Correlation
{
public:
    Correlation (const std::vector<double>& signal, int lagsToKeep)
        : x (signal), known ((size_t) std::max (0, lagsToKeep), std::nan (""))
    {
    }

    double at (int lag) const noexcept
    {
        const int n = (int) x.size();

        if (lag < 1 || lag >= n)
            return 0.0;

        if (lag < (int) known.size() && ! std::isnan (known[(size_t) lag]))
            return known[(size_t) lag];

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
        const double value = norm > 1e-9 ? sxy / norm : 0.0;

        if (lag < (int) known.size())
            known[(size_t) lag] = value;

        return value;
    }

    /** The correlation as the even function it is, so that a peak near the shortest lags can be
        interpolated through lag 0 (where a signal matches itself) and beyond. */
    double mirrored (int lag) const noexcept
    {
        return lag == 0 ? 1.0 : at (std::abs (lag));
    }

    /** The correlation step / stepsPerLag of the way from lag below to the next. The correlation
        of a sampled (band-limited) signal is itself band-limited, so a windowed sinc through the
        lags around restores it; a parabola through three lags would not, as the peaks of tones
        rich in partials are only a few lags wide and the top octave's periods ten to twenty lags. */
    double between (int below, int step) const noexcept
    {
        const auto& weights = BetweenLagWeights::table().row (step);
        const int first = below - interpolationReach + 1;
        double sum = 0.0;

        for (int tap = 0; tap < BetweenLagWeights::taps; ++tap)
            sum += weights[(size_t) tap] * mirrored (first + tap);

        return sum;
    }

    /** The highest point of the correlation within a lag either side of the whole lag given. */
    Peak peakAround (int lag) const noexcept
    {
        Peak peak { (double) lag, mirrored (lag) };

        for (int below = lag - 1; below <= lag; ++below)
        {
            for (int step = 1; step < stepsPerLag; ++step)
            {
                const double height = between (below, step);

                if (height > peak.height)
                    peak = { below + (double) step / stepsPerLag, height };
            }
        }

        return peak;
    }

    /** The lag that a climb from the lag given reaches, staying within the bounds. */
    int climb (int lag, int lowest, int highest) const noexcept
    {
        lag = juce::jlimit (lowest, highest, lag);

        while (lag < highest && mirrored (lag + 1) > mirrored (lag))
            ++lag;

        while (lag > lowest && mirrored (lag - 1) > mirrored (lag))
            --lag;

        return lag;
    }

    bool isPeak (int lag) const noexcept
    {
        return mirrored (lag - 1) <= mirrored (lag) && mirrored (lag + 1) <= mirrored (lag);
    }

private:
    const std::vector<double>& x;
    mutable std::vector<double> known;
};

/** The shortest period that the correlation supports as well as the one found. The walk stops at
    the first lag to cross the threshold, so when a short period's whole lags fall either side of
    its peak and stay under the threshold (a tone rich in partials in the top octave), it stops at
    twice or three times the period; the octave check, comparing whole lags, can also move there.
    A peak at half or a third of the lag whose refined height comes within the octave check's gain
    of the refined peak found marks the shorter period, as the octave check would have kept it had
    the walk stopped there. */
Peak shortestPeriod (const Correlation& r, Peak found)
{
    for (bool shortened = true; shortened;)
    {
        shortened = false;

        for (const int divisor : { 2, 3 })
        {
            const double target = found.lag / divisor;
            const int nearest = (int) std::lround (target);
            const int lag = r.climb (nearest, std::max (1, nearest - 2), nearest + 2);

            if (! r.isPeak (lag))
                continue;

            const auto candidate = r.peakAround (lag);

            if (std::abs (candidate.lag - target) > 1.0 || candidate.lag >= found.lag
                || candidate.height < found.height - octaveGain)
                continue;

            found = candidate;
            shortened = true;
            break;
        }
    }

    return found;
}

double noteOfLag (double lag, double sampleRate)
{
    return 12.0 * std::log2 (sampleRate / lag / 440.0) + 69.0;
}

int detectFromMeanFree (const std::vector<double>& x, double sampleRate)
{
    const int n = (int) x.size();
    const int minLag = std::max (1, (int) (sampleRate / 4300.0));
    const int maxLag = std::min (n / 2, (int) (sampleRate / 26.0));

    if (maxLag <= minLag)
        return -1;

    const Correlation r (x, std::min (n, maxLag + interpolationReach + 2));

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

    // Above about 2,800 Hz at 48 kHz a semitone spans less than a lag, so the period is read
    // between lags. The climb first finds the top of the peak, as the octave check's window may
    // end on its slope.
    const auto period = shortestPeriod (r, r.peakAround (r.climb (peak, 1, maxLag)));

    // A period shorter than the shortest lag walked is a pitch above the range listened for;
    // the walk could only have found a multiple of it.
    if (period.lag < minLag)
        return -1;

    // A note is given only when every lag within the period's uncertainty falls on it: a pitch
    // nearer than that to the edge between two notes (at 44.1 kHz about 2 cents at A4, 17 cents
    // at A7) is no pitch, and the file's name decides.
    const double note = std::nearbyint (noteOfLag (period.lag, sampleRate));

    if (std::nearbyint (noteOfLag (period.lag - lagUncertainty, sampleRate)) != note
        || std::nearbyint (noteOfLag (period.lag + lagUncertainty, sampleRate)) != note)
        return -1;

    // Halves round to even, as the processor's default rounding does.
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
