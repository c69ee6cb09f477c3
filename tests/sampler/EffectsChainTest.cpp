#include "sampler/EffectsChain.h"
#include "sampler/FastEffectMath.h"

#include "EffectsFormerVersions.h"
#include "EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
// A low rate keeps the six-second delay line short to run through.
constexpr double sampleRate = 8000.0;
constexpr float samplesPerMs = 8.0f;

EffectsChain::DelayType delayTypes[] { EffectsChain::Analog, EffectsChain::Digital, EffectsChain::Tape };

void prepare (EffectsChain& chain, int numChannels = 2)
{
    chain.prepare ({ sampleRate, 512, (juce::uint32) numChannels });
}

// Lines for the effects switched on come from the message thread; here the test plays that part.
std::vector<float> runThrough (EffectsChain& chain, std::vector<float> signal, int numChannels = 2)
{
    chain.allocateLines (false, false);
    return orvo::test::runInBlocks (chain, std::move (signal), numChannels);
}

using orvo::test::impulse;

size_t loudestAfter (const std::vector<float>& signal, size_t from)
{
    size_t best = from;

    for (size_t i = from; i < signal.size(); ++i)
        if (std::abs (signal[i]) > std::abs (signal[best]))
            best = i;

    return best;
}
} // namespace

TEST (EffectsChain, DelayTimesAboveTheLineAreHalvedUntilTheyFit)
{
    const struct { float setMs; float playedMs; } cases[] {
        { 300.0f, 300.0f },
        { 5960.0f, 5960.0f },
        { 8000.0f, 4000.0f },
        { 12000.0f, 3000.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (EffectsChain::effectiveDelayTime (c.setMs), c.playedMs);

        for (auto type : delayTypes)
        {
            EffectsChain chain;
            prepare (chain);
            chain.setDelayParameters (true, type, c.setMs, 0.0f, 1.0f);

            const auto expected = (size_t) (c.playedMs * samplesPerMs);
            const auto out = runThrough (chain, impulse (expected + 400));
            const auto echo = loudestAfter (out, 1);

            // Tape's wow and flutter move the echo by up to 0.47 ms.
            const double tolerance = type == EffectsChain::Tape ? 4.0 : 0.0;
            EXPECT_NEAR ((double) echo, (double) expected, tolerance) << c.setMs << " ms, type " << type;
            EXPECT_GT (out[echo], 0.45f) << c.setMs << " ms, type " << type;
            EXPECT_EQ (out[0], 0.0f);
        }
    }
}

TEST (EffectsChain, DigitalFeedbackRepeatsExactlyWhileAnalogAndTapeDarkenIt)
{
    for (auto type : delayTypes)
    {
        EffectsChain chain;
        prepare (chain);
        chain.setDelayParameters (true, type, 100.0f, 0.5f, 1.0f);
        const auto out = runThrough (chain, impulse (2000));
        const auto second = loudestAfter (out, 1000);

        if (type == EffectsChain::Digital)
        {
            EXPECT_NEAR (out[800], 1.0f, 1.0e-6f);
            EXPECT_NEAR (out[1600], 0.5f, 1.0e-6f);
        }
        else
        {
            // The low-pass spreads the repeat; the soft limiter keeps it below the digital one.
            EXPECT_GT (out[second], 0.1f) << type;
            EXPECT_LT (out[second], 0.5f) << type;
        }
    }
}

TEST (EffectsChain, SwitchingTheDelayOffAndOnClearsEchoesButAChangeOfTimeDoesNot)
{
    for (bool switchOffAndOn : { true, false })
    {
        EffectsChain chain;
        prepare (chain);
        chain.setDelayParameters (true, EffectsChain::Digital, 500.0f, 0.0f, 1.0f);
        runThrough (chain, impulse (1000));   // the echo is due at 4000

        if (switchOffAndOn)
            chain.setDelayParameters (false, EffectsChain::Digital, 500.0f, 0.0f, 1.0f);

        chain.setDelayParameters (true, EffectsChain::Digital, 501.0f, 0.0f, 1.0f);
        const auto out = runThrough (chain, std::vector<float> (5000, 0.0f));
        const float loudest = std::abs (out[loudestAfter (out, 0)]);

        if (switchOffAndOn)
            EXPECT_EQ (loudest, 0.0f);
        else
            EXPECT_GT (loudest, 0.9f);
    }
}

TEST (EffectsChain, AnEffectSwitchedOnAgainPlaysNothingOfWhatItHeld)
{
    // Two chains fill their lines with different noise, switch the effect off and on and then hear
    // the same: from then on they must play exactly alike. The switch leaves the old samples in
    // place and zeroes them only as the reads come to them, so this fails if a read ever reaches
    // an old sample first: with the tape's wobble, a delay time that glides far back, the
    // modulation's sweeps, and blocks that split the effects' stretches.
    const struct { const char* name; bool delay; EffectsChain::DelayType delayType; ModulationEffect::Type modulation; } cases[] {
        { "analog delay", true, EffectsChain::Analog, ModulationEffect::Chorus },
        { "digital delay", true, EffectsChain::Digital, ModulationEffect::Chorus },
        { "tape delay", true, EffectsChain::Tape, ModulationEffect::Chorus },
        { "chorus", false, EffectsChain::Digital, ModulationEffect::Chorus },
        { "flanger", false, EffectsChain::Digital, ModulationEffect::Flanger },
        { "vibrato", false, EffectsChain::Digital, ModulationEffect::Vibrato },
    };

    for (const auto& c : cases)
    {
        orvo::test::TwinEffects<EffectsChain> twins;

        auto set = [&] (bool on, float timeMs)
        {
            twins.set ([&] (EffectsChain& chain)
            {
                chain.setDelayParameters (on && c.delay, c.delayType, timeMs, 0.6f, 0.5f);
                chain.setChorusParameters (on && ! c.delay, c.modulation, 3.0f, 1.0f, 0.5f);
                chain.allocateLines (false, false);
            });
        };

        twins.set ([] (EffectsChain& chain) { prepare (chain); });
        set (true, 40.0f);
        twins.play (200, false);   // 7.5 s: every line holds noise

        set (false, 40.0f);
        twins.play (1, true);
        set (true, 40.0f);
        EXPECT_TRUE (twins.play (20, true)) << c.name;

        // The delay time glides out to the longest the line plays, reading ever further back.
        set (true, 5000.0f);
        EXPECT_TRUE (twins.play (200, true)) << c.name;
    }
}

TEST (EffectsChain, ANewDelayTypeGlidesOverItsOwnLengthFromTheNextChangeOn)
{
    // A ramp read back through the line shows the delay: out[n] = n - delay(n).
    const struct { EffectsChain::DelayType from, to; int glideSamples; } cases[] {
        { EffectsChain::Analog, EffectsChain::Digital, 120 },   // 15 ms
        { EffectsChain::Digital, EffectsChain::Analog, 960 },   // 120 ms
    };

    for (const auto& c : cases)
    {
        EffectsChain chain;
        prepare (chain, 1);
        chain.setDelayParameters (true, c.from, 300.0f, 0.0f, 1.0f);

        chain.allocateLines (false, false);
        const auto rampIn = orvo::test::ramp (8192);
        juce::AudioBuffer<float> block (1, 512);
        std::vector<float> delays;

        for (size_t start = 0; start < rampIn.size(); start += 512)
        {
            // The kind and the time change together at 4096.
            if (start == 4096)
                chain.setDelayParameters (true, c.to, 400.0f, 0.0f, 1.0f);

            block.copyFrom (0, 0, rampIn.data() + start, 512);
            chain.processDelay (block);

            for (int i = 0; i < 512; ++i)
                delays.push_back (((float) (start + (size_t) i) - block.getSample (0, i)) / samplesPerMs);
        }

        // The first sample after the change already takes one step.
        const auto glideEnd = 4096 + (size_t) c.glideSamples - 1;
        EXPECT_NEAR (delays[4095], 300.0f, 1.0e-3f);
        EXPECT_NEAR (delays[4096 + (size_t) c.glideSamples / 2 - 1], 350.0f, 0.01f) << c.glideSamples;
        EXPECT_LT (delays[glideEnd - 1], 399.95f) << c.glideSamples;
        EXPECT_NEAR (delays[glideEnd], 400.0f, 1.0e-3f) << c.glideSamples;
    }
}

TEST (EffectsChain, RecordsTheFirstStageThatTurnsNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // A runaway digital feedback overflows inside the delay; a huge input overflows the reverb's
    // comb sum. Which stage is blamed depends only on which runs first.
    const struct { const char* name; float input; bool runawayDelay; bool hugeReverb; bool reverbFirst; int stage; } cases[] {
        { "non-finite input", nan, false, false, false, EffectsChain::afterModulation },
        { "infinite input", inf, true, true, true, EffectsChain::afterModulation },
        { "delay overflows", 1.0f, true, false, false, EffectsChain::afterDelay },
        { "delay overflows after reverb", 1.0f, true, false, true, EffectsChain::afterDelay },
        { "reverb overflows first", 3.0e38f, true, true, true, EffectsChain::afterReverb },
        { "delay overflows first", 3.0e38f, true, true, false, EffectsChain::afterDelay },
    };

    for (const auto& c : cases)
    {
        EffectsChain chain;
        prepare (chain);
        EXPECT_EQ (chain.getFirstNonFiniteStage(), -1);
        EXPECT_EQ (chain.getFirstNonFiniteChannel(), -1);

        chain.setReverbBeforeDelay (c.reverbFirst);
        chain.setDelayParameters (c.runawayDelay, EffectsChain::Digital, 1.0f, 1.0e20f, 0.5f);
        chain.setReverbParameters (c.hugeReverb, ReverbEngine::Room, 0.5f, 0.5f, 1.0f, false, false);
        chain.allocateLines (false, false);

        // Only channel 1 carries the input, so the channel record is told apart from the default.
        juce::AudioBuffer<float> block (2, 512);

        for (int round = 0; round < 8; ++round)
        {
            block.clear();
            block.setSample (1, 0, c.input);
            block.setSample (1, 1, c.input);

            if (c.hugeReverb && c.input > 1.0f)
                juce::FloatVectorOperations::fill (block.getWritePointer (1), c.input, 512);

            chain.process (block);
        }

        EXPECT_EQ (chain.getFirstNonFiniteStage(), c.stage) << c.name;
        EXPECT_EQ (chain.getFirstNonFiniteChannel(), 1) << c.name;
    }
}

// A broken value that got into a line would otherwise circle in the delay's feedback or the
// reverb's combs for good; the stage that let it out starts again empty instead.
TEST (EffectsChain, AStageThatTurnsNonFiniteIsEmptiedAndSoundsAgain)
{
    const struct { const char* name; bool delay; bool reverb; bool modulation; } cases[] {
        { "digital delay at feedback 1", true, false, false },
        { "frozen hall", false, true, false },
        { "chorus", false, false, true },
    };

    for (const auto& c : cases)
    {
        EffectsChain chain;
        prepare (chain);
        chain.setChorusParameters (c.modulation, ModulationEffect::Chorus, 1.0f, 0.5f, 0.5f);
        chain.setDelayParameters (c.delay, EffectsChain::Digital, 100.0f, 1.0f, 0.5f);
        chain.setReverbParameters (c.reverb, ReverbEngine::Hall, 0.5f, 0.5f, 0.5f, false, c.reverb);
        chain.allocateLines (false, false);

        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        block.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
        chain.process (block);
        EXPECT_GE (chain.getFirstNonFiniteStage(), 0) << c.name;

        // A click after the broken block: every later block is finite, and the click is heard.
        float loudest = 0.0f;
        bool finite = true;

        for (int round = 0; round < 16; ++round)
        {
            block.clear();

            if (round == 0)
                for (int ch = 0; ch < 2; ++ch)
                    block.setSample (ch, 0, 1.0f);

            chain.process (block);

            for (int ch = 0; ch < 2; ++ch)
            {
                finite = finite && ! fastEffectMath::holdsNonFinite (block.getReadPointer (ch), 512);
                loudest = std::max (loudest, block.getMagnitude (ch, 0, 512));
            }
        }

        EXPECT_TRUE (finite) << c.name;
        EXPECT_GT (loudest, 0.01f) << c.name;
    }
}

TEST (EffectsChain, EverythingOffPassesTheBlockUnchanged)
{
    EffectsChain chain;
    prepare (chain);
    chain.setChorusParameters (false, ModulationEffect::Flanger, 3.0f, 1.0f, 1.0f);
    chain.setDelayParameters (false, EffectsChain::Tape, 300.0f, 0.9f, 1.0f);
    chain.setReverbParameters (false, ReverbEngine::Cathedral, 1.0f, 0.2f, 1.0f, true, true);

    juce::Random random (7);
    juce::AudioBuffer<float> block (2, 512), original (2, 512);

    for (int round = 0; round < 4; ++round)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                original.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        block.makeCopyOf (original);
        chain.process (block);

        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), 512 * sizeof (float)), 0);
    }
}

