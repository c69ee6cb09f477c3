// Runs the message thread's work on the live template against audio blocks rendering on another
// thread. Built for ThreadSanitizer: a data race between the two threads fails the run there.
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "control/OscCommands.h"
#include "engine/MidiImportParser.h"
#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace orvo::test;

namespace
{
osc::Message oscMessage (const juce::String& address, char type, double number)
{
    osc::Message message;
    message.address = address;
    osc::Arg arg;
    arg.type = type;
    arg.number = number;
    message.args.push_back (arg);
    return message;
}

/** Renders blocks the way the device callback does until stopped, at least `minimumBlocks`. */
class RenderThread
{
public:
    RenderThread (ProcessorHarness& h, int minimumBlocks)
        : thread ([this, &h, minimumBlocks]
                  {
                      while (blocks.load() < minimumBlocks || ! stopRequested.load())
                      {
                          // Notes start and end on every part's channel all the time, so voices
                          // change hands while the message thread looks at them.
                          juce::MidiBuffer midi;
                          const int n = blocks.load();
                          for (int channel = 1; channel <= 3; ++channel)
                          {
                              midi.addEvent (juce::MidiMessage::noteOn (channel, 60 + n % 12, (juce::uint8) 100), 0);
                              midi.addEvent (juce::MidiMessage::noteOff (channel, 60 + (n + 6) % 12), 128);
                          }

                          const auto& block = h.renderBlock (256, midi);
                          peak = juce::jmax (peak.load(), block.getMagnitude (0, block.getNumSamples()));
                          ++blocks;
                      }
                  })
    {
    }

    ~RenderThread() { stop(); }

    void stop()
    {
        stopRequested = true;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<float> peak { 0.0f };

private:
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

/** Three parts with a looped sine each on channels 1 to 3 and a playing volume lane, part 1 selected,
    the transport running. */
void setUpPlayingParts (ProcessorHarness& h)
{
    GenerativeTemplate t;
    t.tempoBpm = 240.0;

    for (int i = 0; i < 3; ++i)
    {
        auto part = partOnChannel ("Part " + juce::String (i + 1), i + 1);
        part.restProbability = 0.0;
        part.pitchRangeLow = 60;
        part.pitchRangeHigh = 72;
        part.release = 0.05f;
        part.automation[AutomationVolume] = loopingVolumeLane();
        t.parts.push_back (part);
    }

    installTemplate (*h, t);

    const TemporaryFolder folder;
    const auto instrument = writeSineInstrument (folder.getFolder());
    for (int channel = 1; channel <= 3; ++channel)
    {
        juce::String error;
        ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (channel, instrument, error)) << error;
    }

    h->parameterMirror.selectGenerativePartAndLoad (0);
    h->transport.requestStart();
}
} // namespace

TEST (LiveTemplateThreadsTest, KnobMovesSnapshotsCapturesAndDeclicksBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);
    setUpPlayingParts (h);
    h->automation.startAutomationRecording();

    RenderThread audio (h, 200);

    for (int i = 0; i < 200; ++i)
    {
        const float x = (float) (i % 10) / 10.0f;

        // Knob moves: the recorded knobs read whether their lane plays and where the transport is.
        h->parameterMirror.writeParameter (ParamIDs::generativePartGain, -12.0f * x);
        h->parameterMirror.writeParameter (ParamIDs::generativePartPan, x - 0.5f);
        h->parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, 500.0f + 5000.0f * x);
        h->parameterMirror.writeParameter (ParamIDs::generativeRest, 0.1f * x);

        const auto snapshot = h->liveTemplate.buildLiveTemplateSnapshot();
        const auto live = h->namedStates.captureLiveState ("Live");
        EXPECT_EQ (snapshot.parts.size(), 3u);
        EXPECT_EQ (live.parts.size(), 3u);

        if (i % 50 == 0)
        {
            juce::String error;
            EXPECT_TRUE (h->namedStates.captureTemplateState ("Verse", error)) << error;
        }

        // Stopping a channel fades the voices that sound on it.
        h->samplerEngine.declickStopVoicesForChannel (1 + i % 3);

        std::this_thread::yield();
    }

    audio.stop();
    h->automation.stopAutomationRecording();
    EXPECT_GE (audio.blocks.load(), 200);
    EXPECT_GT (audio.peak.load(), 0.0f) << "the parts sounded";
}

