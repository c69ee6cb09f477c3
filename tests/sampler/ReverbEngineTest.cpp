#include "sampler/ReverbEngine.h"

#include "EffectsFormerVersions.h"
#include "EffectsTestSignals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double reverbRate = 48000.0;
constexpr int blockSize = 480;

struct Settings
{
    bool enabled = true;
    ReverbEngine::Type type = ReverbEngine::Hall;
    float size = 0.5f, damping = 0.0f, mix = 1.0f;
    bool sharp = false, freeze = false;
};

void apply (ReverbEngine& reverb, const Settings& s)
{
    reverb.setParameters (s.enabled, s.type, s.size, s.damping, s.mix, s.sharp, s.freeze);
    reverb.allocateLines (false);   // as the message thread does for a reverb switched on
}

// Runs `seconds` of input (noise, or silence) through the reverb and returns the output's RMS.
float run (ReverbEngine& reverb, double seconds, bool noise)
{
    static juce::Random random (11);
    juce::AudioBuffer<float> block (2, blockSize);
    const int blocks = (int) (seconds * reverbRate / blockSize);
    double sum = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (c, i, noise ? random.nextFloat() - 0.5f : 0.0f);

        reverb.process (block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                sum += (double) block.getSample (c, i) * block.getSample (c, i);
    }

    return blocks > 0 ? (float) std::sqrt (sum / (2.0 * blocks * blockSize)) : 0.0f;
}
} // namespace

TEST (ReverbEngine, DisabledPassesTheBlockBitIdenticalAndKeepsThePeak)
{
    ReverbEngine reverb;
    reverb.prepare (reverbRate);
    apply (reverb, {});
    run (reverb, 0.2, true);
    const float peak = reverb.getPublishedPeak();
    EXPECT_GT (peak, 0.0f);

    Settings off;
    off.enabled = false;
    off.type = ReverbEngine::Cathedral;
    off.freeze = true;
    apply (reverb, off);

    juce::Random random (5);
    juce::AudioBuffer<float> block (2, blockSize), original (2, blockSize);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            original.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    block.makeCopyOf (original);
    reverb.process (block);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), blockSize * sizeof (float)), 0);

    EXPECT_EQ (reverb.getPublishedPeak(), peak);
}

TEST (ReverbEngine, SpacesAndRoomSizeSetFeedbackAndGains)
{
    const struct { ReverbEngine::Type type; float size; float feedback; float inputGain; float makeupGain; } cases[] {
        { ReverbEngine::Room, 0.5f, 0.55f, 1.0f, 1.0f },
        { ReverbEngine::Hall, 1.0f, 0.9f, 0.3f, 1.4433757f },
        { ReverbEngine::Hall, 0.0f, 0.78f, 0.66f, 1.4433757f },
        { ReverbEngine::Cathedral, 0.0f, 0.54f, 1.0f, 1.0f },
        { (ReverbEngine::Type) 7, 1.0f, 0.61f, 1.0f, 1.0f },   // unknown spaces play as Room
    };

    for (const auto& c : cases)
    {
        ReverbEngine reverb;
        reverb.prepare (reverbRate);
        Settings s;
        s.type = c.type;
        s.size = c.size;
        apply (reverb, s);

        // The size glides over 150 ms from 0.5, the size every prepare starts from.
        run (reverb, 0.08, false);
        EXPECT_NEAR (reverb.getPublishedRoomSize(), 0.5f + (c.size - 0.5f) * 7.0f / 15.0f, 1.0e-3f);
        run (reverb, 0.08, false);

        EXPECT_NEAR (reverb.getPublishedRoomSize(), c.size, 1.0e-6f) << c.type;
        EXPECT_NEAR (reverb.getPublishedFeedback(), c.feedback, 1.0e-5f) << c.type << " size " << c.size;
        EXPECT_NEAR (reverb.getPublishedInputGain(), c.inputGain, 1.0e-5f) << c.type << " size " << c.size;
        EXPECT_NEAR (reverb.getPublishedMakeupGain(), c.makeupGain, 1.0e-5f) << c.type;
    }
}

