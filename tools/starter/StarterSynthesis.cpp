/*
 * Renders each starter sound as a buffer of doubles, one sample at a time, and turns it into a
 * finished Take. A recipe creates its own oscillators, filters and, where needed, a seeded Noise,
 * so nothing carries over from one call to the next. Melodic recipes compute the pitch with
 * frequencyOf and fill the buffer in a single loop; drum recipes pick a key in a switch and layer
 * helpers such as pitchDrop, addNoise and addMetal. Both end in finish, which fades or loops the
 * audio before normalising it. Oscillators, filters and noise advance with every call, so the
 * number and order of calls per sample are part of the sound.
 */
#include "StarterSynthesis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace starter
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// Rounds to the nearest sample instead of truncating, so 0.04 s gives 1764 frames.
int framesFor (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

// Turns an interval into a frequency factor: 1200 gives 2.0, and -8 gives about 0.9954.
double cents (double amount)
{
    return std::pow (2.0, amount / 1200.0);
}

/** Rises from 0 towards 1 with the time constant (an exponential attack). */
double rise (double t, double timeConstant)
{
    return 1.0 - std::exp (-t / timeConstant);
}

// Starts at 1 and is down to about 37 % after one time constant, which must not be zero.
double decay (double t, double timeConstant)
{
    return std::exp (-t / timeConstant);
}

/** A trapezoidal-integrated state-variable filter, stable for any cutoff it is given. */
class Filter
{
public:
    // Replaces only the coefficients and leaves the integrator state alone, so roundBass can move
    // the cutoff on every sample without restarting the filter. The clamp tops out at 19845 Hz,
    // which keeps the tangent's argument below a quarter turn, where it would blow up. Until this
    // has run, the coefficients are zero and low and band stay at 0.
    void set (double cutoff, double q)
    {
        const auto g = std::tan (pi * std::clamp (cutoff, 20.0, 0.45 * sampleRate) / sampleRate);
        k = 1.0 / std::max (q, 0.1);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Each of these three calls advances the filter by one sample. Ask one filter for one output
    // per input sample, because a second call would feed the same input in twice.
    double lowPass (double x)   { step (x); return low; }
    double bandPass (double x)  { step (x); return band; }
    double highPass (double x)  { step (x); return x - k * band - low; }

private:
    // Solves band and low from the previous integrator states, so both must be computed before ic1
    // and ic2 are overwritten.
    void step (double x)
    {
        const auto v3 = x - ic2;
        band = a1 * ic1 + a2 * v3;
        low = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * band - ic1;
        ic2 = 2.0 * low - ic2;
    }

    double k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0, low = 0.0, band = 0.0;
};

/** Smooths the step of a naive waveform over one sample, which keeps the aliasing of the saw and
    square oscillators below hearing at these pitches. */
double polyBlep (double t, double dt)
{
    // Just after the wrap the correction climbs from -1 at t = 0 to 0 at t = dt; halfway it is
    // -0.25.
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }

    // Just before the wrap it climbs from 0 to 1. The saw subtracts it, so its jump from 1 to -1
    // meets at 0 from both sides.
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }

    return 0.0;
}

// Each waveform call returns the value at the current phase and then advances, so one call is one
// sample. Because the phase accumulates, the frequency may change between calls without a jump in
// the wave, which the vibrato in bowedStrings and squareLead relies on.
struct Oscillator
{
    // Counted in cycles, not radians, and kept in 0..1 by advance.
    double phase = 0.0;

    double saw (double frequency)
    {
        const auto dt = frequency / sampleRate;
        const auto value = 2.0 * phase - 1.0 - polyBlep (phase, dt);
        advance (dt);
        return value;
    }

