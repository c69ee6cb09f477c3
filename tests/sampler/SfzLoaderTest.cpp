/*
 * Feeds SFZ text to SfzLoader::loadFromSfz and checks the zones or the error sentence that comes
 * back. The fixture fills a temporary folder with sample files; the table tests write each case's
 * text beside them, load it and compare. One test also plays a loaded loop through a SynthRig to
 * measure the seam, and the last runs the loader over a folder of SFZ files kept with the test
 * data.
 */
#include "SynthRig.h"
#include "sampler/SfzLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvo::test;

namespace
{
/** The fields of a zone that SFZ sets, side by side for a table. */
struct Expected
{
    juce::String sample;   // relative to the SFZ file's folder
    // The defaults are what a zone holds when the text sets nothing, so a table row may stop after
    // its last unusual field. Rows are positional: reordering the fields here changes what the
    // rows mean.
    int root = 60, lo = 0, hi = 127, loVel = 0, hiVel = 127;
    double gainDb = 0.0, pan = 0.0;
    bool loop = false;
    int64_t loopStart = 0, loopEnd = 0;
};

const juce::String noRegions = "No <region> opcodes found in SFZ file.";

juce::String unusable (int count)
{
    return "No usable regions found in SFZ file (" + juce::String (count) + " region(s) referenced missing or unreadable sample files).";
}

struct SfzLoaderTest : ::testing::Test
{
    // The files hold just the four letters RIFF and no audio, so the zone tests pass only while
    // the loader accepts a sample without decoding it.
    SfzLoaderTest()
    {
        for (const auto* name : { "a.wav", "b.wav", "Grand Piano C4.wav", "Samples/Piano/C4.wav", "sub/x.wav" })
            writeText (folder.getChildFile (name), "RIFF");
    }

    TemporaryFolder folder;
    juce::String error;
};
} // namespace