TEST (ReverbEngine, AFrozenTailHoldsUntilReleasedAndAPrepareDropsIt)
{
    // Without freeze the Hall tail falls far within two seconds; frozen, it holds, also across a
    // change of space, which clears only the live lines.
    for (bool frozen : { false, true })
    {
        ReverbEngine reverb;
        reverb.prepare (reverbRate);
        Settings s;
        apply (reverb, s);
        run (reverb, 0.3, true);

        s.freeze = frozen;
        apply (reverb, s);
        const float early = run (reverb, 0.3, false);

        s.type = ReverbEngine::Room;
        apply (reverb, s);
        run (reverb, 1.5, false);
        const float late = run (reverb, 0.3, false);

        ASSERT_GT (early, 0.01f);

        if (! frozen)
        {
            EXPECT_LT (late, early * 0.01f);
            continue;
        }

        EXPECT_GT (late, early * 0.3f);

        // Released, the held tail decays again.
        s.freeze = false;
        apply (reverb, s);
        run (reverb, 2.0, false);
        EXPECT_LT (run (reverb, 0.3, false), late * 0.01f);

        // Frozen again, then prepared: nothing of the old tail sounds, and with freeze still held
        // there is no new freezing edge.
        run (reverb, 0.3, true);
        s.freeze = true;
        apply (reverb, s);
        reverb.prepare (reverbRate);
        apply (reverb, s);
        EXPECT_EQ (run (reverb, 0.3, false), 0.0f);
    }
}

TEST (ReverbEngine, AFirstFreezeWaitsForItsLinesAndThenPlaysAsAnyOther)
{
    // One reverb has its frozen lines from an earlier freeze (a prepare empties them, it keeps
    // them), the other freezes for the first time: asked for, the lines come before its next block
    // and the two play exactly alike. Not served, the first freeze waits and the reverb plays on
    // as one never frozen.
    const auto play = [] (bool frozenBefore, bool serve, bool freezes)
    {
        ReverbEngine reverb;
        reverb.prepare (reverbRate);
        Settings s;

        if (frozenBefore)
        {
            apply (reverb, s);
            run (reverb, 0.1, true);
            s.freeze = true;
            apply (reverb, s);
            s.freeze = false;
            apply (reverb, s);
            reverb.prepare (reverbRate);
        }

        apply (reverb, s);
        juce::Random random (5);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> out;

        for (int b = 0; b < 40; ++b)
        {
            s.freeze = freezes && b >= 20 && b < 30;
            reverb.setParameters (s.enabled, s.type, s.size, s.damping, s.mix, s.sharp, s.freeze);

            if (serve)
            {
                EXPECT_EQ (reverb.isWaitingForLines(), freezes && b == 20 && ! frozenBefore) << b;
                reverb.allocateLines (false);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, b < 22 ? random.nextFloat() - 0.5f : 0.0f);

            reverb.process (block);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return out;
    };

    const auto ahead = play (true, true, true);
    EXPECT_EQ (play (false, true, true), ahead);

    const auto unfrozen = play (false, true, false);
    EXPECT_NE (unfrozen, ahead);
    EXPECT_EQ (play (false, false, true), unfrozen);
}

TEST (ReverbEngine, AMonoBlockGetsTheLeftOutputOnly)
{
    ReverbEngine reverb;
    reverb.prepare (reverbRate);
    apply (reverb, {});

    juce::AudioBuffer<float> block (1, blockSize);
    block.clear();
    block.setSample (0, 0, 1.0f);

    for (int b = 0; b < 20; ++b)
    {
        reverb.process (block);
        ASSERT_TRUE (std::isfinite (block.getMagnitude (0, blockSize)));
        block.clear();
    }

    EXPECT_GT (reverb.getPublishedPeak(), 0.0f);
}

TEST (ReverbEngine, AChangeToALargerSpaceReadsNothingOfTheOldLines)
{
    // A change of space clears the live lines; the reverb clears only as far back as the new
    // space can read, so the largest space at full size must still hear none of the old samples.
    // The former reverb cleared everything: the lines must read exactly the same.
    orvo::test::former::ReverbEngine before;
    ReverbEngine now;
    before.prepare (reverbRate);
    now.prepare (reverbRate);

    juce::Random random (3);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);

    for (int block = 0; block < 200; ++block)
    {
        const auto space = block < 100 ? ReverbEngine::Room : ReverbEngine::Hall;
        before.setParameters (true, (orvo::test::former::ReverbEngine::Type) space, 1.0f, 0.2f, 1.0f, false, false);
        apply (now, { true, space, 1.0f, 0.2f, 1.0f, false, false });

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                a.setSample (c, i, block < 100 ? random.nextFloat() - 0.5f : 0.0f);

        b.makeCopyOf (a);
        before.process (a);
        now.process (b);
        ASSERT_EQ (now.getPublishedPeak(), before.getPublishedPeak()) << "block " << block;
    }
}