    // The width is the part of the cycle spent at +1. The rising edge sits at phase 0 and the
    // falling edge at phase = width, so the second correction uses a phase shifted to be 0 there:
    // with width 0.35, phase 0.30 becomes 0.95, just before the edge. Adding 1.0 keeps the
    // argument of fmod from going negative.
    double square (double frequency, double width)
    {
        const auto dt = frequency / sampleRate;
        auto value = phase < width ? 1.0 : -1.0;
        value += polyBlep (phase, dt);
        value -= polyBlep (std::fmod (phase + 1.0 - width, 1.0), dt);
        advance (dt);
        return value;
    }

    double sine (double frequency)
    {
        const auto value = std::sin (twoPi * phase);
        advance (frequency / sampleRate);
        return value;
    }

    void advance (double dt)
    {
        phase += dt;
        phase -= std::floor (phase);
    }
};

/** Six detuned square waves: the metallic body of hats and cymbals. */
struct Metal
{
    std::array<Oscillator, 6> oscillators;
    double scale = 1.0;

    double next()
    {
        // These are frequencies in Hz at scale 1; a scale of 1.3 moves the lowest from 205.3 to
        // about 266.9 Hz.
        static constexpr double ratios[] { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
        double sum = 0.0;

        for (size_t i = 0; i < oscillators.size(); ++i)
            sum += oscillators[i].square (ratios[i] * scale, 0.5);

        return sum / 6.0;
    }
};

/** Scales the take to the peak, fades its very end (a sample that stops mid-wave clicks) and,
    for a loop, cross-fades the loop's end into the audio before its start and cuts what follows,
    so that the jump from the loop end back to the loop start joins without a step. */
Take finish (std::vector<double> audio, double peak, double loopStartSeconds = -1.0, double crossfadeSeconds = 0.0)
{
    Take take;
    const auto length = (int64_t) audio.size();

    // The default of -1 selects the one-shot branch. Looped takes skip the fade-out, which would
    // otherwise be heard as a dip on every pass.
    if (loopStartSeconds > 0.0)
    {
        take.loop = true;
        take.loopStart = framesFor (loopStartSeconds);
        take.loopEnd = length;
        // Limiting the fade to loopStart keeps the source index from going negative, and limiting
        // it to the loop length keeps the written range behind loopStart, so the source samples
        // are still unmodified when read. For glassPad the fade is 15435 frames: samples 8820 to
        // 24254 are blended into 50715 to 66149.
        const auto fade = std::min<int64_t> ({ (int64_t) framesFor (crossfadeSeconds), take.loopStart, take.loopEnd - take.loopStart });

        for (int64_t i = 0; i < fade; ++i)
        {
            // Sine and cosine weights keep the summed power constant for unrelated signals. The
            // last target sample is almost purely the one just before loopStart, so playback
            // continues naturally when it jumps to loopStart.
            const auto t = ((double) i + 0.5) / (double) fade;
            const auto target = (size_t) (take.loopEnd - fade + i);
            const auto source = (size_t) (take.loopStart - fade + i);
            audio[target] = std::cos (t * pi * 0.5) * audio[target] + std::sin (t * pi * 0.5) * audio[source];
        }
    }
    else
    {
        // Covers the last 1764 samples, or the whole take if it is shorter, and brings the final
        // sample to exactly 0.
        const auto fade = std::min<int64_t> (framesFor (0.04), length);

        for (int64_t i = 0; i < fade; ++i)
            audio[(size_t) (length - fade + i)] *= 1.0 - (double) (i + 1) / (double) fade;
    }

    // Measured after the fades, since the cross-fade can change the loudest sample.
    double loudest = 0.0;

    for (auto s : audio)
        loudest = std::max (loudest, std::abs (s));

    // A silent or empty take gets gain 0 instead of a division by zero.
    const auto gain = loudest > 0.0 ? peak / loudest : 0.0;
    take.samples.reserve (audio.size());

    for (auto s : audio)
        take.samples.push_back ((float) (s * gain));

    return take;
}

// As finish normalises every take, the level difference between the layers comes from here and not
// from the amplitudes inside a recipe.
double layerPeak (int layer)
{
    return layer > 0 ? 0.7 : 0.5;
}
} // namespace

