/*
 * Constructs live and offline processors and checks what construction starts, what it takes from
 * the saved control settings, and what destruction has to wait for. The remote-control tests write
 * the settings first, since the port, the enabled switch and the mappings must already be in place
 * when the constructor runs, and they delete the file at the end so that the next test begins from
 * defaults. Other tests leave the settings alone and check nested suspension, bus layouts and undo
 * recording.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ExternalControlMap.h"
#include "base/AppFolders.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// With an empty mappingsXml the "mappings" key is left untouched, so a fresh file has none and the
// processor falls back to its default mappings. A failed ASSERT returns from this helper only; the
// calling test goes on.
void writeControlSettings (bool oscEnabled, int port, const juce::String& mappingsXml = {})
{
    auto settings = ExternalControlMap::openSettings();
    ASSERT_NE (settings, nullptr);
    settings->setValue ("oscEnabled", oscEnabled);
    settings->setValue ("oscPort", port);
    if (mappingsXml.isNotEmpty())
        settings->setValue ("mappings", mappingsXml);
    // The values must reach the disk before a processor is constructed, because it opens the
    // settings for itself.
    ASSERT_TRUE (settings->saveIfNeeded());
}

void removeControlSettings()
{
    if (auto settings = ExternalControlMap::openSettings())
        settings->getFile().deleteFile();
}

/** A job that keeps a pool busy until it is asked to stop, touching the processor's engines. */
struct BusyJob : juce::ThreadPoolJob
{
    explicit BusyJob (OrvoSamplerAudioProcessor& p) : juce::ThreadPoolJob ("busy"), processor (p) {}

    // Runs until the pool asks it to stop, so a destructor that did not signal its pools would
    // never get past this job.
    JobStatus runJob() override
    {
        started = true;
        while (! shouldExit())
        {
            // Reads members the destructor must keep alive until the job has finished.
            touched += processor.generativeEngine.getLiveTemplate().parts.size() + (size_t) processor.samplerEngine.synth.getNumVoices();
            juce::Thread::sleep (1);
        }
        return jobHasFinished;
    }

    OrvoSamplerAudioProcessor& processor;
    // Atomic because the pool thread sets it while the test thread polls it.
    std::atomic<bool> started { false };
    size_t touched = 0;
};
} // namespace

TEST (ProcessorLifetime, liveProcessorStartsItsThreadsAndStopsThemOnDestruction)
{
    writeControlSettings (true, 0);
    {
        // The inner scope ends the processor's life before the settings file is deleted.
        OrvoSamplerAudioProcessor processor (false);

        EXPECT_EQ (processor.remoteControl.getPort(), 1);    // 0 is limited to the first valid port
        EXPECT_TRUE (processor.recordingThread.isThreadRunning());
        EXPECT_TRUE (processor.liveTemplate.isTemplateDiffLogRunning());
        EXPECT_EQ (processor.getName(), "ORVO Sampler");
        EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
        EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
        EXPECT_TRUE (processor.generativeEngine.isTemplateLoaded() || processor.generativeEngine.getLiveTemplate().parts.empty());
    }
    removeControlSettings();
}

TEST (ProcessorLifetime, offlineProcessorStartsNoServerNoRecordingThreadAndNoTimer)
{
    const int port = 47000 + juce::Random::getSystemRandom().nextInt (1000);
    // An empty list is still a saved list: it must load as no mappings, whereas a missing one
    // gives the defaults.
    writeControlSettings (true, port, "<ExternalControlMappings/>");

    OrvoSamplerAudioProcessor processor (true);

    // The saved switch is kept as enabled even though an offline processor opens no server.
    EXPECT_TRUE (processor.remoteControl.isEnabled());
    EXPECT_FALSE (processor.remoteControl.getServer().isListening());
    EXPECT_FALSE (processor.recordingThread.isThreadRunning());
    EXPECT_FALSE (processor.liveTemplate.isTemplateDiffLogRunning());
    // The saved (empty) mapping list is loaded all the same.
    EXPECT_TRUE (processor.externalControlMap.getMappings().empty());
    removeControlSettings();
}

