#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
/** Plays one held note through a processor prepared for preparedBlock samples, in blocks of 512,
    while recording to file, and returns what the file holds. */
juce::AudioBuffer<float> recordNote (const juce::File& file, int preparedBlock, bool reverbOn, bool dry)
{
    ProcessorHarness h (true, 48000.0, preparedBlock);
    installParts (h, { GenerativePart::Generative });
    EXPECT_EQ (loadSineOnChannelOne (h, file.getParentDirectory()), juce::String());

    h->parameterMirror.writeParameter (ParamIDs::generativeReverbEnabled, reverbOn ? 1.0f : 0.0f);
    h->parameterMirror.writeParameter (ParamIDs::generativeReverbMix, 1.0f);
    h->setRecordDry (dry);

    if (! h->recordingThread.isThreadRunning())
        h->recordingThread.startThread();

    EXPECT_EQ (h->recorder.start (file, PerformanceRecorder::WAV, 48000.0, 2), juce::String());

    h.renderBlock (512, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));

    for (int block = 1; block < 20; ++block)
        h.renderBlock (512);

    EXPECT_EQ (h->recorder.stop(), juce::String());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> recorded;

    if (reader != nullptr)
    {
        recorded.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
    }

    return recorded;
}
} // namespace

// Blocks longer than the prepared size still record the dry parts: the same as the final mix of
// the same part without effects.
TEST (DryRecording, blocksLongerThanPreparedStillRecordTheDrySum)
{
    TemporaryFolder folder;
    const auto drySum = recordNote (folder.getFolder().getChildFile ("plain.wav"), 512, false, false);
    const auto recorded = recordNote (folder.getFolder().getChildFile ("dry.wav"), 256, true, true);

    ASSERT_EQ (drySum.getNumSamples(), 20 * 512);
    ASSERT_EQ (recorded.getNumSamples(), drySum.getNumSamples());
    ASSERT_EQ (recorded.getNumChannels(), 2);
    ASSERT_GT (drySum.getMagnitude (0, 0, drySum.getNumSamples()), 0.1f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < drySum.getNumSamples(); ++i)
            ASSERT_NEAR (recorded.getSample (c, i), drySum.getSample (c, i), 1.0e-6f) << "side " << c << " sample " << i;
}
