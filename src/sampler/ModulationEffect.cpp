/*
 * Applies a swept delay or a level tremolo to a buffer in place, channel by channel. Both paths
 * work in stretches of at most 256 samples: fillPhases writes the LFO phases into a shared scratch
 * array and advances the channel's state, then the path turns them into delays or gains. Since the
 * scratch arrays belong to the object, channels are processed one after another. prepare must come
 * first; until then process, skip and the tail estimate do nothing.
 */
#include "sampler/ModulationEffect.h"

#include "sampler/FastEffectMath.h"

#include <cmath>

namespace
{
/** Base delay, sweep (both ms) and feedback of the delayed kinds. */
struct DelayShape
{
    float baseMs, sweepMs, feedback;
};

// At full depth the chorus sweeps 5 to 25 ms, the flanger 0.5 to 5.5 ms and the vibrato 2 to 14
// ms, all within the 50 ms line. A type outside the list gets the chorus shape.
DelayShape delayShapeOf (ModulationEffect::Type type) noexcept
{
    switch (type)
    {
        case ModulationEffect::Flanger: return { 3.0f, 2.5f, 0.7f };
        case ModulationEffect::Vibrato: return { 8.0f, 6.0f, 0.0f };
        default:                        return { 15.0f, 10.0f, 0.0f };
    }
}
} // namespace

void ModulationEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepared = true;

    // A 50 ms line per side keeps the two LFOs independent.
    const int size = juce::jmax (4, juce::roundToInt (0.05 * sampleRate) + 1);

    for (auto& state : states)
    {
        // The line is attached after the assignment, which may move the vector's storage. At 48
        // kHz each side holds 2401 samples.
        state.samples.assign ((size_t) size, 0.0f);
        state.line.attach (state.samples.data(), size);
    }

    resetLines();
}

void ModulationEffect::resetLines() noexcept
{
    // The old samples are zeroed as the reads come to them, so that a template switching every
    // chain's modulation on costs no block a sweep through all the lines.
    for (auto& state : states)
        if (state.line.isAttached())
            state.line.clearAsRead();

    // The second side starts a quarter cycle ahead, so a reset also restores the stereo offset.
    states[0].phase = 0.0f;
    states[1].phase = 0.25f;
}

void ModulationEffect::silence() noexcept
{
    enabled = false;
    resetLines();
}

void ModulationEffect::setParameters (bool shouldBeEnabled, Type newType, float rateHz, float newDepth, float newMix) noexcept
{
    // Compared with the old state before it is overwritten. Repeating the same settings each block
    // therefore clears nothing and lets the LFOs run on.
    if (prepared && shouldBeEnabled != enabled)
        resetLines();

    enabled = shouldBeEnabled;

    if (newType != type)
    {
        type = newType;

        if (prepared)
            resetLines();
    }

    rate = juce::jlimit (0.01f, 20.0f, rateHz);
    depth = juce::jlimit (0.0f, 1.0f, newDepth);
    mix = juce::jlimit (0.0f, 1.0f, newMix);
}

double ModulationEffect::tailSamples (float level, float floor) const noexcept
{
    if (! isActive() || type == Tremolo)
        return 0.0;

    // One round trip is counted as the full line, longer than the sweep reaches, so the estimate
    // errs towards a longer tail.
    const double lineLength = (double) states[0].line.getMaximumDelay() + 1.0;
    return lineLength * fastEffectMath::roundTripsUntilQuiet (level, delayShapeOf (type).feedback, floor);
}

float ModulationEffect::outputLevel (float level) const noexcept
{
    const float feedback = isActive() && type != Tremolo ? delayShapeOf (type).feedback : 0.0f;
    // Sums the geometric series of the feedback: at 0.7 the flanger may reach about 3.3 times the
    // input level, while the other types return the level unchanged.
    return level / (1.0f - feedback);
}

void ModulationEffect::skip (int numChannels, int numSamples) noexcept
{
    if (! isActive())
        return;

    // Uses the same channel-to-state mapping as process, so each phase advances exactly as often
    // as it would have there. The values left in the scratch array are not used.
    for (int c = 0; c < numChannels; ++c)
        for (int done = 0; done < numSamples;)
            done += fillPhases (states[c == 0 ? 0 : 1], numSamples - done);
}

void ModulationEffect::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (! enabled || ! prepared || numChannels < 1 || numSamples < 1)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = states[c == 0 ? 0 : 1];
        auto* samples = buffer.getWritePointer (c);

        if (type == Tremolo)
        {
            processTremolo (samples, numSamples, state);
        }
        else
        {
            const auto shape = delayShapeOf (type);
            processDelayed (samples, numSamples, state, shape.baseMs, shape.sweepMs, shape.feedback);
        }
    }
}