TEST (EffectsChain, AMonoBlockUsesTheFirstStateOnly)
{
    // The same mono input must give the same output whether or not a second channel ran beside it.
    EffectsChain mono, stereo;

    for (auto* chain : { &mono, &stereo })
    {
        prepare (*chain);
        chain->setChorusParameters (true, ModulationEffect::Chorus, 2.0f, 0.7f, 0.5f);
        chain->setDelayParameters (true, EffectsChain::Tape, 50.0f, 0.5f, 0.5f);
    }

    std::vector<float> noise (3000);
    juce::Random random (3);
    for (auto& sample : noise)
        sample = random.nextFloat() - 0.5f;

    EXPECT_EQ (runThrough (mono, noise, 1), runThrough (stereo, noise, 2));
}

TEST (EffectsChain, SwappedChainsEachPlayOnAsTheOtherWould)
{
    // Two chains that differ in every effect's settings, in their tails, a frozen reverb, the order
    // of delay and reverb and the non-finite record exchange all of it: from then on each plays,
    // with no settings pushed again, exactly what the other would have played.
    struct Setup
    {
        bool reverbFirst; ModulationEffect::Type modulation; EffectsChain::DelayType delay; float timeMs;
        ReverbEngine::Type space; bool freeze; bool brokenInput; int seed;
    };

    const Setup setups[] {
        { false, ModulationEffect::Flanger, EffectsChain::Tape, 40.0f, ReverbEngine::Hall, false, false, 1 },
        { true, ModulationEffect::Chorus, EffectsChain::Digital, 130.0f, ReverbEngine::Room, true, true, 2 },
    };

    // Stereo blocks of 300 samples, noise or silence; the lines the effects ask for are served
    // before each block as the message thread would. Returns both channels one after the other.
    auto play = [] (EffectsChain& chain, int seed, int blocks, bool sound, bool broken = false)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> block (2, 300);
        std::vector<float> out;

        for (int b = 0; b < blocks; ++b)
        {
            chain.allocateLines (false, false);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (c, i, sound ? random.nextFloat() - 0.5f : 0.0f);

            if (broken && b == 0)
                block.setSample (1, 7, std::numeric_limits<float>::quiet_NaN());

            chain.process (block);

            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), block.getReadPointer (c), block.getReadPointer (c) + block.getNumSamples());
        }

        return out;
    };

    EffectsChain swapped[2], kept[2];

    for (int n = 0; n < 2; ++n)
    {
        const auto& s = setups[n];

        for (auto* chain : { &swapped[n], &kept[n] })
        {
            chain->prepare ({ 48000.0, 300, 2 });
            chain->setReverbBeforeDelay (s.reverbFirst);
            chain->setChorusParameters (true, s.modulation, 0.9f + (float) n, 0.6f, 0.5f);
            chain->setDelayParameters (true, s.delay, s.timeMs, 0.6f, 0.4f);
            chain->setReverbParameters (true, s.space, 0.4f + 0.3f * (float) n, 0.3f, 0.5f, n == 1, false);
            play (*chain, s.seed, 20, true, s.brokenInput);
            chain->setReverbParameters (true, s.space, 0.4f + 0.3f * (float) n, 0.3f, 0.5f, n == 1, s.freeze);
            play (*chain, s.seed + 10, 4, true);
        }
    }

    swapped[0].swapWith (swapped[1]);

    for (int n = 0; n < 2; ++n)
    {
        auto& chain = swapped[n];
        auto& other = kept[1 - n];
        EXPECT_EQ (play (chain, 5, 10, true), play (other, 5, 10, true)) << n;
        EXPECT_EQ (play (chain, 6, 400, false), play (other, 6, 400, false)) << n << ": the tails";
        EXPECT_EQ (chain.isResting(), other.isResting()) << n;
        EXPECT_EQ (chain.isReverbBeforeDelay(), other.isReverbBeforeDelay()) << n;
        EXPECT_EQ (chain.getFirstNonFiniteStage(), other.getFirstNonFiniteStage()) << n;
        EXPECT_EQ (chain.getReverb().getPublishedPeak(), other.getReverb().getPublishedPeak()) << n;
    }

    EXPECT_EQ (swapped[0].getFirstNonFiniteStage(), (int) EffectsChain::afterModulation);
    EXPECT_EQ (swapped[1].getFirstNonFiniteStage(), -1);
}