//==============================================================================
float Noise::next() noexcept
{
    // The shifts never turn a non-zero state into zero, and zero would repeat forever, which is
    // why the constructor replaces it with 1. Changing the shifts or the seeding changes every
    // sample that contains noise.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) ((double) state / 2147483647.5 - 1.0);
}

double frequencyOf (int midiNote) noexcept
{
    // Note 69 is 440 Hz and note 60 about 261.6 Hz. Dividing by 12.0 keeps the semitone fraction
    // that integer division would drop.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

//==============================================================================
Take feltKeys (int root, int layer)
{
    const auto f = frequencyOf (root);
    const auto bright = layer > 0 ? 2.2 : 1.0;
    std::vector<double> out ((size_t) framesFor (1.4));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        // The modulation depth fades faster than the note, so the tone starts bright and settles
        // towards a plain sine.
        const auto index = bright * decay (t, 0.25);
        const auto body = std::sin (twoPi * f * t + index * std::sin (twoPi * f * t));
        const auto second = 0.2 * std::sin (twoPi * 2.0 * f * t) * decay (t, 0.35);
        const auto tine = 0.12 * bright * std::sin (twoPi * 7.0 * f * t) * decay (t, 0.04);
        // Higher notes die away sooner: the time constant is about 0.58 s at 110 Hz and 0.47 s at
        // 440 Hz.
        out[n] = rise (t, 0.002) * decay (t, 1.0 / (1.6 + f / 800.0)) * (body + second + tine);
    }

    return finish (std::move (out), layerPeak (layer));
}

Take glassPad (int root, int layer)
{
    const auto f = frequencyOf (root);
    std::array<Oscillator, 3> saws;
    Oscillator body, shimmer;
    Filter filter;
    // The cutoff follows the note within limits: at 261.6 Hz it is about 1570 Hz for the loud
    // layer and 785 Hz for the soft one.
    filter.set (layer > 0 ? std::clamp (f * 6.0, 1500.0, 6000.0) : std::clamp (f * 3.0, 600.0, 2500.0), 0.8);
    static constexpr double detune[] { -8.0, 0.0, 7.0 };
    std::vector<double> out ((size_t) framesFor (1.5));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        double x = 0.0;

        for (size_t i = 0; i < saws.size(); ++i)
            x += saws[i].saw (f * cents (detune[i])) / 3.0;

        x = filter.lowPass (x) + 0.3 * body.sine (f) + 0.12 * shimmer.sine (f * 2.0 * cents (3.0));
        // There is no decay, because a looped take must hold its level. By the loop start at 0.55
        // s the rise has reached about 99 %.
        out[n] = rise (t, 0.12) * x;
    }

    return finish (std::move (out), layerPeak (layer), 0.55, 0.35);
}

Take roundBass (int root, int layer)
{
    const auto f = frequencyOf (root);
    Oscillator saw, sine;
    Filter filter;
    const auto sweep = layer > 0 ? 2500.0 : 900.0;
    std::vector<double> out ((size_t) framesFor (1.0));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        // Recomputed per sample so that the cutoff falls from its swept start towards a multiple
        // of the root. A soft 65.4 Hz note starts near 998 Hz and settles near 98 Hz. The sine
        // bypasses the filter and keeps the fundamental steady.
        filter.set (f * (layer > 0 ? 2.5 : 1.5) + sweep * decay (t, 0.08), layer > 0 ? 1.2 : 0.9);
        const auto x = 0.7 * sine.sine (f) + (layer > 0 ? 0.6 : 0.3) * filter.lowPass (saw.saw (f));
        out[n] = rise (t, 0.003) * decay (t, 0.45) * x;
    }

    return finish (std::move (out), layerPeak (layer));
}

