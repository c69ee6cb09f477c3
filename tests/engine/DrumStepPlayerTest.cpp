/*
 * Checks when drum steps fall, how loud and long their notes are, and which lanes stay silent.
 * Some tests render a whole engine and compare the onsets in the MIDI stream; others call
 * DrumStepPlayer::step on a bare performance and read pendingNoteOns and the random seed. Each
 * step call handles the part's current drumStep and moves it on, so consecutive calls walk along
 * the grid.
 */
#include "engine/DrumStepPlayer.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// 1/16 at 120 BPM and 48 kHz: 6000-sample steps, 96000-sample measures.
constexpr int64_t stepLength = 6000;

GenerativePart drumPart()
{
    auto part = makePart (10);
    part.kind = GenerativePart::Drum;
    return part;
}

// Steps that are not listed keep the lane's default velocity and make no hit. The step is used as
// an array index without a check, so it must lie inside velocities.
DrumLane laneWithSteps (int key, std::initializer_list<int> steps, int velocity = 100)
{
    DrumLane lane;
    lane.key = key;

    for (auto s : steps)
        lane.velocities[(size_t) s] = (std::uint8_t) velocity;

    return lane;
}

std::vector<int64_t> onsetsOf (const std::vector<RenderedEvent>& events, int note)
{
    std::vector<int64_t> onsets;

    for (const auto& e : events)
        if (e.noteOn && e.note == note)
            onsets.push_back (e.sample);

    return onsets;
}
} // namespace