TEST (EffectsChain, AnUnpreparedChainLeavesTheBlockAlone)
{
    // The setters may run before prepare; processing must then neither touch nor crash.
    EffectsChain chain;
    chain.setChorusParameters (true, ModulationEffect::Flanger, 1.0f, 1.0f, 1.0f);
    chain.setDelayParameters (true, EffectsChain::Digital, 300.0f, 0.5f, 1.0f);
    chain.setReverbParameters (true, ReverbEngine::Hall, 0.5f, 0.5f, 1.0f, false, false);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 0, 1.0f);
    chain.process (block);

    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_EQ (block.getMagnitude (0, 1, 63), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, 64), 0.0f);
}

//==============================================================================
// Against the sample-by-sample versions the effects replaced (EffectsFormerVersions.h), on the
// same fixed input. Where only the order of the work changed the output is the same to the bit;
// where a cheap curve stands in for std::tanh or std::sin it stays within the stated tolerance.
namespace againstFormer
{
constexpr double rate = 48000.0;

struct Setting
{
    const char* name;
    bool modulationOn; ModulationEffect::Type modulationType; float depth;
    bool delayOn; EffectsChain::DelayType delayType; float feedback;
    bool reverbOn; ReverbEngine::Type reverbType; bool freezeAfterInput; bool reverbFirst;
    float tolerance;   // 0: bit-identical
};

/** Noise in bursts with silence between, the same for every run. */
float inputSample (int channel, int i)
{
    static const std::vector<float> noise = []
    {
        juce::Random random (42);
        std::vector<float> values (2 * 96000);
        for (auto& v : values)
            v = random.nextFloat() - 0.5f;
        return values;
    }();

    const bool burst = (i / 12000) % 3 != 2;
    return burst ? noise[(size_t) ((channel * 96000 + i) % (2 * 96000))] : 0.0f;
}

/** Runs the chain over `total` samples in blocks whose sizes vary (so stretch boundaries move),
    freezing the reverb half way when asked, and returns both channels one after the other. */
template <typename Chain, typename Configure>
std::vector<float> render (Chain& chain, Configure&& configure, int total, std::vector<float>* peaks = nullptr)
{
    const int sizes[] { 512, 300, 64, 1, 777 };
    std::vector<float> out ((size_t) total * 2);
    juce::AudioBuffer<float> block (2, 1024);
    int done = 0;

    for (int b = 0; done < total; ++b)
    {
        const int n = juce::jmin (sizes[b % 5], total - done);
        configure (chain, done >= total / 2);
        block.setSize (2, n, false, false, true);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, inputSample (c, done + i));

        chain.process (block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                out[(size_t) (c * total + done + i)] = block.getSample (c, i);

        if (peaks != nullptr)
            peaks->push_back (chain.getReverb().getPublishedPeak());

        done += n;
    }

    return out;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;

    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}
} // namespace againstFormer

