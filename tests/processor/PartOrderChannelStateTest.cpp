#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, 0, numSamples));

    return result;
}
} // namespace

// A frozen reverb belongs to its part: moving the part carries the held tail to the part's new
// channel, and the channel it left takes the chain of the part that moved in.
TEST (PartOrderChannelState, frozenReverbTailMovesWithItsPart)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    ASSERT_EQ (loadSineOnChannelOne (h, folder.getFolder()), juce::String());

    h->parameterMirror.writeParameter (ParamIDs::generativeReverbEnabled, 1.0f);
    h->parameterMirror.writeParameter (ParamIDs::generativeReverbRoomSize, 0.8f);
    h->parameterMirror.writeParameter (ParamIDs::generativeReverbMix, 1.0f);

    h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));
    h.renderSeconds (0.3);
    h->parameterMirror.writeParameter (ParamIDs::generativeReverbFreeze, 1.0f);
    h.renderSeconds (0.1);
    h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOff (1, 69)));
    h.renderSeconds (0.8);     // the note and the live reverb have died away; the frozen tail holds

    const auto frozen = h.renderSeconds (0.05);
    const float held = peakOf (frozen, frozen.getNumSamples());
    ASSERT_GT (held, 0.01f);

    h->templateEdits.moveGenerativePart (1, 3);
    ASSERT_EQ (h->parameterMirror.getSelectedPartIndex(), 2);

    for (int block = 0; block < 5; ++block)
    {
        const auto& out = h.renderBlock (480);
        EXPECT_GT (peakOf (out, 480), 0.5f * held) << "block " << block << " after the move";
        EXPECT_GT (peakOf (h->samplerEngine.synth.getChannelState (3).channelBuffers, 480), 0.5f * held) << "block " << block;
        EXPECT_LT (peakOf (h->samplerEngine.synth.getChannelState (1).channelBuffers, 480), 0.01f * held) << "block " << block;
    }
}

// A removed part leaves nothing sounding on the channel it vacates: not its frozen reverb, not
// the echoes of its delay, nor an echo of the notes it was cut off in. The part that moves into
// its number does not take them over either.
TEST (PartOrderChannelState, removedPartLeavesItsChannelSilent)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::String, float>> settings;
        bool freezeThenRelease;
    };

    const std::vector<Case> cases {
        { "frozen reverb", { { ParamIDs::generativeReverbEnabled, 1.0f }, { ParamIDs::generativeReverbRoomSize, 0.8f },
                             { ParamIDs::generativeReverbMix, 1.0f } }, true },
        { "ringing delay, note still playing", { { ParamIDs::generativeDelayEnabled, 1.0f }, { ParamIDs::generativeDelayTime, 300.0f },
                                                 { ParamIDs::generativeDelayFeedback, 0.95f }, { ParamIDs::generativeDelayMix, 1.0f } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        ProcessorHarness h;
        installParts (h, { GenerativePart::Generative, GenerativePart::Generative });
        ASSERT_EQ (loadSineOnChannelOne (h, folder.getFolder()), juce::String());

        for (const auto& [id, value] : c.settings)
            h->parameterMirror.writeParameter (id, value);

        h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));
        h.renderSeconds (0.4);

        if (c.freezeThenRelease)
        {
            h->parameterMirror.writeParameter (ParamIDs::generativeReverbFreeze, 1.0f);
            h.renderSeconds (0.1);
            h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOff (1, 69)));
            h.renderSeconds (0.8);
        }

        const auto before = h.renderSeconds (0.05);
        ASSERT_GT (peakOf (before, before.getNumSamples()), 0.01f);

        ASSERT_TRUE (h->partListEdits.removePart (0));

        // The cut-off note's 5 ms fade goes out in the first block; nothing may follow it.
        h.renderBlock (480);
        h.renderBlock (480);

        // Two seconds on: the loudest the output and any channel get.
        float loudestOutput = 0.0f, loudestChannel = 0.0f;
        int loudChannel = 0;

        for (int block = 0; block < 200; ++block)
        {
            loudestOutput = juce::jmax (loudestOutput, peakOf (h.renderBlock (480), 480));

            for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
            {
                const float peak = peakOf (h->samplerEngine.synth.getChannelState (channel).channelBuffers, 480);

                if (peak > loudestChannel)
                {
                    loudestChannel = peak;
                    loudChannel = channel;
                }
            }
        }

        EXPECT_LT (loudestOutput, 1.0e-5f);
        EXPECT_LT (loudestChannel, 1.0e-5f) << "on channel " << loudChannel;
    }
}

// A move cuts the sounding notes short with a 5 ms fade. The fade belongs to the note's part and
// ends on its new channel; the part that moves into the old channel must not echo it.
TEST (PartOrderChannelState, noteCutByAMoveFadesOutOnItsOwnPart)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative });
    ASSERT_EQ (loadSineOnChannelOne (h, folder.getFolder()), juce::String());

    // The second part plays nothing, through a delay that would echo anything for seconds.
    h->parameterMirror.selectGenerativePartAndLoad (1);
    h->parameterMirror.writeParameter (ParamIDs::generativeDelayEnabled, 1.0f);
    h->parameterMirror.writeParameter (ParamIDs::generativeDelayFeedback, 0.95f);
    h->parameterMirror.writeParameter (ParamIDs::generativeDelayMix, 1.0f);

    h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));
    h.renderSeconds (0.4);

    h->templateEdits.moveGenerativePart (1, 2);
    ASSERT_EQ (rootsOnChannel (h, 2), std::vector<int> { 69 });

    h.renderBlock (480);
    h.renderBlock (480);
    float loudest = 0.0f;

    for (int block = 0; block < 200; ++block)
        loudest = juce::jmax (loudest, peakOf (h.renderBlock (480), 480));

    EXPECT_LT (loudest, 1.0e-5f);
}