TEST (ReverbEngine, ClearedLinesPlayNothingOfWhatTheyHeld)
{
    // Two reverbs are fed different noise, then cleared the same way and fed the same input: from
    // the clear on they must play exactly alike, whatever their lines held. The clears cost no
    // block a sweep through the lines, so this holds only if every old sample a read reaches is
    // zeroed first: through a glide of the size right after the clear, the Cathedral's swinging
    // reads, blocks that split the reverb's stretches, and freezes in quick succession, which
    // hand the live lines the old frozen tail and the frozen lines a clear still under way.
    enum Clear { freeze, space, offAndOn, diffusion };

    const struct { const char* name; Clear clear; ReverbEngine::Type from, to; } cases[] {
        { "second freeze", freeze, ReverbEngine::Hall, ReverbEngine::Hall },
        { "cathedral freeze", freeze, ReverbEngine::Cathedral, ReverbEngine::Cathedral },
        { "room to cathedral", space, ReverbEngine::Room, ReverbEngine::Cathedral },
        { "off and on", offAndOn, ReverbEngine::Cathedral, ReverbEngine::Cathedral },
        { "diffusion", diffusion, ReverbEngine::Hall, ReverbEngine::Hall },
    };

    for (const auto& c : cases)
    {
        orvo::test::TwinEffects<ReverbEngine> twins;
        Settings s { true, c.from, 0.2f, 0.3f, 1.0f, false, false };
        auto set = [&] { twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); }); };
        auto play = [&] (int blocks, bool alike) { return twins.play (blocks, alike); };

        twins.set ([] (ReverbEngine& reverb) { reverb.prepare (reverbRate); });
        set();

        play (80, false);

        if (c.clear == freeze)
        {
            // Frozen, the two hold different tails while their live lines start empty and hear the
            // same; released, the tails fade but keep running. The next freeze takes the live lines
            // (alike) into the frozen ones and gives the live lines the buffers of the old tails.
            s.freeze = true;
            set();
            play (80, true);
            s.freeze = false;
            set();
            play (40, true);
            s.freeze = true;
        }
        else if (c.clear == space)
        {
            s.type = c.to;
        }
        else if (c.clear == offAndOn)
        {
            s.enabled = false;
            set();
            play (1, true);
            s.enabled = true;
        }
        else
        {
            s.sharp = true;
        }

        s.size = 1.0f;
        set();
        EXPECT_TRUE (play (3, true)) << c.name;

        // Released and frozen again while the live lines are still being cleared.
        s.freeze = ! s.freeze;
        set();
        EXPECT_TRUE (play (2, true)) << c.name;
        s.freeze = ! s.freeze;
        set();
        EXPECT_TRUE (play (100, true)) << c.name;
    }
}

TEST (ReverbEngine, LinesSizedForTheSpacePlayAsTheLongestLinesDo)
{
    // Each space's comb lines are only as long as it can read. One reverb of each pair gets the
    // lines of its space; the other first outgrows Room's lines with Cathedral and so plays on the
    // longest lines any space needs. Every space, at the smallest, middle and largest size, with and
    // without a freeze (which brings frozen lines of the same lengths), must sound exactly alike
    // on both: no read reaches the end of the shorter lines.
    for (auto type : { ReverbEngine::Room, ReverbEngine::Hall, ReverbEngine::Cathedral })
    {
        for (float size : { 0.0f, 0.5f, 1.0f })
        {
            for (bool freezes : { false, true })
            {
                orvo::test::TwinEffects<ReverbEngine> twins;
                Settings s { true, ReverbEngine::Room, size, 0.3f, 1.0f, false, false };
                twins.set ([] (ReverbEngine& reverb) { reverb.prepare (reverbRate); });

                apply (twins.b, s);
                s.type = ReverbEngine::Cathedral;
                apply (twins.b, s);
                EXPECT_FALSE (twins.b.isWaitingForLines());

                s.type = type;
                twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
                bool alike = twins.play (40, true);

                if (freezes)
                {
                    s.freeze = true;
                    twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
                    alike = twins.play (40, true) && alike;
                    s.freeze = false;
                    twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
                }

                alike = twins.play (40, true) && alike;
                EXPECT_TRUE (alike) << "space " << type << ", size " << size << (freezes ? ", frozen" : "");
            }
        }
    }
}