TEST (EffectsChain, EveryEffectPlaysAsBeforeWithinItsTolerance)
{
    using namespace againstFormer;

    // Bit-identical: the digital delay, and a chorus without depth (its LFO then moves nothing).
    // The cheap tanh is within 1e-4 of the true one and the cheap sine within 3e-7; through the
    // feedback paths and the reverb's many lines that stays within the figures below, which are
    // far below what an off-by-one sample or a wrong coefficient leaves (about 0.1 on this input).
    const Setting settings[] {
        { "digital delay",               false, ModulationEffect::Chorus, 0.0f, true, EffectsChain::Digital, 0.6f, false, ReverbEngine::Room, false, false, 0.0f },
        { "digital delay shorter than a block", false, ModulationEffect::Chorus, 0.0f, true, EffectsChain::Digital, -0.6f, false, ReverbEngine::Room, false, false, 0.0f },
        { "still chorus, digital delay", true, ModulationEffect::Chorus, 0.0f, true, EffectsChain::Digital, 0.3f, false, ReverbEngine::Room, false, false, 0.0f },
        { "analog delay",                false, ModulationEffect::Chorus, 0.0f, true, EffectsChain::Analog, 0.8f, false, ReverbEngine::Room, false, false, 1.0e-4f },
        { "tape delay",                  false, ModulationEffect::Chorus, 0.0f, true, EffectsChain::Tape, 0.8f, false, ReverbEngine::Room, false, false, 1.0e-4f },
        { "chorus",                      true, ModulationEffect::Chorus, 0.7f, false, EffectsChain::Digital, 0.0f, false, ReverbEngine::Room, false, false, 3.0e-4f },
        { "vibrato",                     true, ModulationEffect::Vibrato, 1.0f, false, EffectsChain::Digital, 0.0f, false, ReverbEngine::Room, false, false, 3.0e-4f },
        { "flanger",                     true, ModulationEffect::Flanger, 0.8f, false, EffectsChain::Digital, 0.0f, false, ReverbEngine::Room, false, false, 1.0e-4f },
        { "tremolo",                     true, ModulationEffect::Tremolo, 0.9f, false, EffectsChain::Digital, 0.0f, false, ReverbEngine::Room, false, false, 1.0e-5f },
        { "room",                        false, ModulationEffect::Chorus, 0.0f, false, EffectsChain::Digital, 0.0f, true, ReverbEngine::Room, false, false, 1.0e-4f },
        { "hall, frozen half way",       false, ModulationEffect::Chorus, 0.0f, false, EffectsChain::Digital, 0.0f, true, ReverbEngine::Hall, true, false, 1.0e-4f },
        { "cathedral",                   false, ModulationEffect::Chorus, 0.0f, false, EffectsChain::Digital, 0.0f, true, ReverbEngine::Cathedral, false, false, 1.0e-3f },
        { "everything, reverb first",    true, ModulationEffect::Flanger, 0.5f, true, EffectsChain::Tape, 0.5f, true, ReverbEngine::Cathedral, true, true, 1.0e-3f },
    };

    for (const auto& s : settings)
    {
        auto configure = [&s] (auto& chain, bool secondHalf)
        {
            using Chain = std::decay_t<decltype (chain)>;
            constexpr bool former = std::is_same_v<Chain, orvo::test::former::EffectsChain>;
            using Modulation = std::conditional_t<former, orvo::test::former::ModulationEffect, ModulationEffect>;
            using Reverb = std::conditional_t<former, orvo::test::former::ReverbEngine, ReverbEngine>;

            if constexpr (former)
                chain.reverbBeforeDelay = s.reverbFirst;
            else
                chain.setReverbBeforeDelay (s.reverbFirst);
            chain.setChorusParameters (s.modulationOn, (typename Modulation::Type) s.modulationType, 1.3f, s.depth, 0.6f);
            // A negative feedback marks the short delay, whose reads overlap the block's writes.
            chain.setDelayParameters (s.delayOn, (typename Chain::DelayType) s.delayType, s.feedback < 0.0f ? 2.0f : 23.0f,
                                      s.feedback, 0.4f);
            chain.setReverbParameters (s.reverbOn, (typename Reverb::Type) s.reverbType, 0.7f, 0.3f, 0.5f, false,
                                       s.freezeAfterInput && secondHalf);

            if constexpr (! former)
                chain.allocateLines (false, false);
        };

        orvo::test::former::EffectsChain before;
        EffectsChain now;
        before.prepare ({ rate, 1024, 2 });
        now.prepare ({ rate, 1024, 2 });

        std::vector<float> peaksBefore, peaksNow;
        const auto expected = render (before, configure, 60000, &peaksBefore);
        const auto actual = render (now, configure, 60000, &peaksNow);

        if (s.tolerance == 0.0f)
            EXPECT_EQ (actual, expected) << s.name;
        else
            EXPECT_LT (largestDifference (actual, expected), s.tolerance) << s.name;

        // The lines of Room and Hall do the same arithmetic as before; only the curve after them changed.
        if (s.reverbOn && s.reverbType != ReverbEngine::Cathedral)
        {
            EXPECT_EQ (peaksNow, peaksBefore) << s.name;
        }

        std::cout << s.name << ": " << largestDifference (actual, expected) << "\n";
    }
}