TEST (LiveTemplateThreadsTest, OscPartAndMasterSettersBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);
    setUpPlayingParts (h);

    RenderThread audio (h, 200);

    for (int i = 0; i < 200; ++i)
    {
        const double x = (double) (i % 10) / 10.0;

        // Part 1 is selected and goes through its parameters; parts 2 and 3 and the master effects
        // are written into the live template.
        OscCommands::apply (*h, oscMessage ("/orvo/part/*/volume", 'f', -20.0 * x));
        OscCommands::apply (*h, oscMessage ("/orvo/part/[23]/filter/cutoff", 'f', 400.0 + 8000.0 * x));
        OscCommands::apply (*h, oscMessage ("/orvo/part/2/envelope/sustain", 'f', x));
        OscCommands::apply (*h, oscMessage ("/orvo/part/3/pitch/high", 'i', 70 + i % 10));
        OscCommands::apply (*h, oscMessage ("/orvo/part/2/clock", 'i', i % 5));
        OscCommands::apply (*h, oscMessage ("/orvo/part/3/mute", i % 2 == 0 ? 'T' : 'F', 0.0));
        OscCommands::apply (*h, oscMessage ("/orvo/master/reverb/mix", 'f', x));
        OscCommands::apply (*h, oscMessage ("/orvo/master/delay/time", 'f', 100.0 + 400.0 * x));
        EXPECT_TRUE (h->remoteControl.getLastProblem().isEmpty()) << h->remoteControl.getLastProblem();

        std::this_thread::yield();
    }

    audio.stop();
    EXPECT_GE (audio.blocks.load(), 200);
    EXPECT_GT (audio.peak.load(), 0.0f) << "the parts sounded";

    const auto t = h->templateEdits.copyLiveTemplate();
    EXPECT_NEAR (t.parts[1].sustain, 0.9f, 1.0e-3f);
    EXPECT_NEAR (t.masterEffectSettings.reverbMix, 0.9f, 1.0e-3f);
}

TEST (LiveTemplateThreadsTest, SaveAsRepointsMidiPartsBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);
    setUpPlayingParts (h);

    // A dense theme, so that the replay decides on the MIDI part every few blocks.
    const TemporaryFolder folder;
    const auto theme = folder.getFolder().getChildFile ("theme.mid");
    {
        juce::MidiMessageSequence track;
        for (int i = 0; i < 64; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 100), i * 30.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i % 12), i * 30.0 + 20.0);
        }
        track.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        juce::FileOutputStream out (theme);
        midi.writeTo (out);
    }

    {
        const ScopedProcessingSuspend suspend (*h);
        auto& part = h->generativeEngine.getLiveTemplate().parts[2];
        part.kind = GenerativePart::MidiImport;
        part.importedMidi = theme;
        h->generativeEngine.getMidiImports()[2] = MidiImportParser::parseFile (theme, GenerativePart::QuantizeOff, false, false);
        ASSERT_FALSE (h->generativeEngine.getMidiImports()[2].notes.empty());
    }

    RenderThread audio (h, 100);
    const auto target = folder.getFolder().getChildFile ("Song").getChildFile ("Song.otp");

    // The save points the live MIDI part at its copy in the template's folder while the blocks
    // read the part's kind to replay it.
    for (int i = 0; i < 40; ++i)
    {
        juce::String error;
        EXPECT_TRUE (h->liveTemplate.saveGenerativeTemplateAs (target, error)) << error;

        for (const int blocks = audio.blocks.load(); audio.blocks.load() < blocks + 8;)
            std::this_thread::yield();
    }

    audio.stop();
    const auto t = h->templateEdits.copyLiveTemplate();
    EXPECT_EQ (t.parts[2].importedMidi, target.getSiblingFile ("MIDI").getChildFile ("theme.mid"));
    EXPECT_EQ (t.name, "Song");
}

TEST (LiveTemplateThreadsTest, ClearingAndRestoringTheSelectedPartsLaneBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);
    setUpPlayingParts (h);
    RenderThread audio (h, 50);

    // Every block writes the selected part's chance knobs back into its lanes, which the clear
    // reads to keep the lane's points and chance. The pauses let blocks run in between without
    // ordering them against this thread, as a device callback would.
    for (int i = 0; i < 30; ++i)
    {
        h->automation.clearAutomationLane (AutomationVolume);

        std::this_thread::sleep_for (std::chrono::milliseconds (3));

        auto lane = h->templateEdits.copyLiveTemplate().parts[0].automation[AutomationVolume];
        lane.mode = AutomationLane::Loop;
        h->automation.setAutomationLane (0, AutomationVolume, lane);

        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    h->automation.clearAutomationLane (AutomationVolume);
    audio.stop();

    const auto lane = h->templateEdits.copyLiveTemplate().parts[0].automation[AutomationVolume];
    EXPECT_EQ (lane.mode, AutomationLane::Off);
    EXPECT_EQ (lane.points.size(), 2u) << "the points stay for switching the lane on again";
}

TEST (LiveTemplateThreadsTest, MidiImportsLandBesideRenderingBlocks)
{
    ProcessorHarness h (true, 48000.0, 256);
    setUpPlayingParts (h);

    const TemporaryFolder folder;
    const auto theme = writeMidiTheme (folder.getFolder().getChildFile ("theme.mid"), 8);
    RenderThread audio (h, 50);

    // The result measures the file's empty measures in the meter that every block writes.
    for (int i = 0; i < 10; ++i)
    {
        int calls = 0;
        bool ok = false;
        h->templateJobs.loadImportedMidiAsync (theme, [&] (bool success, const juce::String&, const juce::String&, int, bool)
        {
            ++calls;
            ok = success;
        });

        EXPECT_TRUE (runMessageLoopUntil ([&] { return calls > 0; }, 5000));
        EXPECT_TRUE (ok);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    audio.stop();
    EXPECT_EQ (h->generativeEngine.getMidiImports()[0].notes.size(), 8u);
    EXPECT_EQ (h->templateEdits.copyLiveTemplate().parts[0].kind, GenerativePart::MidiImport);
}
