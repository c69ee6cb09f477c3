// Automation recording with the audio block running between the knob moves, as in the
// application: the length and thinning of a clock-timed recording, and which part's moves count.
#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvo::test;

namespace automationrecordingblockstest
{
/** The recording's clock, in milliseconds: time passes between the moves only as the test says,
    however long the blocks take to render. */
struct RecordingClock
{
    explicit RecordingClock (OrvoSamplerAudioProcessor& processor)
    {
        processor.automation.setClock ([this] { return nowMs; });
    }

    void advanceTo (double milliseconds) { nowMs = milliseconds; }

    double nowMs = 0.0;
};

const AutomationLane& laneOf (ProcessorHarness& h, int part, AutomationTarget target)
{
    return partAt (h, part).automation[(size_t) target];
}
} // namespace automationrecordingblockstest

using namespace automationrecordingblockstest;

TEST (AutomationRecordingBlocks, fourSecondsOfVolumeWithTheTransportStoppedLoopTwoMeasuresInAtMost64Points)
{
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative });
    ASSERT_EQ (h->generativeEngine.getLiveTemplate().tempoBpm, 120.0);
    ASSERT_FALSE (h->transport.isPlaying());

    h->parameterMirror.writeParameter (ParamIDs::generativePartGain, -20.0f);
    h.renderBlock (512);
    RecordingClock clock { *h };
    h->automation.startAutomationRecording();

    // 200 moves over four seconds of the clock, one block each: a sweep with jitter enough that
    // the first thinning keeps far more than 64 points.
    juce::Random random (11);
    float last = 0.0f;
    for (int i = 1; i <= 200; ++i)
    {
        clock.advanceTo (20.0 * i);
        last = -30.0f + 25.0f * std::sin ((float) i * 0.05f) + 8.0f * random.nextFloat();
        h->parameterMirror.writeParameter (ParamIDs::generativePartGain, last);
        h.renderBlock (512);
    }
    h->automation.stopAutomationRecording();

    const auto& range = automationTargetRanges[AutomationVolume];
    const auto& lane = laneOf (h, 0, AutomationVolume);
    EXPECT_EQ (lane.mode, AutomationLane::Loop);
    EXPECT_FLOAT_EQ (lane.length, 2.0f);
    ASSERT_GE (lane.points.size(), 3u);
    EXPECT_LE (lane.points.size(), 64u);
    EXPECT_EQ (lane.points.front().position, 0.0f);
    EXPECT_NEAR (lane.points.front().value, range.normalise (-20.0f), 1.0e-4f);
    EXPECT_FLOAT_EQ (lane.points.back().position, 2.0f);
    EXPECT_NEAR (lane.points.back().value, range.normalise (last), 1.0e-3f);

    for (auto target : { AutomationCutoff, AutomationResonance, AutomationPan })
        EXPECT_EQ (laneOf (h, 0, target).mode, AutomationLane::Off) << "knobs that did not move keep their lanes";
}

TEST (AutomationRecordingBlocks, onlyMovesOfTheRecordedPartAreLogged)
{
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative });
    const auto& range = automationTargetRanges[AutomationVolume];

    RecordingClock clock { *h };
    h->automation.startAutomationRecording();

    // Part 1 is recorded; the knobs show part 2 for a while in the middle.
    const struct
    {
        int selected;
        float gain;
    } moves[] = { { 0, -10.0f }, { 1, -40.0f }, { 1, -50.0f }, { 0, -20.0f } };

    int step = 0;
    for (const auto& move : moves)
    {
        if (move.selected != h->parameterMirror.getSelectedPartIndex())
            h->parameterMirror.selectGenerativePartAndLoad (move.selected);
        clock.advanceTo (250.0 * ++step);
        h->parameterMirror.writeParameter (ParamIDs::generativePartGain, move.gain);
        h.renderBlock (512);
    }
    clock.advanceTo (1000.0);
    h->automation.stopAutomationRecording();

    const auto& samples = h->automation.getRecordedSamples (AutomationVolume);
    ASSERT_EQ (samples.size(), 2u);
    EXPECT_FLOAT_EQ (samples[0].value, -10.0f);
    EXPECT_FLOAT_EQ (samples[1].value, -20.0f);

    const auto& lane = laneOf (h, 0, AutomationVolume);
    EXPECT_EQ (lane.mode, AutomationLane::Loop);
    for (const auto& point : lane.points)
        EXPECT_GT (point.value, range.normalise (-40.0f) + 1.0e-3f) << "a level of the other part's knob at " << point.position;
    EXPECT_EQ (laneOf (h, 1, AutomationVolume).mode, AutomationLane::Off) << "the other part gets no lane";
}