//==============================================================================
namespace resting
{
constexpr double lowRate = 8000.0;

struct Case
{
    const char* name;
    bool flanger; bool delayOn; float delayFeedback; bool reverbOn; ReverbEngine::Type space;
};

template <typename Chain>
void configure (Chain& chain, const Case& c)
{
    constexpr bool former = std::is_same_v<Chain, orvo::test::former::EffectsChain>;
    using Modulation = std::conditional_t<former, orvo::test::former::ModulationEffect, ModulationEffect>;
    using Reverb = std::conditional_t<former, orvo::test::former::ReverbEngine, ReverbEngine>;

    chain.prepare ({ lowRate, 512, 2 });
    chain.setChorusParameters (c.flanger, Modulation::Flanger, 0.7f, 0.6f, 0.5f);
    chain.setDelayParameters (c.delayOn, Chain::Tape, 120.0f, c.delayFeedback, 0.4f);
    chain.setReverbParameters (c.reverbOn, (typename Reverb::Type) c.space, 0.7f, 0.3f, 0.5f, false, false);

    if constexpr (! former)
        chain.allocateLines (false, false);
}

/** One block of noise, or of silence. */
void fill (juce::AudioBuffer<float>& block, juce::Random& random, bool sound)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (ch, i, sound ? random.nextFloat() - 0.5f : 0.0f);
}
} // namespace resting