// Writes raw phases in cycles, not sine values, and returns how many it wrote. Callers loop on
// that count: 600 samples are handled as 256, 256 and 88.
int ModulationEffect::fillPhases (ChannelState& state, int numSamples) noexcept
{
    const int count = juce::jmin (numSamples, stretch);
    const float increment = rate / (float) sampleRate;

    for (int i = 0; i < count; ++i)
    {
        lfoValues[i] = state.phase;
        state.phase += increment;

        // One subtraction is enough because a step is at most 20 Hz over the sample rate, far
        // below a whole cycle at audio rates.
        if (state.phase >= 1.0f)
            state.phase -= 1.0f;
    }

    return count;
}

void ModulationEffect::processDelayed (float* samples, int numSamples, ChannelState& state,
                                       float baseMs, float sweepMs, float feedback) noexcept
{
    const float samplesPerMs = 0.001f * (float) sampleRate;
    const float maxDelay = state.line.getMaximumDelay();
    const float sweep = sweepMs * depth;
    const float dry = 1.0f - mix;

    for (int done = 0; done < numSamples;)
    {
        const int count = fillPhases (state, numSamples - done);
        float* block = samples + done;

        // The delays overwrite the LFO values in the same array; each is read once before it is
        // replaced.
        float* delays = lfoValues;

        fastEffectMath::sinOfCycleInPlace (lfoValues, count);

        // Both start at the opposite end of the range, so the first delay sets them.
        float shortest = maxDelay, longest = 1.0f;

        for (int i = 0; i < count; ++i)
        {
            // At least one sample, because the current sample isn't in the line yet, and at most
            // what the line holds.
            delays[i] = juce::jlimit (1.0f, maxDelay, (baseMs + sweep * lfoValues[i]) * samplesPerMs);
            shortest = juce::jmin (shortest, delays[i]);
            longest = juce::jmax (longest, delays[i]);
        }

        // Must precede the reads of this stretch, since samples left from before a clear may still
        // lie within the given delays.
        state.line.zeroPendingReads (count, shortest, longest);

        // The line is read before it is written, so the shortest delay is one sample. Within a run
        // of samples whose reads all lie before the run's first write, the reads, the limiter and
        // the writes each go over the whole run.
        for (int start = 0; start < count;)
        {
            int length = 1;

            // A sample joins the run only if its delay reaches behind the run's first write. With
            // a steady delay of 3.4 samples, offsets 1 and 2 join, but offset 3 would need a
            // sample this run has yet to push, so a new run starts there.
            while (start + length < count && (int) delays[start + length] > length)
                ++length;

            for (int i = 0; i < length; ++i)
                wets[i] = state.line.read (delays[start + i], i);

            float* x = block + start;

            if (feedback > 0.0f)
            {
                // Halving before the tanh and doubling after it keeps quiet feedback close to
                // feedback times wet, yet limits loud feedback to about 2 in either direction.
                for (int i = 0; i < length; ++i)
                    pushes[i] = 0.5f * feedback * wets[i];

                fastEffectMath::tanhInPlace (pushes, length);

                for (int i = 0; i < length; ++i)
                    pushes[i] = x[i] + 2.0f * pushes[i];

                for (int i = 0; i < length; ++i)
                    state.line.push (pushes[i]);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                    state.line.push (x[i]);
            }

            // Mixed in only after the pushes, because x is both input and output and the line must
            // receive the unmixed input.
            for (int i = 0; i < length; ++i)
                x[i] = dry * x[i] + mix * wets[i];

            start += length;
        }

        done += count;
    }
}

void ModulationEffect::processTremolo (float* samples, int numSamples, ChannelState& state) noexcept
{
    const float dry = 1.0f - mix;

    for (int done = 0; done < numSamples;)
    {
        const int count = fillPhases (state, numSamples - done);
        float* block = samples + done;

        for (int i = 0; i < count; ++i)
        {
            // A raised cosine that rises over 65 % of the cycle and falls over the rest, like a bow
            // stroke: 0.5 - 0.5 cos (a) is sin (a / 2) squared, exactly 0 and 1 at the turns.
            const float phase = lfoValues[i];
            // Both halves stay within a quarter cycle of the sine: 0.65 / 2.6 and 0.35 / 1.4 are
            // each 0.25. Phase 0.325 gives sin squared of 45 degrees, which is 0.5, halfway up the
            // rise.
            const float lfo = phase < 0.65f
                                  ? juce::square (fastEffectMath::sinOfCycle (phase / 2.6f))
                                  : 1.0f - juce::square (fastEffectMath::sinOfCycle ((phase - 0.65f) / 1.4f));
            // Depth sets how far the level dips: at 0.5 the gain moves between 0.5 and 1.
            const float gain = 1.0f - depth * (1.0f - lfo);
            const float x = block[i];
            block[i] = dry * x + mix * x * gain;
        }

        done += count;
    }
}
