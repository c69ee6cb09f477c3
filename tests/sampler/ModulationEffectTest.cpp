/*
 * Checks the modulation effect by feeding it signals whose output reveals its inner state: an
 * impulse shows the delay and feedback, a ramp shows the delay at each moment, and constant ones
 * show the tremolo's gain. Each test calls prepare() with the sample rate, then setParameters()
 * with on/off, type, rate, depth and mix, and then plays a signal through runThrough(). The effect
 * keeps its delay line between runs, which the last test relies on.
 */
#include "sampler/ModulationEffect.h"

#include "EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <vector>

TEST (ModulationEffect, NamesCurrentAndLegacyTypes)
{
    // Case is ignored, but the rest of the text must match: a leading space or a bare "Tremolo"
    // gives -1, the answer for an unknown name.
    const struct { const char* text; int expected; } cases[] {
        { "Chorus", 0 },
        { "chorus (ce-1)", 0 },
        { "Flanger (Power Paramour)", 1 },
        { "Flanger (Electric Mistress)", 1 },
        { "VIBRATO", 2 },
        { "Tremolo (Bowing)", 3 },
        { "Tremolo", -1 },
        { " Chorus", -1 },
        { "", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseModulationTypeName (c.text), c.expected) << c.text;
}

namespace
{
constexpr double modulationRate = 48000.0;

std::vector<float> runThrough (ModulationEffect& effect, std::vector<float> signal)
{
    return orvo::test::runInBlocks (effect, std::move (signal));
}

using orvo::test::impulse;
using orvo::test::ramp;
} // namespace

TEST (ModulationEffect, DepthZeroIsAFixedDelayWithFeedbackOnlyForTheFlanger)
{
    // Delay in samples at 48 kHz, and the second echo an impulse leaves (mix 1).
    const struct { ModulationEffect::Type type; int delay; float secondEcho; } cases[] {
        { ModulationEffect::Chorus, 720, 0.0f },
        { ModulationEffect::Flanger, 144, 2.0f * std::tanh (0.35f) },
        { ModulationEffect::Vibrato, 384, 0.0f },
        { (ModulationEffect::Type) 9, 720, 0.0f },
    };

    for (const auto& c : cases)
    {
        ModulationEffect effect;
        effect.prepare (modulationRate);
        effect.setParameters (true, c.type, 1.0f, 0.0f, 1.0f);
        const auto out = runThrough (effect, impulse (2000));

        EXPECT_NEAR (out[(size_t) c.delay], 1.0f, 1.0e-4f) << c.type;
        EXPECT_NEAR (out[(size_t) c.delay * 2], c.secondEcho, 1.0e-4f) << c.type;

        // Nothing sounds between the repeats, and without feedback nothing after the first.
        float elsewhere = 0.0f;
        // Multiples of the delay are where repeats may fall, so they are left out. Without
        // feedback only the first may sound: for the chorus, sample 720 is skipped but 1440 is
        // counted.
        for (size_t i = 0; i < out.size(); ++i)
            if (i % (size_t) c.delay != 0 || (c.secondEcho == 0.0f && i > (size_t) c.delay))
                elsewhere = std::max (elsewhere, std::abs (out[i]));

        EXPECT_LT (elsewhere, 1.0e-4f) << c.type;
    }
}

TEST (ModulationEffect, FullDepthSweepsTheWholeRange)
{
    // A ramp read back through the line gives the delay itself: out[n] = n - delay(n).
    const struct { ModulationEffect::Type type; float depth; float shortestMs; float longestMs; } cases[] {
        { ModulationEffect::Chorus, 1.0f, 5.0f, 25.0f },
        { ModulationEffect::Chorus, 0.0f, 15.0f, 15.0f },
        { ModulationEffect::Vibrato, 1.0f, 2.0f, 14.0f },
        { ModulationEffect::Vibrato, 7.0f, 2.0f, 14.0f },   // held at 1
    };

    for (const auto& c : cases)
    {
        ModulationEffect effect;
        effect.prepare (modulationRate);
        // At 4 Hz a cycle lasts 12000 samples, so the 22000 samples measured below hold a whole
        // sweep with both extremes.
        effect.setParameters (true, c.type, 4.0f, c.depth, 1.0f);
        const auto out = runThrough (effect, ramp (24000));

        float shortest = 1.0e9f, longest = 0.0f;

        // The longest delay, 25 ms, is 1200 samples. Before that the line still returns the
        // silence from before the ramp, which would give false delays.
        for (size_t i = 2000; i < out.size(); ++i)
        {
            const float delayMs = ((float) i - out[i]) / 48.0f;
            shortest = std::min (shortest, delayMs);
            longest = std::max (longest, delayMs);
        }

        EXPECT_NEAR (shortest, c.shortestMs, 0.01f) << c.type << " depth " << c.depth;
        EXPECT_NEAR (longest, c.longestMs, 0.01f) << c.type << " depth " << c.depth;
    }
}

TEST (ModulationEffect, RateAndMixAreHeldToTheirRanges)
{
    ModulationEffect effect;
    effect.prepare (modulationRate);

    // A negative mix plays dry.
    effect.setParameters (true, ModulationEffect::Chorus, 1.0f, 1.0f, -0.5f);
    const auto input = ramp (4000);
    EXPECT_EQ (runThrough (effect, input), input);

    // 50 Hz plays at 20 Hz: the shortest delay falls three quarters into each 2400-sample cycle.
    effect.setParameters (true, ModulationEffect::Vibrato, 50.0f, 1.0f, 1.0f);
    // The cycle must start afresh with this run although 4000 samples were played before it, or
    // the shortest delay would fall elsewhere.
    const auto out = runThrough (effect, ramp (2400 * 3));
    size_t shortestAt = 2400;

    // Searches the second cycle only. At 20 Hz a cycle is 48000 / 20 = 2400 samples, so the
    // expected place is 2400 + 1800 = 4200.
    for (size_t i = 2400; i < 4800; ++i)
        if ((float) i - out[i] < (float) shortestAt - out[shortestAt])
            shortestAt = i;

    EXPECT_NEAR ((double) shortestAt, 2400.0 + 1800.0, 2.0);
}

TEST (ModulationEffect, TremoloDepthAndMixExtremes)
{
    const std::vector<float> ones (9600, 1.0f);

    // Either depth or mix at zero must leave the signal at full level, whatever the other one is.
    for (const auto& [depth, mix] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        ModulationEffect effect;
        effect.prepare (modulationRate);
        effect.setParameters (true, ModulationEffect::Tremolo, 10.0f, depth, mix);

        for (float sample : runThrough (effect, ones))
            ASSERT_FLOAT_EQ (sample, 1.0f) << "depth " << depth << " mix " << mix;
    }

    // Full depth and mix: silent at the start of every cycle (4800 samples at 10 Hz), full level
    // at 65 % of it, where the slow rise turns into the quick fall.
    ModulationEffect effect;
    effect.prepare (modulationRate);
    effect.setParameters (true, ModulationEffect::Tremolo, 10.0f, 1.0f, 1.0f);
    const auto out = runThrough (effect, ones);

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_NEAR (out[3120], 1.0f, 1.0e-4f);
    EXPECT_NEAR (out[4800], 0.0f, 1.0e-3f);
    EXPECT_NEAR (out[3120 + 4800], 1.0f, 1.0e-3f);
    // Both points lie halfway through their slope: 1560 of the 3120 rising samples and 840 of the
    // 1680 falling ones.
    EXPECT_LT (out[1560], out[3120 + 840]);   // the fall is quicker than the rise
}

TEST (ModulationEffect, SwitchingOffAndOnClearsTheLine)
{
    ModulationEffect effect;
    effect.prepare (modulationRate);
    effect.setParameters (true, ModulationEffect::Chorus, 1.0f, 0.0f, 1.0f);
    // Only 100 samples are played, so the echo due at sample 720 is still waiting in the line.
    runThrough (effect, impulse (100));

    effect.setParameters (false, ModulationEffect::Chorus, 1.0f, 0.0f, 1.0f);
    effect.setParameters (true, ModulationEffect::Chorus, 1.0f, 0.0f, 1.0f);

    // An echo left in the line would sound at sample 620 of this run, well inside its 1000
    // samples.
    for (float sample : runThrough (effect, std::vector<float> (1000, 0.0f)))
        ASSERT_EQ (sample, 0.0f);
}