TEST (ProcessorLifetime, portsAreLimitedAndMappingsFallBackToDefaults)
{
    // Ports are limited to 1 to 65535, so 70000 becomes 65535 and 0 becomes 1, while 9000 passes
    // unchanged.
    struct Case { int savedPort; int expectedPort; };
    for (auto c : { Case { 70000, 65535 }, Case { 0, 1 }, Case { 9000, 9000 } })
    {
        writeControlSettings (false, c.savedPort);
        OrvoSamplerAudioProcessor processor (true);
        EXPECT_EQ (processor.remoteControl.getPort(), c.expectedPort);
        EXPECT_FALSE (processor.remoteControl.isEnabled());
        EXPECT_EQ (processor.externalControlMap.getMappings().size(), ExternalControlMap::defaultMappings().size());
    }
    removeControlSettings();

    // With the file gone the built-in values show: port 8000 and remote control switched off.
    OrvoSamplerAudioProcessor withoutSettings (true);
    EXPECT_EQ (withoutSettings.remoteControl.getPort(), 8000);
    EXPECT_FALSE (withoutSettings.remoteControl.isEnabled());
}

TEST (ProcessorLifetime, upperCaseOscKindLoadsAsMidiController)
{
    // The kind is compared with case, so "OSC" is not recognised and the entry becomes a
    // controller mapping instead of being dropped.
    writeControlSettings (false, 8000,
                          "<ExternalControlMappings><Mapping kind=\"OSC\" midiChannel=\"2\" ccNumber=\"7\" "
                          "oscAddress=\"/x\" paramID=\"masterGain\"/></ExternalControlMappings>");
    OrvoSamplerAudioProcessor processor (true);
    const auto& mappings = processor.externalControlMap.getMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].first.kind, ExternalControlSource::midiCC);
    EXPECT_EQ (mappings[0].second, "masterGain");
    removeControlSettings();
}

TEST (ProcessorLifetime, destructionWaitsForRunningPoolJobs)
{
    for (bool offline : { true, false })
    {
        auto processor = std::make_unique<OrvoSamplerAudioProcessor> (offline);
        auto* importJob = new BusyJob (*processor);
        auto* saveJob = new BusyJob (*processor);
        auto* loadJob = new BusyJob (*processor);
        processor->templateJobs.addImportJob (importJob);
        processor->templateJobs.addInstrumentSaveJob (saveJob);
        processor->samplerEngine.pool.addJob (loadJob, true);

        // All three jobs must be running before the reset, or destruction might only remove jobs
        // still waiting in a queue.
        runMessageLoopUntil ([&] { return importJob->started && saveJob->started && loadJob->started; }, 5000);
        processor.reset();   // must not crash or leave a job touching freed members
    }
}

TEST (ProcessorLifetime, processingSuspensionNests)
{
    ProcessorHarness harness;
    {
        ScopedProcessingSuspend outer (*harness);
        {
            ScopedProcessingSuspend inner (*harness);
            EXPECT_TRUE (harness->isSuspended());
        }
        // Ending the inner suspension must not resume processing while the outer one is still
        // alive.
        EXPECT_TRUE (harness->isSuspended());
    }
    EXPECT_FALSE (harness->isSuspended());
}

TEST (ProcessorLifetime, busesAcceptStereoAndMonoOnly)
{
    OrvoSamplerAudioProcessor processor (true);
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (processor.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (processor.isBusesLayoutSupported (layout));
    // A layout without any output bus is refused too.
    EXPECT_FALSE (processor.isBusesLayoutSupported ({}));
}

TEST (ProcessorLifetime, onlyTheLiveProcessorRecordsParameterGestures)
{
    for (bool offline : { false, true })
    {
        OrvoSamplerAudioProcessor processor (offline);
        auto* gain = processor.parameters.getParameter ("masterGain");
        ASSERT_NE (gain, nullptr);
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (0.25f);
        gain->endChangeGesture();
        // The gesture leaves something to undo only when the processor is live.
        EXPECT_EQ (processor.undoHistory.getUndoManager().canUndo(), ! offline) << "offline " << offline;
    }
}
