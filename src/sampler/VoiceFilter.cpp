#include "sampler/VoiceFilter.h"

#include "sampler/EffectLanes.h"

#include <cmath>

template <typename Lane>
struct VoiceFilter::Steps
{
    using Float = typename Lane::Float;

    /** One step: advances the state and returns the low-pass output. */
    Float one (Float x, Float& s, Float& t) const noexcept
    {
        const Float nextS = Lane::add (Lane::add (Lane::mul (a11, s), Lane::mul (a12, t)), Lane::mul (b1, x));
        const Float nextT = Lane::add (Lane::add (Lane::mul (a21, s), Lane::mul (a22, t)), Lane::mul (b2, x));
        const Float low = Lane::mul (half, Lane::add (t, nextT));
        s = nextS;
        t = nextT;
        return low;
    }

    /** Two steps: the middle s2 for the first output, then the state two steps on straight from
        the state before, so that the running chain only sees one multiply-add per pair. */
    void two (Float x0, Float x1, Float& s, Float& t, Float& y0, Float& y1) const noexcept
    {
        const Float middle = Lane::add (Lane::add (Lane::mul (a21, s), Lane::mul (a22, t)), Lane::mul (b2, x0));
        const Float nextS = Lane::add (Lane::add (Lane::mul (q11, s), Lane::mul (q12, t)),
                                       Lane::add (Lane::mul (p11, x0), Lane::mul (b1, x1)));
        const Float nextT = Lane::add (Lane::add (Lane::mul (q21, s), Lane::mul (q22, t)),
                                       Lane::add (Lane::mul (p21, x0), Lane::mul (b2, x1)));
        y0 = Lane::mul (half, Lane::add (t, middle));
        y1 = Lane::mul (half, Lane::add (middle, nextT));
        s = nextS;
        t = nextT;
    }

    Float a11, a12, b1, a21, a22, b2, q11, q12, q21, q22, p11, p21, half;
};

template <typename Lane>
VoiceFilter::Steps<Lane> VoiceFilter::stepsFor() const noexcept
{
    return { Lane::broadcast (a11), Lane::broadcast (a12), Lane::broadcast (b1), Lane::broadcast (a21),
             Lane::broadcast (a22), Lane::broadcast (b2), Lane::broadcast (q11), Lane::broadcast (q12),
             Lane::broadcast (q21), Lane::broadcast (q22), Lane::broadcast (p11), Lane::broadcast (p21),
             Lane::broadcast (0.5f) };
}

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
    // On its way out the filter keeps the settings it had: a jump of the cutoff to the top would
    // itself step the filtered sound at the very moment it still carries the whole output.
    if (isWideOpen (cutoffHz, resonance))
    {
        mixTarget = 0.0f;
        return;
    }

    updateCoefficients (cutoffHz, resonance);

    // Resumed from bypass, the filter starts as if it had long been fed the last direct sample,
    // which is where its output then is: no step from an empty state.
    if (isBypassed())
    {
        s1Left = s1Right = 0.0f;
        s2Left = lastDryLeft;
        s2Right = lastDryRight;
    }

    mixTarget = 1.0f;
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

    const double A11 = 1.0 - 2.0 * gh * (g + r2), A12 = -2.0 * gh, B1 = 2.0 * gh;
    const double A21 = 2.0 * g * (1.0 - gh * (g + r2)), A22 = 1.0 - 2.0 * g * gh, B2 = 2.0 * g * gh;
    q11 = (float) (A11 * A11 + A12 * A21);
    q12 = (float) (A11 * A12 + A12 * A22);
    q21 = (float) (A21 * A11 + A22 * A21);
    q22 = (float) (A21 * A12 + A22 * A22);
    p11 = (float) (A11 * B1 + A12 * B2);
    p21 = (float) (A21 * B1 + A22 * B2);

    // Powers of the step: power[k] = A^k, and the input's path after m further steps, A^m B.
    double power[5][2][2] { { { 1.0, 0.0 }, { 0.0, 1.0 } } };
    double input[4][2] { { B1, B2 } };

    for (int k = 1; k <= 4; ++k)
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                power[k][r][c] = (r == 0 ? A11 : A21) * power[k - 1][0][c] + (r == 0 ? A12 : A22) * power[k - 1][1][c];

    for (int m = 1; m < 4; ++m)
        for (int r = 0; r < 2; ++r)
            input[m][r] = power[m][r][0] * B1 + power[m][r][1] * B2;

    for (int r = 0; r < 2; ++r)
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const int k = lane + 1;
            four.fromS1[r][lane] = (float) power[k][r][0];
            four.fromS2[r][lane] = (float) power[k][r][1];

            for (int j = 0; j < 4; ++j)
                four.fromX[j][r][lane] = j < k ? (float) input[k - 1 - j][r] : 0.0f;
        }
    }
}

