#include "sampler/VoiceFilter.h"

#include <cmath>

bool VoiceFilter::isWideOpen (float cutoffHz, float resonance) noexcept
{
    return cutoffHz >= wideOpenCutoffHz && resonance <= wideOpenResonance;
}

void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    mixStep = 1.0f / (float) juce::jmax (1, (int) (handOverSeconds * sampleRate));
}

void VoiceFilter::reset (float cutoffHz, float resonance) noexcept
{
    s1Left = s2Left = s1Right = s2Right = 0.0f;
    lastDryLeft = lastDryRight = 0.0f;
    updateCoefficients (cutoffHz, resonance);
    mix = mixTarget = isWideOpen (cutoffHz, resonance) ? 0.0f : 1.0f;
}

void VoiceFilter::setParameters (float cutoffHz, float resonance) noexcept
{
    updateCoefficients (cutoffHz, resonance);
    const float target = isWideOpen (cutoffHz, resonance) ? 0.0f : 1.0f;

    if (target == mixTarget)
        return;

    // Resumed from bypass, the filter starts as if it had long been fed the last direct sample,
    // which is where its output then is: no step from an empty state.
    if (isBypassed())
    {
        s1Left = s1Right = 0.0f;
        s2Left = lastDryLeft;
        s2Right = lastDryRight;
    }

    mixTarget = target;
}

void VoiceFilter::updateCoefficients (float cutoffHz, float resonance) noexcept
{
    // The coefficient tan(pi f / rate) blows up as f nears half the rate (20 kHz at a 32 kHz
    // device rate gives NaN), and a resonance of 0 divides by zero.
    const double ceiling = 0.45 * sampleRate;
    const double cutoff = std::isfinite (cutoffHz) ? juce::jlimit (1.0, ceiling, (double) cutoffHz) : ceiling;
    const double q = std::isfinite (resonance) ? juce::jmax (0.01, (double) resonance) : 0.7071;

    // The topology-preserving filter's step (high = h (x - (g + 1/q) s1 - s2), band = g high + s1,
    // low = g band + s2, s1' = 2 band - s1, s2' = 2 low - s2) solved for the new states.
    const double g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
    const double r2 = 1.0 / q;
    const double h = 1.0 / (1.0 + r2 * g + g * g);
    const double gh = g * h;

    a11 = (float) (1.0 - 2.0 * gh * (g + r2));
    a12 = (float) (-2.0 * gh);
    b1 = (float) (2.0 * gh);
    a21 = (float) (2.0 * g * (1.0 - gh * (g + r2)));
    a22 = (float) (1.0 - 2.0 * g * gh);
    b2 = (float) (2.0 * g * gh);
}

template <bool crossFading, bool stereo>
float VoiceFilter::run (float* left, float* right, int numSamples) noexcept
{
    float sL = s1Left, tL = s2Left, sR = s1Right, tR = s2Right, m = mix;
    const float target = mixTarget, step = mixTarget > mix ? mixStep : -mixStep;

    // The two sides are independent chains in one loop, so that each hides the other's latency.
    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (crossFading)
        {
            m += step;

            if ((step > 0.0f && m > target) || (step < 0.0f && m < target))
                m = target;
        }

        {
            const float x = left[i];
            const float nextS = a11 * sL + a12 * tL + b1 * x;
            const float nextT = a21 * sL + a22 * tL + b2 * x;
            const float low = 0.5f * (tL + nextT);
            sL = nextS;
            tL = nextT;

            if constexpr (crossFading)
                left[i] = x + (low - x) * m;
            else
                left[i] = low;
        }

        if constexpr (stereo)
        {
            const float x = right[i];
            const float nextS = a11 * sR + a12 * tR + b1 * x;
            const float nextT = a21 * sR + a22 * tR + b2 * x;
            const float low = 0.5f * (tR + nextT);
            sR = nextS;
            tR = nextT;

            if constexpr (crossFading)
                right[i] = x + (low - x) * m;
            else
                right[i] = low;
        }
    }

    s1Left = sL;
    s2Left = tL;
    s1Right = sR;
    s2Right = tR;
    return m;
}

void VoiceFilter::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (isBypassed())
    {
        lastDryLeft = left[numSamples - 1];
        lastDryRight = right != nullptr ? right[numSamples - 1] : lastDryLeft;
        return;
    }

    if (mix == mixTarget)
    {
        if (right != nullptr)
            run<false, true> (left, right, numSamples);
        else
            run<false, false> (left, nullptr, numSamples);

        return;
    }

    // A hand-over that ends within this run leaves the filter bypassed from here on.
    lastDryLeft = left[numSamples - 1];
    lastDryRight = right != nullptr ? right[numSamples - 1] : lastDryLeft;
    mix = right != nullptr ? run<true, true> (left, right, numSamples)
                           : run<true, false> (left, nullptr, numSamples);
}
