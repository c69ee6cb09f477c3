#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

// The envelope is pushed into the sounding voices every block. A released note must keep the
// release it started with: with sustain 0 the release slope recomputed from the sustain level
// would be nothing, and the note would stop dead in the block after its note-off.
TEST (ReleasedNote, keepsItsReleaseWhileTheEnvelopeIsPushedEveryBlock)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative });
    ASSERT_EQ (loadSineOnChannelOne (h, folder.getFolder()), juce::String());

    h->parameterMirror.writeParameter (ParamIDs::attack, 0.001f);
    h->parameterMirror.writeParameter (ParamIDs::decay, 5.0f);
    h->parameterMirror.writeParameter (ParamIDs::sustain, 0.0f);
    h->parameterMirror.writeParameter (ParamIDs::release, 1.0f);

    h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));

    for (int block = 0; block < 10; ++block)
        h.renderBlock (480);

    const float beforeRelease = h.renderBlock (480).getMagnitude (0, 0, 480);
    ASSERT_GT (beforeRelease, 0.1f);

    // 1 s from about 0.98 down to 0: each 10 ms block loses about 1 % of the level it let go at.
    float previous = beforeRelease;

    for (int block = 1; block <= 12; ++block)
    {
        const auto midi = block == 1 ? atBlockStart (juce::MidiMessage::noteOff (1, 69)) : juce::MidiBuffer();
        const float level = h.renderBlock (480, midi).getMagnitude (0, 0, 480);
        ASSERT_GT (level, 0.95f * previous) << "block " << block << " after the note-off";
        previous = level;
    }

    EXPECT_NEAR (previous, beforeRelease * 0.88f, beforeRelease * 0.03f) << "120 ms into a 1 s release";
}