TEST_F (SfzLoaderTest, TextsGiveTheirZones)
{
    const auto absolute = folder.getChildFile ("b.wav").getFullPathName();

    // In the first case the second region keeps lokey=10 from the global header and hikey=90 from
    // its group, while its own volume=2 replaces the inherited -3 and gain=9 adds nothing. The
    // second group starts afresh, so hikey returns to 127 and pan to 0, but the global values
    // stay. A new master header likewise drops the last master's hivel=100 and leaves the group's
    // lovel=64 in force.
    const struct { const char* what; juce::String text; std::vector<Expected> zones; } cases[] {
        { "inheritance",
          "<global> volume=-3 lokey=10 <group> hikey=90 pan=-50 <region> sample=a.wav <region> sample=b.wav pan=150 volume=2 gain=9\n"
          "<group> <region> sample=a.wav",
          { { "a.wav", 60, 10, 90, 0, 127, -3.0, -0.5 }, { "b.wav", 60, 10, 90, 0, 127, 2.0, 1.0 }, { "a.wav", 60, 10, 127, 0, 127, -3.0, 0.0 } } },
        { "group survives a master header",
          "<group> lovel=64 <master> hivel=100 <region> sample=a.wav <master> <region> sample=a.wav",
          { { "a.wav", 60, 0, 127, 64, 100 }, { "a.wav", 60, 0, 127, 64, 127 } } },
        { "spaces in paths and default_path with backslashes",
          "<region> sample=Grand  Piano C4.wav\n<control> default_path=Samples\\ <region> sample=Piano\\C4.wav\n"
          "<region> sample=" + absolute,
          { { "Grand Piano C4.wav" }, { "Samples/Piano/C4.wav" }, { "b.wav" } } },
        { "note names and keys",
          "<region> sample=a.wav key=c4 <region> sample=a.wav lokey=48 key=60 <region> sample=a.wav pitch_keycenter=c#4 lokey=Cs4 hikey=db4\n"
          "<region> sample=a.wav lokey=cb4 hikey=a-1 pitch_keycenter=H4 <region> sample=a.wav lokey=C hikey=C# pitch_keycenter=",
          { { "a.wav", 60, 60, 60 }, { "a.wav", 60, 48, 60 }, { "a.wav", 61, 61, 61 }, { "a.wav", 60, 59, 9 }, { "a.wav", 0, 60, 60 } } },
        { "loops, whose loopend names the last sample of the loop",
          "<region> sample=a.wav loop_mode=loop_continuous loopstart=5 loop_start=10 loopend=20\n"
          "<region> sample=a.wav loop_mode=LOOP_SUSTAIN <region> sample=a.wav loop_mode=one_shot <region> sample=a.wav loop_mode=no_loop",
          { { "a.wav", 60, 0, 127, 0, 127, 0, 0, true, 10, 21 }, { "a.wav", 60, 0, 127, 0, 127, 0, 0, true },
            { "a.wav" }, { "a.wav" } } },
        { "case of opcodes, comments and unknown headers",
          "// a comment\n<REGION> Sample=a.wav LOKEY=40 // hikey=41\n<curve> <region> sample=b.wav <effect> hikey=5 <region> sample=a.wav hikey=7",
          { { "a.wav", 60, 40 }, { "b.wav" }, { "a.wav", 60, 0, 7 } } },
        { "header glued to an opcode is part of the previous value",
          "<region> sample=a.wav lovel=3 <region>sample=b.wav",
          { { "a.wav", 60, 0, 127, 3 } } },
        { "missing samples are dropped while one loads",
          "<region> sample=missing.wav <region> hikey=3 <region> sample=a.wav",
          { { "a.wav" } } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.sfz");
        writeText (file, c.text);
        auto instrument = SfzLoader::loadFromSfz (file, error);

        ASSERT_NE (instrument, nullptr) << c.what << ": " << error;
        EXPECT_EQ (instrument->name, "case");
        // Must stop the test on a mismatch, because the loop below indexes the loaded zones by the
        // expected count.
        ASSERT_EQ (instrument->zones.size(), c.zones.size()) << c.what;

        for (size_t i = 0; i < c.zones.size(); ++i)
        {
            const auto& z = instrument->zones[i];
            const auto& e = c.zones[i];
            const auto where = juce::String (c.what) + ", zone " + juce::String ((int) i);

            EXPECT_EQ (z.sampleFile, folder.getChildFile (e.sample)) << where;
            // With c4 as 60, c#4 is 61 and cb4 is 59. H4 is no note name and gives 60.
            EXPECT_EQ (z.rootNote, e.root) << where;
            EXPECT_EQ (z.loNote, e.lo) << where;
            // A reversed range is kept as written: lokey=cb4 with hikey=a-1 stays 59 to 9.
            EXPECT_EQ (z.hiNote, e.hi) << where;
            EXPECT_EQ (z.loVelocity, e.loVel) << where;
            EXPECT_EQ (z.hiVelocity, e.hiVel) << where;
            EXPECT_DOUBLE_EQ (z.gainDb, e.gainDb) << where;
            // SFZ pan is divided by 100 and limited, so -50 gives -0.5 and 150 gives 1.0.
            EXPECT_DOUBLE_EQ (z.pan, e.pan) << where;
            EXPECT_EQ (z.loopEnabled, e.loop) << where;
            EXPECT_EQ (z.loopStart, e.loopStart) << where;
            // The zone's loop end is one past the last sample, so loopend=20 is expected as 21.
            EXPECT_EQ (z.loopEnd, e.loopEnd) << where;
            EXPECT_EQ (z.roundRobin, 0) << where;
            EXPECT_TRUE (z.name.isEmpty()) << where;
        }
    }
}

TEST_F (SfzLoaderTest, LoopEndIsTheLoopsLastSampleSoTheSeamStepsLikeTheRest)
{
    // A tone of period 100 samples looped over 50 whole periods, 4800..9799: played at its own
    // rate, the jump from the loop's last sample back to its first is one ordinary step.
    SynthRig rig (48000.0);
    writePcmWav (rig.folder.getChildFile ("tone.wav"), { sine16 (480.0, 48000.0, 12000) }, 16, 48000.0);
    const auto file = rig.folder.getChildFile ("tone.sfz");
    writeText (file, "<region> sample=tone.wav pitch_keycenter=60 loop_mode=loop_continuous loop_start=4800 loop_end=9799");

    auto instrument = SfzLoader::loadFromSfz (file, error);
    ASSERT_NE (instrument, nullptr) << error;
    ASSERT_EQ (instrument->zones.size(), 1u);
    EXPECT_EQ (instrument->zones[0].loopStart, 4800);
    EXPECT_EQ (instrument->zones[0].loopEnd, 9800);

    rig.add (instrument->zones[0]);
    rig.synth.noteOn (1, 60, 1.0f);
    // The loop is 5000 samples long, so 21000 samples take in the wraps near 9800, 14800 and
    // 19800.
    const auto out = rig.render (21000);
    const float* left = out.getReadPointer (0);

    // Before the first wrap the tone steps as recorded; every later step, the seams among them,
    // must stay within that.
    auto largestStep = [left] (int from, int to)
    {
        float largest = 0.0f;

        // Reads the sample before i, so from must be at least 1.
        for (int i = from; i < to; ++i)
            largest = juce::jmax (largest, std::abs (left[i] - left[i - 1]));

        return largest;
    };

    const float recordedStep = largestStep (2000, 9700);
    const float loopedStep = largestStep (9700, 21000);
    // Silence would satisfy the comparison below with 0 against 0, so the tone must be shown to
    // sound first.
    EXPECT_GT (recordedStep, 0.01f);
    // A loop one sample short would jump from 9798 to 4800, which has the phase of 9800, and so
    // take two steps in one.
    EXPECT_LE (loopedStep, recordedStep * 1.001f) << "looped " << loopedStep << " against " << recordedStep;
}

TEST_F (SfzLoaderTest, FailuresGiveTheirSentences)
{
    // Regions that lack a sample opcode count as unusable too, which is why the last case expects
    // 3 although it names one file. A header glued to the text before it is swallowed by that
    // value and starts no region.
    const struct { const char* what; juce::String text; juce::String message; } cases[] {
        { "no region", "<group> sample=a.wav lokey=3", noRegions },
        { "empty", "", noRegions },
        { "glued region only", "<control> default_path=x<region>sample=a.wav", noRegions },
        { "one missing sample", "<region> sample=missing.wav", unusable (1) },
        { "no sample opcode", "<region> lokey=3 <region> sample=nope.wav <region>", unusable (3) },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("fail.sfz");
        writeText (file, c.text);
        // A stale text shows whether the loader replaces the message rather than leaving or
        // extending it.
        error = "left over";

        EXPECT_EQ (SfzLoader::loadFromSfz (file, error), nullptr) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
    }

    // A folder and a default-constructed File get the same sentence as an absent file; "sub"
    // exists because the fixture put x.wav in it.
    for (const auto& missing : { folder.getChildFile ("absent.sfz"), folder.getChildFile ("sub"), juce::File() })
    {
        EXPECT_EQ (SfzLoader::loadFromSfz (missing, error), nullptr);
        EXPECT_EQ (error, "SFZ file not found: " + missing.getFullPathName());
    }
}

TEST_F (SfzLoaderTest, EveryCorpusFileLoadsOrFailsWithItsOwnSentence)
{
    const auto corpus = testdataFolder().getChildFile ("sfz-corpus");
    const auto files = corpus.findChildFiles (juce::File::findFiles, true, "*.sfz");
    // Without a minimum, a missing or empty corpus folder would pass with nothing checked.
    ASSERT_GT (files.size(), 20);

    int loaded = 0;

    for (const auto& file : files)
    {
        auto instrument = SfzLoader::loadFromSfz (file, error);

        if (instrument == nullptr)
        {
            EXPECT_TRUE (error == noRegions || error.startsWith ("No usable regions found in SFZ file ("))
                << file.getFullPathName() << ": " << error;
            continue;
        }

        ++loaded;
        // The same string is passed for every file, so a success must also clear the message of an
        // earlier failure.
        EXPECT_TRUE (error.isEmpty());
        EXPECT_FALSE (instrument->zones.empty());

        for (const auto& zone : instrument->zones)
            EXPECT_TRUE (zone.sampleFile.existsAsFile()) << zone.sampleFile.getFullPathName();
    }

    // Failing with a proper sentence is accepted above, so this catches a loader that rejects
    // nearly everything.
    EXPECT_GT (loaded, 10);
}