Take nylonPluck (int root, int layer)
{
    const auto f = frequencyOf (root);
    // The averaging of neighbours in the loop delays by half a sample; the line makes up the rest.
    const auto delay = sampleRate / f - 0.5;
    // The time to fall by 60 dB, 1.8 s at 261.6 Hz and shorter for higher notes.
    const auto t60 = 1.8 * std::pow (261.6 / f, 0.3);
    // Spreads that fall over the t60 * f trips round the loop; at 261.6 Hz each trip keeps about
    // 98.5 %.
    const auto loss = std::pow (10.0, -3.0 / (t60 * f));
    // The noise excites the string for about one period; after that only the feedback sounds.
    const auto burst = (size_t) std::lround (delay);
    const auto smoothing = layer > 0 ? 0.55 : 0.2;

    Noise noise ((uint32_t) (root * 7 + layer));
    std::vector<double> out ((size_t) framesFor (1.2));
    double excitation = 0.0;

    // Reads the output between two samples, so the pitch is not bound to whole-sample delays. At n
    // = 200 with a delay of 99.727 the position is 100.273, giving 0.727 of sample 100 plus 0.273
    // of sample 101.
    auto delayed = [&out] (size_t n, double by) -> double
    {
        const auto position = (double) n - by;

        // Before the first period has passed there is nothing to feed back; this also keeps a
        // negative position from being converted to size_t.
        if (position < 1.0)
            return 0.0;

        const auto index = (size_t) position;
        const auto fraction = position - (double) index;
        return out[index] * (1.0 - fraction) + out[index + 1 < n ? index + 1 : index] * fraction;
    };

    for (size_t n = 0; n < out.size(); ++n)
    {
        excitation += smoothing * ((n < burst ? (double) noise.next() : 0.0) - excitation);
        // Averaging two neighbouring delays acts as a gentle low-pass on each trip, so high
        // partials fade before low ones.
        const auto feedback = 0.5 * (delayed (n, delay) + delayed (n, delay + 1.0));
        out[n] = (n < burst ? excitation : 0.0) + loss * feedback;
    }

    return finish (std::move (out), layerPeak (layer));
}

Take woodMallet (int root, int layer)
{
    const auto f = frequencyOf (root);
    const auto bright = layer > 0 ? 1.0 : 0.45;
    const double ratios[] { 1.0, 3.99, 10.65 };
    const double levels[] { 1.0, 0.4 * bright, 0.18 * bright };
    // Only the fundamental's ring depends on pitch: 0.35 s at 261.6 Hz, half that two octaves up.
    const double decays[] { 0.35 * std::sqrt (261.6 / f), 0.09, 0.03 };
    Noise noise ((uint32_t) (root * 13 + layer));
    Filter click;
    click.set (3000.0, 1.5);
    std::vector<double> out ((size_t) framesFor (0.8));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        double x = 0.0;

        for (int i = 0; i < 3; ++i)
            if (ratios[i] * f < 0.45 * sampleRate)
                x += levels[i] * std::sin (twoPi * ratios[i] * f * t) * decay (t, decays[i]);

        x += 0.3 * bright * click.bandPass (noise.next()) * decay (t, 0.003);
        out[n] = rise (t, 0.0005) * x;
    }

    return finish (std::move (out), layerPeak (layer));
}

Take bowedStrings (int root, int layer)
{
    const auto f = frequencyOf (root);
    static constexpr double detune[] { -9.0, -3.0, 4.0, 10.0 };
    std::array<Oscillator, 4> saws;
    Noise noise ((uint32_t) (root * 17 + layer));
    Filter body, bow;
    body.set (layer > 0 ? std::max (3800.0, f * 6.0) : std::max (1800.0, f * 3.0), 0.7);
    bow.set (2500.0, 0.7);
    std::vector<double> out ((size_t) framesFor (1.6));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        double x = 0.0;

        for (size_t i = 0; i < saws.size(); ++i)
        {
            // Each voice swings by 10 cents at 5.2 Hz, offset by 1.7 radians from the next, so the
            // four do not waver in unison.
            const auto vibrato = cents (10.0 * std::sin (twoPi * 5.2 * t + (double) i * 1.7));
            x += saws[i].saw (f * cents (detune[i]) * vibrato) / 4.0;
        }

        x = body.lowPass (x) + 0.02 * bow.highPass (noise.next());
        out[n] = rise (t, 0.12) * x;
    }

    return finish (std::move (out), layerPeak (layer), 0.6, 0.4);
}

