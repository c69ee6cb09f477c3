// Knob moves arriving on another thread (a MIDI controller moves parameters inside the audio
// block) while the message thread starts and stops recordings. Built for ThreadSanitizer: a data
// race between the two threads fails the run there.
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvo::test;

TEST (AutomationRecordingThreads, knobMovesOnAnotherThreadMeetRecordingsStartingAndStopping)
{
    ProcessorHarness harness;
    auto& processor = *harness;

    {
        GenerativeTemplate t;
        for (int i = 0; i < 2; ++i)
        {
            GenerativePart part;
            part.midiChannel = i + 1;
            t.parts.push_back (part);
        }
        const ScopedProcessingSuspend suspend (processor);
        processor.generativeEngine.installTemplate (std::move (t));
    }

    std::atomic<bool> done { false };
    std::atomic<int> moves { 0 };

    std::thread controller ([&]
    {
        for (int i = 0; ! done.load() || i < 200; ++i)
        {
            processor.parameterMirror.writeParameter (ParamIDs::generativePartPan, (float) (i % 20) * 0.1f - 1.0f);
            ++moves;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        processor.automation.startAutomationRecording();
        std::this_thread::yield();
        processor.automation.stopAutomationRecording();
    }

    done = true;
    controller.join();

    EXPECT_GE (moves.load(), 200);
    EXPECT_FALSE (processor.automation.isRecording());
}