TEST (DrumStepPlayer, StepsFromTheNextMeasureStartWithSwing)
{
    // At full swing the delay is half the swing unit: 1 * 6000 / 2 is 3000 samples, and 2 * 6000 /
    // 2 is 6000. With unit 2 the steps are delayed in pairs, so step 3 moves together with step 2.
    const struct { const char* label; float swing; int unit; std::vector<int64_t> lateness; } cases[] {
        { "straight", 0.0f, 1, { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "unit 1: odd steps half a step late", 1.0f, 1, { 0, 3000, 0, 3000, 0, 3000, 0, 3000 } },
        { "unit 2: steps 2, 3, 6, 7 a whole step late", 1.0f, 2, { 0, 0, 6000, 6000, 0, 0, 6000, 6000 } },
    };

    for (const auto& c : cases)
    {
        auto part = drumPart();
        part.drumSwing = c.swing;
        part.drumSwingUnit = c.unit;
        part.drumLanes.push_back (laneWithSteps (36, { 0, 1, 2, 3, 4, 5, 6, 7 }));

        GenerativeEngine engine;
        install (engine, makeTemplate ({ part }));
        engine.getPartState (0).nextDecisionSample = 1000; // the first hit waits for measure 2

        const auto onsets = onsetsOf (render (engine, 96000 * 2, 512), 36);
        ASSERT_EQ (onsets.size(), 8u) << c.label;

        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ (onsets[i], 96000 + (int64_t) i * stepLength + c.lateness[i]) << c.label << " step " << i;
    }
}

TEST (DrumStepPlayer, RatchetsVelocitiesAndLengths)
{
    auto part = drumPart();
    part.pitchRangeLow = 0;
    // Step velocities 1 to 127 are mapped onto this range, so 127 would give 99 and the lanes' 100
    // gives 91.
    part.velocityMin = 60;
    part.velocityMax = 99;
    auto ratchet = laneWithSteps (38, { 0 });
    ratchet.ratchets[0] = 3;
    auto quiet = laneWithSteps (40, { 0 });
    quiet.velocityLevel = 64;
    auto loud = laneWithSteps (41, { 0 });
    loud.volume = 4.0f;
    part.drumLanes = { ratchet, quiet, loud };

    GenerativePerformance performance;
    install (performance, makeTemplate ({ part }));
    DrumStepPlayer::step (performance, 0);

    std::vector<int64_t> ratchetStarts;

    for (const auto& on : performance.pendingNoteOns)
    {
        EXPECT_EQ (on.offSample - on.onSample, 96000) << "every drum note lasts two seconds";

        if (on.note == 38)
        {
            ratchetStarts.push_back (on.onSample);
            EXPECT_EQ (on.velocity, 91); // 60 + 99 * 39 / 126, rounded
        }
    }

    // Three ratchets divide the 6000-sample step into starts 2000 samples apart.
    EXPECT_EQ (ratchetStarts, (std::vector<int64_t> { 0, 2000, 4000 }));
    // Notes are queued lane by lane, so the three ratchets take indices 0 to 2, the quiet lane
    // index 3 and the loud lane index 4.
    EXPECT_EQ (performance.pendingNoteOns[3].note, 40);
    EXPECT_EQ (performance.pendingNoteOns[3].velocity, 75); // level 64: 100 becomes 50, then 60 + 49 * 39 / 126
    // The lane volume can lift a note above velocityMax, here 99, but not above the MIDI limit of
    // 127.
    EXPECT_EQ (performance.pendingNoteOns[4].velocity, 127);
    EXPECT_EQ (performance.partStates[0].nextDecisionSample, stepLength);
    EXPECT_EQ (performance.partStates[0].drumStep, 1);
}

TEST (DrumStepPlayer, EuclideanLanesSpreadTheirPulses)
{
    // Rotation moves the pulses later: 0, 3, 6 becomes 1, 4, 7. More pulses than steps simply fill
    // every step, and no pulses give no hits.
    const struct { int steps, pulses, rotation; std::vector<int> hits; } cases[] {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 3, 1, { 1, 4, 7 } },
        { 4, 9, 0, { 0, 1, 2, 3 } },
        { 8, 0, 0, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<int> hits;

        for (int i = 0; i < c.steps; ++i)
            if (DrumStepPlayer::euclideanHit (i, c.steps, c.pulses, c.rotation))
                hits.push_back (i);

        EXPECT_EQ (hits, c.hits) << c.steps << "/" << c.pulses << " rotated " << c.rotation;
    }

    auto part = drumPart();
    DrumLane lane;
    lane.key = 42;
    lane.euclidean = true;
    lane.euclideanSteps = 8;
    lane.euclideanPulses = 3;
    lane.euclideanRotation = 1;
    lane.euclideanVelocity = 127;
    part.drumLanes.push_back (lane);

    GenerativeEngine engine;
    install (engine, makeTemplate ({ part }));
    // The 8-step pattern runs twice in the 16-step measure, hitting steps 1, 4, 7, 9, 12 and 15.
    // Multiplied by 6000 these are the expected samples.
    EXPECT_EQ (onsetsOf (render (engine, 96000, 512), 42), (std::vector<int64_t> { 6000, 24000, 42000, 54000, 72000, 90000 }));
}

TEST (DrumStepPlayer, SilentLanesMakeNoDrawsAndChancesDrawOnce)
{
    auto part = drumPart();
    auto muted = laneWithSteps (36, { 0 });
    muted.muted = true;
    auto silent = laneWithSteps (37, { 0 });
    silent.volume = 0.0f;
    auto unsoloed = laneWithSteps (38, { 0 });
    // This lane is silent merely because another lane is soloed. The soloed lane has no hit on
    // step 0, so the first step call queues nothing at all.
    auto soloed = laneWithSteps (39, { 1 });
    soloed.solo = true;
    part.drumLanes = { muted, silent, unsoloed, soloed };

    GenerativePerformance performance;
    install (performance, makeTemplate ({ part }), 11);
    DrumStepPlayer::step (performance, 0);
    EXPECT_TRUE (performance.pendingNoteOns.empty());
    // An unchanged seed proves that silent lanes drew nothing. Otherwise muting a lane would
    // change the random choices that follow it.
    EXPECT_EQ (performance.random.getSeed(), juce::Random (11).getSeed());

    // The soloed lane's step 1 has a 50% chance: one draw, which decides it.
    performance.liveTemplate.parts[0].drumLanes[3].probabilities[1] = 50;
    juce::Random reference (11);
    DrumStepPlayer::step (performance, 0);
    // The reference repeats the same comparison with the same draw, so the test knows whether the
    // note must be there without relying on a particular outcome for this seed.
    const auto plays = reference.nextDouble() * 100.0 < 50.0;
    EXPECT_EQ (performance.random.getSeed(), reference.getSeed());
    EXPECT_EQ (performance.pendingNoteOns.size(), plays ? 1u : 0u);
}