TEST (EffectsChain, ASilentChainRestsAfterItsTailAndWakesWithoutAClick)
{
    using namespace resting;

    // Played against the former chain, which never rests: the output while resting and after
    // waking must stay within the tolerance of the cheap curves, far below any click.
    const Case cases[] {
        { "flanger", true, false, 0.0f, false, ReverbEngine::Room },
        { "tape delay", false, true, 0.5f, false, ReverbEngine::Room },
        { "hall", false, false, 0.0f, true, ReverbEngine::Hall },
        { "everything", true, true, 0.3f, true, ReverbEngine::Cathedral },
    };

    for (const auto& c : cases)
    {
        orvo::test::former::EffectsChain before;
        EffectsChain now;
        configure (before, c);
        configure (now, c);

        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        juce::Random randomA (5), randomB (5);
        float largest = 0.0f;
        int restingBlocks = 0, blocksUntilRest = -1;

        // Sound, a minute of silence, and sound again.
        const int silentFrom = 20, soundAgainFrom = 20 + (int) (60.0 * lowRate / 512);

        for (int block = 0; block < soundAgainFrom + 20; ++block)
        {
            const bool sound = block < silentFrom || block >= soundAgainFrom;
            fill (a, randomA, sound);
            fill (b, randomB, sound);
            before.process (a);
            now.process (b);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

            if (now.isResting())
            {
                ++restingBlocks;
                if (blocksUntilRest < 0)
                    blocksUntilRest = block - silentFrom;
            }

            if (block == soundAgainFrom - 1)
            {
                EXPECT_TRUE (now.isResting()) << c.name;
            }

            if (block == silentFrom - 1 || block == soundAgainFrom)
            {
                EXPECT_FALSE (now.isResting()) << c.name;
            }
        }

        EXPECT_GT (restingBlocks, 0) << c.name;
        EXPECT_LT (largest, 1.0e-3f) << c.name;
        std::cout << c.name << ": rests after " << blocksUntilRest * 512 / lowRate << " s, largest difference " << largest << "\n";
    }
}

TEST (EffectsChain, AHeldFrozenTailKeepsItsChainAwakeButFrozenSilenceDoesNot)
{
    using namespace resting;
    const Case hall { "hall", false, false, 0.0f, true, ReverbEngine::Hall };

    for (bool soundBeforeFreezing : { true, false })
    {
        EffectsChain chain;
        configure (chain, hall);
        juce::AudioBuffer<float> block (2, 512);
        juce::Random random (9);

        for (int b = 0; b < 20; ++b)
        {
            fill (block, random, soundBeforeFreezing);
            chain.process (block);
        }

        chain.setReverbParameters (true, ReverbEngine::Hall, 0.7f, 0.3f, 0.5f, false, true);
        chain.allocateLines (false, false);   // the frozen lines, as the message thread serves them
        float lastPeak = 0.0f;

        for (int b = 0; b < (int) (60.0 * lowRate / 512); ++b)
        {
            fill (block, random, false);
            chain.process (block);
            lastPeak = block.getMagnitude (0, 512);
        }

        EXPECT_EQ (chain.isResting(), ! soundBeforeFreezing);

        // A held Hall tail still sounds after a minute (its damping slowly takes the highs).
        if (soundBeforeFreezing)
        {
            EXPECT_GT (lastPeak, 1.0e-3f);
        }
        else
        {
            EXPECT_EQ (lastPeak, 0.0f);
        }
    }
}