TEST (ReverbEngine, ASpaceThatOutgrowsItsLinesPlaysOnceTheyComeAsIfTheyHadBeenThere)
{
    // Two reverbs play Room at full size, then Cathedral: one was first given lines for
    // Cathedral, the other only Room's, which Cathedral outgrows. Until its longer lines come the
    // second passes its blocks untouched, as a reverb switched on before its first lines do; once
    // they are there both play exactly alike, also with a tail frozen during Room, which the
    // longer lines take over with all it holds.
    for (bool frozen : { false, true })
    {
        orvo::test::TwinEffects<ReverbEngine> twins;
        auto& grows = twins.a;
        Settings s { true, ReverbEngine::Cathedral, 1.0f, 0.3f, 1.0f, false, false };
        twins.set ([] (ReverbEngine& reverb) { reverb.prepare (reverbRate); });
        apply (twins.b, s);

        s.type = ReverbEngine::Room;
        twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
        EXPECT_TRUE (twins.play (60, true));

        if (frozen)
        {
            s.freeze = true;
            twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
            EXPECT_TRUE (twins.play (20, true));
        }

        s.type = ReverbEngine::Cathedral;
        twins.set ([&] (ReverbEngine& reverb) { reverb.setParameters (s.enabled, s.type, s.size, s.damping, s.mix, s.sharp, s.freeze); });
        EXPECT_TRUE (grows.isWaitingForLines());
        EXPECT_FALSE (twins.b.isWaitingForLines());

        juce::AudioBuffer<float> block (2, blockSize), original (2, blockSize);
        juce::Random random (9);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                original.setSample (c, i, random.nextFloat() - 0.5f);

        block.makeCopyOf (original);
        EXPECT_FALSE (grows.process (block));

        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (block.getReadPointer (c), original.getReadPointer (c), blockSize * sizeof (float)), 0);

        grows.allocateLines (false);
        EXPECT_FALSE (grows.isWaitingForLines());
        EXPECT_TRUE (twins.play (100, true)) << (frozen ? "frozen" : "not frozen");

        s.freeze = false;
        twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
        EXPECT_TRUE (twins.play (40, true)) << (frozen ? "frozen" : "not frozen");
    }
}

TEST (ReverbEngine, AFreezeWhileTheLinesWaitToGrowFreezesNothing)
{
    // Room plays without frozen lines; the space changes to Cathedral, which must wait for longer
    // lines, and freeze rises then; the space goes back to Room before the lines come. Like a
    // reverb without its lines, the freeze holds nothing: the reverb plays on exactly as one
    // that went through the same changes without freezing, on the lines it has.
    orvo::test::TwinEffects<ReverbEngine> twins;
    Settings s { true, ReverbEngine::Room, 1.0f, 0.3f, 1.0f, false, false };
    twins.set ([] (ReverbEngine& reverb) { reverb.prepare (reverbRate); });
    twins.set ([&] (ReverbEngine& reverb) { apply (reverb, s); });
    twins.play (40, true);

    for (auto type : { ReverbEngine::Cathedral, ReverbEngine::Room })
    {
        s.type = type;
        twins.a.setParameters (s.enabled, s.type, s.size, s.damping, s.mix, s.sharp, true);
        twins.b.setParameters (s.enabled, s.type, s.size, s.damping, s.mix, s.sharp, false);
    }

    EXPECT_FALSE (twins.a.holdsFrozenTail());
    EXPECT_TRUE (twins.play (60, true));
}