Take squareLead (int root, int layer)
{
    const auto f = frequencyOf (root);
    Oscillator square, saw;
    Filter filter;
    // The cutoff follows the note but stops at 8000 Hz, which the loud layer reaches at a root of
    // 1000 Hz.
    filter.set (std::min (f * (layer > 0 ? 8.0 : 4.0), 8000.0), 1.0);
    std::vector<double> out ((size_t) framesFor (1.0));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        // Both oscillators share this factor, so the 6 cents between them stay constant while the
        // pitch moves.
        const auto vibrato = cents (6.0 * std::sin (twoPi * 5.5 * t));
        const auto x = square.square (f * vibrato, layer > 0 ? 0.5 : 0.35) + 0.5 * saw.saw (f * cents (6.0) * vibrato);
        out[n] = rise (t, 0.005) * filter.lowPass (x);
    }

    return finish (std::move (out), layerPeak (layer), 0.3, 0.25);
}

Take chimeBell (int root, int layer)
{
    const auto f = frequencyOf (root);
    const auto depth = layer > 0 ? 3.5 : 1.8;
    std::vector<double> out ((size_t) framesFor (2.0));

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        const auto index = depth * decay (t, 0.4);
        // A whole-number modulator ratio keeps the struck note on the root; the partials at 2.76
        // and 5.4 times the root give the bell its colour.
        auto x = std::sin (twoPi * f * t + index * std::sin (twoPi * 3.0 * f * t)) * decay (t, 0.7);
        x += 0.25 * std::sin (twoPi * 2.76 * f * t) * decay (t, 0.33);

        // Keeps the highest plain partial below 19845 Hz, so it is left out for roots from 3675 Hz
        // upwards.
        if (5.4 * f < 0.45 * sampleRate)
            x += 0.15 * std::sin (twoPi * 5.4 * f * t) * decay (t, 0.16);

        out[n] = rise (t, 0.001) * x;
    }

    return finish (std::move (out), layerPeak (layer));
}

//==============================================================================
namespace
{
// Take 1 is the nominal tuning; take 0 is 1.2 % lower and take 2 is 1.2 % higher.
double tuningOf (int take)
{
    return 1.0 + 0.012 * (double) (take - 1);
}

/** A sine whose pitch falls from start to end with the time constant: kicks and toms. */
std::vector<double> pitchDrop (double seconds, double endHz, double startHz, double dropTime, double ringTime)
{
    std::vector<double> out ((size_t) framesFor (seconds));
    double phase = 0.0;

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        out[n] = std::sin (twoPi * phase) * decay (t, ringTime) * rise (t, 0.0005);
        // The phase is summed from the momentary frequency, since multiplying a changing frequency
        // by t would bend the pitch wrongly. With 140 Hz falling to 50 Hz over 0.04 s, the pitch
        // at 0.04 s is about 83 Hz. Note that the end frequency is passed before the start.
        phase += (endHz + (startHz - endHz) * decay (t, dropTime)) / sampleRate;
    }

    return out;
}