TEST (EffectsChain, AnEndlessTailReleasedAfterLongSilenceDecaysBeforeTheChainRests)
{
    using namespace resting;

    // Silence heard while a tail is held says nothing about how long the tail needs once it is
    // let go: the chain must let it die away, not cut it on the next silent block.
    struct Hold
    {
        const char* name;
        std::function<void (EffectsChain&)> hold, release;
    };

    const Hold holds[] {
        { "frozen hall",
          [] (EffectsChain& chain) { chain.setReverbParameters (true, ReverbEngine::Hall, 0.7f, 0.3f, 0.5f, false, true); },
          [] (EffectsChain& chain) { chain.setReverbParameters (true, ReverbEngine::Hall, 0.7f, 0.3f, 0.5f, false, false); } },
        { "digital echoes at feedback 1",
          [] (EffectsChain& chain) { chain.setDelayParameters (true, EffectsChain::Digital, 50.0f, 1.0f, 0.5f); },
          [] (EffectsChain& chain) { chain.setDelayParameters (true, EffectsChain::Digital, 50.0f, 0.5f, 0.5f); } },
    };

    constexpr int blockLength = 512;
    const auto blocksFor = [] (double seconds) { return (int) std::ceil (seconds * lowRate / blockLength); };

    for (const auto& h : holds)
    {
        EffectsChain chain;
        chain.prepare ({ lowRate, (juce::uint32) blockLength, 2 });
        chain.setReverbParameters (false, ReverbEngine::Hall, 0.7f, 0.3f, 0.5f, false, false);
        chain.setDelayParameters (false, EffectsChain::Digital, 50.0f, 0.5f, 0.5f);
        h.release (chain);
        chain.allocateLines (true, true);

        juce::AudioBuffer<float> block (2, blockLength);
        juce::Random random (11);

        for (int b = 0; b < blocksFor (1.0); ++b)
        {
            fill (block, random, true);
            chain.process (block);
        }

        h.hold (chain);
        chain.allocateLines (false, false);

        for (int b = 0; b < blocksFor (40.0); ++b)
        {
            fill (block, random, false);
            chain.process (block);
        }

        const float held = block.getMagnitude (0, blockLength);
        ASSERT_GT (held, 1.0e-3f) << h.name << ": the held tail sounds";
        h.release (chain);

        // Block by block from the last held one: the tail still sounds a quarter of a second
        // after the release, and no block falls to less than a quarter of the one before while
        // the tail is audible.
        std::vector<float> peaks { held };

        for (int b = 0; b < blocksFor (30.0); ++b)
        {
            fill (block, random, false);
            chain.process (block);
            peaks.push_back (block.getMagnitude (0, blockLength));
        }

        EXPECT_GT (peaks[(size_t) blocksFor (0.25)], 0.01f * held) << h.name;

        for (size_t b = 1; b < peaks.size() && peaks[b - 1] > 1.0e-4f; ++b)
            EXPECT_GT (peaks[b], 0.25f * peaks[b - 1]) << h.name << ", block " << b << " after the release";

        // Once it has died away the chain rests again.
        EXPECT_TRUE (chain.isResting()) << h.name;
    }
}

TEST (EffectsChain, AnEffectSwitchedOnWithoutItsLinesPassesTheBlockUntilTheyCome)
{
    // prepare allocates for what is on; what is switched on later waits for allocateLines.
    for (bool onBeforePrepare : { true, false })
    {
        EffectsChain chain;

        if (onBeforePrepare)
            chain.setDelayParameters (true, EffectsChain::Digital, 10.0f, 0.0f, 1.0f);

        prepare (chain);
        chain.setDelayParameters (true, EffectsChain::Digital, 10.0f, 0.0f, 1.0f);
        chain.setReverbParameters (false, ReverbEngine::Room, 0.5f, 0.5f, 0.5f, false, false);
        EXPECT_EQ (chain.isWaitingForLines(), ! onBeforePrepare);

        const auto waiting = orvo::test::runInBlocks (chain, impulse (200), 2);
        EXPECT_EQ (waiting[0], onBeforePrepare ? 0.0f : 1.0f);

        chain.allocateLines (false, false);
        EXPECT_FALSE (chain.isWaitingForLines());
        const auto served = orvo::test::runInBlocks (chain, impulse (200), 2);
        EXPECT_EQ (served[0], 0.0f);
        EXPECT_NEAR (served[80], 1.0f, 1.0e-4f);   // 10 ms at 8 kHz
    }
}

TEST (EffectsChain, LinesGivenForLoadedSettingsFitTheSpaceTheyPlay)
{
    // A template's settings reach the chain with its next block, but its lines are given when it
    // is loaded: they must be long enough for the reverb's space in those settings, whether the
    // chain had no reverb lines yet or kept shorter ones from a space played before, so that the
    // first block of the template plays without waiting for them.
    for (bool keptRoomLines : { false, true })
    {
        EffectsChain chain;

        if (keptRoomLines)
            chain.setReverbParameters (true, ReverbEngine::Room, 1.0f, 0.5f, 1.0f, false, false);

        prepare (chain);

        EffectSettings settings;
        settings.reverbEnabled = true;
        settings.reverbType = ReverbEngine::Cathedral;
        chain.allocateLinesFor (settings);

        chain.setReverbParameters (true, ReverbEngine::Cathedral, 1.0f, 0.5f, 1.0f, false, false);
        EXPECT_FALSE (chain.isWaitingForLines()) << keptRoomLines;

        const auto out = orvo::test::runInBlocks (chain, impulse (4000), 2);
        EXPECT_NE (out[0], 1.0f) << keptRoomLines;
    }
}

