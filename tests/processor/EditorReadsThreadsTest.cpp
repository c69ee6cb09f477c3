// Reads what the editor's timers show (transport, stop countdown, metronome beat, automation
// values, render position) while blocks render on another thread. Built for ThreadSanitizer: a
// value the audio thread writes without publishing it atomically fails the run there.
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace orvo::test;

TEST (EditorReadsThreadsTest, DisplayedValuesReadBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);

    GenerativeTemplate t;
    t.tempoBpm = 240.0;
    auto part = partOnChannel ("Part 1", 1);
    part.restProbability = 0.0;
    part.automation[AutomationVolume] = loopingVolumeLane();
    t.parts.push_back (part);
    installTemplate (*h, t);

    h->parameterMirror.selectGenerativePartAndLoad (0);
    h->parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
    h->transport.requestStart();

    // The audio thread renders at most a few blocks ahead of the reads, so that a busy machine
    // that leaves the reading thread waiting cannot let a whole phase pass unread.
    std::atomic<int> blocks { 0 };
    std::atomic<int> allowedBlocks { 4 };
    std::atomic<bool> stopRequested { false };
    std::thread audio ([&]
                       {
                           while (! stopRequested.load())
                           {
                               if (blocks.load() >= allowedBlocks.load())
                               {
                                   std::this_thread::yield();
                                   continue;
                               }
                               h.renderBlock (256);
                               ++blocks;
                           }
                       });

    bool sawCountdown = false, sawLaneValue = false;
    int64_t lastRenderPosition = 0;
    int64_t maxRenderPosition = 0;
    int reads = 0;

    // Everything the editor's timers read, once.
    const auto readAll = [&]
    {
        if (reads % 500 == 0)
            h->automation.startAutomationRecording();
        else if (reads % 500 == 250)
            h->automation.stopAutomationRecording();

        ++reads;
        allowedBlocks += 4;

        const double countdown = h->transport.getStopCountdownSeconds();
        EXPECT_TRUE (countdown == -1.0 || (countdown > 0.0 && countdown <= 3.0)) << countdown;
        sawCountdown = sawCountdown || countdown > 0.0;

        const auto beat = h->output.getPublishedBeat();
        EXPECT_GE (beat.samplesPerBeat, 1);
        EXPECT_GE (beat.beatsPerBar, 1);
        EXPECT_GE (beat.position, 0);

        const auto& lane = h->generativeEngine.getPartState (0).automation[AutomationVolume];
        if (lane.active.load())
        {
            const float value = lane.value.load();
            EXPECT_TRUE (value >= -100.0f && value <= 12.0f) << value;
            sawLaneValue = true;
        }

        lastRenderPosition = h->generativeEngine.getPublishedRenderPosition();
        maxRenderPosition = std::max (maxRenderPosition, lastRenderPosition);

        (void) h->transport.isPlaying();
        (void) h->transport.isFollowingHostTempo();
        (void) h->transport.getHostTempo();
        (void) h->transport.getHostNumerator();
        (void) h->transport.getHostDenominator();
        (void) h->transport.isTempoBlinkOn();
        (void) h->automation.isRecording();
        (void) h->automation.automationLaneState (AutomationVolume);
        (void) h->recorder.isRecording();
        (void) h->output.getPublishedFadeGain();
    };

    const auto readUntil = [&] (const std::function<bool()>& done)
    {
        while (! done())
        {
            readAll();
            std::this_thread::yield();
        }
    };

    // Phases counted in blocks, so the reads see each state however the threads are scheduled:
    // playing, then a stop whose three-second countdown outlasts the window read, then playing
    // again from the top.
    readUntil ([&] { return blocks.load() >= 50; });
    h->transport.requestStop();
    const int stoppedAt = blocks.load();
    readUntil ([&] { return sawCountdown || blocks.load() >= stoppedAt + 400; });
    h->transport.requestStart();
    const int startedAt = blocks.load();
    readUntil ([&] { return (sawLaneValue && blocks.load() >= startedAt + 100) || blocks.load() >= startedAt + 600; });

    stopRequested = true;
    audio.join();
    if (h->automation.isRecording())
        h->automation.stopAutomationRecording();

    EXPECT_TRUE (sawCountdown) << "a stop counted down while the editor read it";
    EXPECT_TRUE (sawLaneValue) << "the lane played a value";
    EXPECT_GT (maxRenderPosition, 0);

    // Between blocks the published copies equal the audio thread's own values.
    EXPECT_EQ (h->generativeEngine.getPublishedRenderPosition(), h->generativeEngine.getRenderPosition());
    const auto beat = h->output.getPublishedBeat();
    EXPECT_EQ (beat.position, h->output.getMetronome().position);
    EXPECT_EQ (beat.samplesPerBeat, h->output.getMetronome().samplesPerBeat);
    EXPECT_EQ (beat.beatsPerBar, h->output.getMetronome().beatsPerBar);
}