/** Noise shaped by a band filter and a decay, added into the take. */
void addNoise (std::vector<double>& out, Noise& noise, double low, double high, double level, double ringTime, double delaySeconds = 0.0)
{
    // The low argument sets the high-pass and the high argument the low-pass, so the noise between
    // them remains.
    Filter highPass, lowPass;
    highPass.set (low, 0.7);
    lowPass.set (high, 0.7);
    const auto start = (size_t) framesFor (delaySeconds);

    for (size_t n = start; n < out.size(); ++n)
    {
        const auto t = (double) (n - start) / sampleRate;
        out[n] += level * lowPass.lowPass (highPass.highPass (noise.next())) * decay (t, ringTime);
    }
}

void addMetal (std::vector<double>& out, Noise& noise, double scale, double metalLevel, double noiseLevel, double ringTime)
{
    Metal metal;
    metal.scale = scale;
    Filter band, high;
    band.set (9000.0, 0.9);
    high.set (6000.0, 0.7);

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        // Only the squares pass the band filter; the noise joins afterwards, and the high-pass
        // then thins out both.
        const auto x = metalLevel * band.bandPass (metal.next()) + noiseLevel * noise.next();
        out[n] += high.highPass (x) * decay (t, ringTime) * rise (t, 0.0003);
    }
}

void addClap (std::vector<double>& out, Noise& noise, double tail)
{
    Filter band;
    band.set (1200.0, 1.5);

    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto t = (double) n / sampleRate;
        double envelope = 0.0;

        // Three bursts start 11 ms apart. Taking the maximum lets each new one restart the
        // envelope at 1 while the previous one has faded to about 0.06.
        for (double burst : { 0.0, 0.011, 0.022 })
            if (t >= burst && t < 0.03)
                envelope = std::max (envelope, decay (t - burst, 0.004));

        // From 30 ms on, a single tail starting at 0.8 replaces the bursts.
        if (t >= 0.03)
            envelope = 0.8 * decay (t - 0.03, tail);

        // Assigns where addNoise and addMetal add, so further layers have to come after this call.
        out[n] = envelope * band.bandPass (noise.next());
    }
}

std::vector<double> silence (double seconds)
{
    return std::vector<double> ((size_t) framesFor (seconds), 0.0);
}
} // namespace

Take studioDrum (int key, int take)
{
    // Key and take both enter the seed, so round-robin takes differ in noise as well as in tuning,
    // yet repeat exactly on every run.
    Noise noise ((uint32_t) (key * 31 + take * 7 + 1));
    const auto tune = tuningOf (take);
    std::vector<double> out;

    switch (key)
    {
        case 36:
            out = pitchDrop (0.4, 50.0 * tune, 140.0 * tune, 0.04, 0.18);
            addNoise (out, noise, 200.0, 3000.0, 0.4, 0.003);
            break;
        case 37:
            out = pitchDrop (0.1, 500.0 * tune, 520.0 * tune, 0.01, 0.015);
            addNoise (out, noise, 1500.0, 3500.0, 0.6, 0.015);
            break;
        case 38:
        {
            out = pitchDrop (0.3, 185.0 * tune, 230.0 * tune, 0.02, 0.06);
            auto upper = pitchDrop (0.3, 330.0 * tune, 380.0 * tune, 0.02, 0.05);

            // Mixes two drum-head tones and halves them, which sets their balance against the
            // noise added next.
            for (size_t n = 0; n < out.size(); ++n)
                out[n] = 0.5 * (out[n] + 0.6 * upper[n]);

            addNoise (out, noise, 1500.0, 8000.0, 1.2, 0.1);
            break;
        }
        case 39:
            out = silence (0.3);
            addClap (out, noise, 0.08);
            break;
        case 42: out = silence (0.08); addMetal (out, noise, 1.0 * tune, 0.6, 0.5, 0.02); break;
        case 44: out = silence (0.12); addMetal (out, noise, 1.0 * tune, 0.6, 0.4, 0.035); break;
        case 46: out = silence (0.45); addMetal (out, noise, 1.0 * tune, 0.6, 0.5, 0.18); break;
        case 45:
        case 47:
        case 50:
        {
            // The three toms share one recipe and differ only in base pitch, each starting half as
            // high again.
            const auto f0 = (key == 45 ? 100.0 : key == 47 ? 140.0 : 190.0) * tune;
            out = pitchDrop (0.4, f0, f0 * 1.5, 0.05, 0.2);
            addNoise (out, noise, 300.0, 4000.0, 0.25, 0.01);
            break;
        }
        case 49: out = silence (1.0); addMetal (out, noise, 1.3 * tune, 0.5, 0.7, 0.45); break;
        case 51:
        {
            out = silence (0.7);
            addMetal (out, noise, 1.1 * tune, 0.7, 0.25, 0.35);

            for (size_t n = 0; n < out.size(); ++n)
                out[n] += 0.25 * std::sin (twoPi * 2900.0 * tune * (double) n / sampleRate) * decay ((double) n / sampleRate, 0.3);

            break;
        }
        // Any other key gets a short noise hit, so the take is never empty.
        default:
            out = silence (0.1);
            addNoise (out, noise, 500.0, 5000.0, 1.0, 0.02);
            break;
    }

    // The final peak is 0.8 for every key, so the levels above matter only relative to each other
    // within one drum.
    return finish (std::move (out), 0.8);
}