TEST (EffectsChain, ADelayLineThatOutgrowsItsFirstBlockKeepsWhatItHolds)
{
    // One line first sized for 100 ms, one for the longest time; then both play 100 ms, hear
    // noise, silence and noise again, and go to 400 ms, beyond the short line's first block. The
    // silence lies further back than the short line reached and the second noise within it, so
    // the two must play exactly alike: the grown line carries every sample it held, in order.
    const auto play = [] (float firstTimeMs)
    {
        EffectsChain chain;
        chain.setDelayParameters (true, EffectsChain::Digital, firstTimeMs, 0.0f, 1.0f);
        prepare (chain);
        chain.setDelayParameters (false, EffectsChain::Digital, 100.0f, 0.0f, 1.0f);
        chain.setDelayParameters (true, EffectsChain::Digital, 100.0f, 0.0f, 1.0f);

        juce::Random random (7);
        std::vector<float> signal (11500, 0.0f);

        for (size_t i = 0; i < signal.size(); ++i)
            if (i < 8000 || i >= 10000)
                signal[i] = random.nextFloat() - 0.5f;

        auto out = runThrough (chain, signal);
        chain.setDelayParameters (true, EffectsChain::Digital, 400.0f, 0.0f, 1.0f);
        EXPECT_EQ (chain.isWaitingForLines(), firstTimeMs < 400.0f);

        const auto later = runThrough (chain, std::vector<float> (6000, 0.0f));
        EXPECT_FALSE (chain.isWaitingForLines());
        out.insert (out.end(), later.begin(), later.end());
        return out;
    };

    const auto grown = play (100.0f);
    const auto longest = play (5000.0f);
    ASSERT_EQ (grown.size(), longest.size());
    EXPECT_TRUE (std::equal (grown.begin(), grown.end(), longest.begin()));
    EXPECT_GT (std::abs (grown[loudestAfter (grown, 11500 + 1700)]), 0.4f);   // the second noise, 400 ms on
}

TEST (EffectsChainThreads, LinesServedWhileTheAudioThreadPlaysAreTakenUpCleanly)
{
    // The message thread gives a reverb and a delay switched on while playing their lines (and
    // readies the reverb's scratch) as the audio thread runs block after block and now and then
    // freezes the reverb, which brings the frozen lines' part of the scratch into use; later the
    // delay's time outgrows its first line and the longest one is served, and the reverb changes,
    // frozen, from Room to Cathedral, which outgrows Room's lines. Under
    // ThreadSanitizer this shows the hand-over is ordered; here, that both effects come to life.
    EffectsChain chain;
    prepare (chain);
    std::atomic<bool> done { false };
    float lastDry = 0.0f, lastWet = 0.0f;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 64);
        juce::Random random (4);

        // Until the lines have come and a while after, with a bound in case they never do.
        for (int n = 0, afterServed = 0; afterServed < 3000 && n < 10000000; ++n)
        {
            chain.setDelayParameters (true, EffectsChain::Tape, n < 1000 ? 30.0f : 3000.0f, 0.3f, 0.5f);
            chain.setReverbParameters (true, n < 1500 ? ReverbEngine::Room : ReverbEngine::Cathedral, 0.5f, 0.5f, 0.5f,
                                       false, n % 400 >= 200);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 64; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            lastDry = block.getSample (0, 63);
            chain.process (block);
            lastWet = block.getSample (0, 63);

            if (! chain.isWaitingForLines())
                ++afterServed;
        }

        done = true;
    });

    // As the keeper's timer does, only without waiting between its rounds.
    while (! done)
    {
        if (chain.isWaitingForLines())
            chain.allocateLines (false, false);

        std::this_thread::yield();
    }

    audio.join();
    EXPECT_FALSE (chain.isWaitingForLines());
    EXPECT_GT (chain.getReverb().getPublishedPeak(), 0.0f);
    EXPECT_NE (lastWet, lastDry);
}

//==============================================================================
TEST (FastEffectMath, CurvesKeepTheirShapeAndTheArrayFormsGiveTheSameValues)
{
    // tanh: within 1e-4, odd, rising (bar float rounding at the flat ends) and never beyond 1,
    // also far out; sinOfCycle: within 3e-7 over the cycle. The array forms (four at a time)
    // must match the single ones exactly, or the effects would depend on block sizes.
    std::vector<float> xs, phases;

    for (float x = -12.0f; x <= 12.0f; x += 0.001f)
        xs.push_back (x);

    for (int i = 0; i < 100000; ++i)
        phases.push_back ((float) i / 100000.0f);

    float previous = -2.0f;

    for (float x : xs)
    {
        const float y = fastEffectMath::tanh (x);
        ASSERT_NEAR (y, std::tanh (x), 1.0e-4f) << x;
        ASSERT_LE (std::abs (y), 1.0f) << x;
        ASSERT_EQ (fastEffectMath::tanh (-x), -y) << x;
        ASSERT_GE (y, previous - 1.0e-6f) << x;
        previous = y;
    }

    for (float phase : phases)
        ASSERT_NEAR (fastEffectMath::sinOfCycle (phase), std::sin (juce::MathConstants<double>::twoPi * phase), 3.0e-7) << phase;

    auto tanhs = xs;
    auto sines = phases;
    fastEffectMath::tanhInPlace (tanhs.data(), (int) tanhs.size());
    fastEffectMath::sinOfCycleInPlace (sines.data(), (int) sines.size());

    for (size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ (tanhs[i], fastEffectMath::tanh (xs[i])) << xs[i];

    for (size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ (sines[i], fastEffectMath::sinOfCycle (phases[i])) << phases[i];

    // A NaN stays a NaN: the non-finite record must still see it after a curve.
    std::vector<float> nans (5, std::numeric_limits<float>::quiet_NaN());
    fastEffectMath::tanhInPlace (nans.data(), (int) nans.size());

    for (float value : nans)
        EXPECT_TRUE (std::isnan (value));
}