template <bool stereo>
void VoiceFilter::runSettled (float* left, float* right, int numSamples) noexcept
{
    float sL = s1Left, tL = s2Left, sR = s1Right, tR = s2Right;

    // Copied, so that the stores into the run cannot make the compiler read them again.
    const auto steps = stepsFor<OneLane>();

    int i = 0;

   #if ORVO_FOUR_LANES
    if constexpr (! stereo)
    {
        const __m128 S1toS1 = _mm_load_ps (four.fromS1[0]), S2toS1 = _mm_load_ps (four.fromS2[0]);
        const __m128 S1toS2 = _mm_load_ps (four.fromS1[1]), S2toS2 = _mm_load_ps (four.fromS2[1]);
        const __m128 X0toS1 = _mm_load_ps (four.fromX[0][0]), X1toS1 = _mm_load_ps (four.fromX[1][0]);
        const __m128 X2toS1 = _mm_load_ps (four.fromX[2][0]), X3toS1 = _mm_load_ps (four.fromX[3][0]);
        const __m128 X0toS2 = _mm_load_ps (four.fromX[0][1]), X1toS2 = _mm_load_ps (four.fromX[1][1]);
        const __m128 X2toS2 = _mm_load_ps (four.fromX[2][1]), X3toS2 = _mm_load_ps (four.fromX[3][1]);
        const __m128 half = _mm_set1_ps (0.5f);

        for (; i + 3 < numSamples; i += 4)
        {
            const __m128 x = _mm_loadu_ps (left + i);
            const __m128 x0 = _mm_shuffle_ps (x, x, _MM_SHUFFLE (0, 0, 0, 0));
            const __m128 x1 = _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1));
            const __m128 x2 = _mm_shuffle_ps (x, x, _MM_SHUFFLE (2, 2, 2, 2));
            const __m128 x3 = _mm_shuffle_ps (x, x, _MM_SHUFFLE (3, 3, 3, 3));
            const __m128 s = _mm_set1_ps (sL), t = _mm_set1_ps (tL);

            // The inputs' share does not depend on the state, so the chain from one state to the
            // next is one multiply and two adds.
            const __m128 inputsToS1 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (X0toS1, x0), _mm_mul_ps (X1toS1, x1)),
                                                  _mm_add_ps (_mm_mul_ps (X2toS1, x2), _mm_mul_ps (X3toS1, x3)));
            const __m128 inputsToS2 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (X0toS2, x0), _mm_mul_ps (X1toS2, x1)),
                                                  _mm_add_ps (_mm_mul_ps (X2toS2, x2), _mm_mul_ps (X3toS2, x3)));
            const __m128 nextS1 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (S1toS1, s), _mm_mul_ps (S2toS1, t)), inputsToS1);
            const __m128 nextS2 = _mm_add_ps (_mm_add_ps (_mm_mul_ps (S1toS2, s), _mm_mul_ps (S2toS2, t)), inputsToS2);

            // Output k is the mean of s2 before and after step k.
            const __m128 before = _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (nextS2), 4)), t);
            _mm_storeu_ps (left + i, _mm_mul_ps (half, _mm_add_ps (before, nextS2)));

            sL = _mm_cvtss_f32 (_mm_shuffle_ps (nextS1, nextS1, _MM_SHUFFLE (3, 3, 3, 3)));
            tL = _mm_cvtss_f32 (_mm_shuffle_ps (nextS2, nextS2, _MM_SHUFFLE (3, 3, 3, 3)));
        }
    }

    if constexpr (stereo)
    {
        // The two sides in the two low lanes.
        const auto sides = stepsFor<FourLanes>();
        __m128 s = _mm_setr_ps (sL, sR, 0.0f, 0.0f);
        __m128 t = _mm_setr_ps (tL, tR, 0.0f, 0.0f);

        for (; i + 1 < numSamples; i += 2)
        {
            const __m128 l = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (left + i));
            const __m128 r = _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (right + i));
            const __m128 x0 = _mm_unpacklo_ps (l, r);             // first samples in lanes 0 and 1
            const __m128 x1 = _mm_movehl_ps (x0, x0);              // second samples in lanes 0 and 1
            __m128 y0, y1;
            sides.two (x0, x1, s, t, y0, y1);

            const __m128 out = _mm_unpacklo_ps (y0, y1);           // left pair, then right pair
            _mm_storel_pi (reinterpret_cast<__m64*> (left + i), out);
            _mm_storeh_pi (reinterpret_cast<__m64*> (right + i), out);
        }

        sL = _mm_cvtss_f32 (s);
        sR = _mm_cvtss_f32 (_mm_shuffle_ps (s, s, 1));
        tL = _mm_cvtss_f32 (t);
        tR = _mm_cvtss_f32 (_mm_shuffle_ps (t, t, 1));
    }
   #endif

    for (; i + 1 < numSamples; i += 2)
    {
        steps.two (left[i], left[i + 1], sL, tL, left[i], left[i + 1]);

        if constexpr (stereo)
            steps.two (right[i], right[i + 1], sR, tR, right[i], right[i + 1]);
    }

    if (i < numSamples)
    {
        left[i] = steps.one (left[i], sL, tL);

        if constexpr (stereo)
            right[i] = steps.one (right[i], sR, tR);
    }

    s1Left = sL;
    s2Left = tL;
    s1Right = sR;
    s2Right = tR;
}

template <bool stereo>
float VoiceFilter::runCrossFading (float* left, float* right, int numSamples) noexcept
{
    const auto steps = stepsFor<OneLane>();
    float m = mix;
    const float target = mixTarget, step = mixTarget > mix ? mixStep : -mixStep;

    for (int i = 0; i < numSamples; ++i)
    {
        m += step;

        if ((step > 0.0f && m > target) || (step < 0.0f && m < target))
            m = target;

        left[i] += (steps.one (left[i], s1Left, s2Left) - left[i]) * m;

        if constexpr (stereo)
            right[i] += (steps.one (right[i], s1Right, s2Right) - right[i]) * m;
    }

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
            runSettled<true> (left, right, numSamples);
        else
            runSettled<false> (left, nullptr, numSamples);

        return;
    }

    // A hand-over that ends within this run leaves the filter bypassed from here on.
    lastDryLeft = left[numSamples - 1];
    lastDryRight = right != nullptr ? right[numSamples - 1] : lastDryLeft;
    mix = right != nullptr ? runCrossFading<true> (left, right, numSamples)
                           : runCrossFading<false> (left, nullptr, numSamples);
}