Take electroDrum (int key, int take)
{
    Noise noise ((uint32_t) (key * 37 + take * 11 + 3));
    const auto tune = tuningOf (take);
    std::vector<double> out;

    switch (key)
    {
        case 36:
            out = pitchDrop (0.6, 48.0 * tune, 108.0 * tune, 0.03, 0.35);

            // Soft clipping flattens the peaks, taking 1.0 to about 0.91 while 0.1 rises to about
            // 0.15, which adds harmonics and lengthens the audible ring.
            for (auto& s : out)
                s = std::tanh (1.5 * s);

            break;
        case 37:
        {
            // Equal start and end frequencies make pitchDrop a steady decaying sine.
            out = pitchDrop (0.08, 1700.0 * tune, 1700.0 * tune, 0.01, 0.008);
            auto low = pitchDrop (0.08, 800.0 * tune, 800.0 * tune, 0.01, 0.01);

            for (size_t n = 0; n < out.size(); ++n)
                out[n] = 0.6 * out[n] + 0.6 * low[n];

            break;
        }
        case 38:
            out = pitchDrop (0.3, 220.0 * tune, 260.0 * tune, 0.01, 0.05);
            addNoise (out, noise, 2000.0, 10000.0, 1.0, 0.12);
            break;
        case 39:
            out = silence (0.4);
            addClap (out, noise, 0.15);
            break;
        case 42: out = silence (0.08); addMetal (out, noise, 1.0 * tune, 1.0, 0.15, 0.03); break;
        case 46: out = silence (0.5); addMetal (out, noise, 1.0 * tune, 1.0, 0.15, 0.25); break;
        case 56:
        {
            out = silence (0.3);
            Oscillator a, b;
            Filter band;
            band.set (1000.0, 1.2);

            for (size_t n = 0; n < out.size(); ++n)
            {
                const auto t = (double) n / sampleRate;
                // Two squares at unrelated pitches go through one band filter together, and the
                // decay comes after it so that the filter's own ringing is shaped too.
                out[n] = band.bandPass (a.square (540.0 * tune, 0.5) + b.square (800.0 * tune, 0.5)) * decay (t, 0.08);
            }

            break;
        }
        case 45:
        case 50:
        {
            const auto f0 = (key == 45 ? 90.0 : 160.0) * tune;
            out = pitchDrop (0.4, f0, f0 * 1.8, 0.04, 0.25);
            break;
        }
        case 49: out = silence (0.8); addMetal (out, noise, 1.4 * tune, 0.8, 0.5, 0.35); break;
        default:
            out = silence (0.1);
            addNoise (out, noise, 500.0, 5000.0, 1.0, 0.02);
            break;
    }

    return finish (std::move (out), 0.8);
}
} // namespace starter
