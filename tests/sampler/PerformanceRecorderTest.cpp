/*
 * Records a known signal through PerformanceRecorder and checks the files it leaves on disk: their
 * format, length, fades, error sentences and names. start() opens a recording, pushBlock() queues
 * audio for a background writer thread, and stop() or destruction drains the queue, applies the
 * fades and puts the file in place. testSignal() and fadeGain() can recompute any expected sample
 * from its position, so the tests compare the file with the formula and need no stored reference.
 * An empty string from start() or stop() means success; otherwise it is a sentence for the user.
 */
#include "sampler/PerformanceRecorder.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using orvo::test::fileNamesIn;

constexpr double recordingRate = 48000.0;

// Works from the absolute sample position, so consecutive blocks join without a jump and a test
// can ask for the expected value of any sample. Channel 1 starts at -0.4, not at zero, which makes
// a missing fade-in visible.
float testSignal (int channel, juce::int64 i)
{
    // 375 Hz: a whole number of samples per cycle; the channels differ so a swap would show.
    const double phase = juce::MathConstants<double>::twoPi * 375.0 * (double) i / recordingRate;
    return (float) (channel == 0 ? 0.5 * std::sin (phase) : -0.4 * std::cos (phase));
}

// The gain the fade leaves on sample i of a recording of `length` samples.
double fadeGain (juce::int64 i, juce::int64 length)
{
    // The fade is 0.05 * 48000 = 2400 samples long, or half the recording if that is shorter. The
    // integer division gives 0 for a single sample, which then keeps its level and avoids dividing
    // by zero.
    const juce::int64 n = std::min<juce::int64> ((juce::int64) (0.05 * recordingRate), length / 2);

    if (n <= 0)
        return 1.0;

    // Counts down to 0 on the last sample, so both ends reach exact silence. With 960 samples n is
    // 480: sample 479 gets 479/480 from the rise and sample 480 gets 479/480 from the fall.
    const juce::int64 fromEnd = length - 1 - i;
    return (i < n ? (double) i / (double) n : 1.0) * (fromEnd < n ? (double) fromEnd / (double) n : 1.0);
}

// Pushes `length` samples of the test signal in blocks of 512, as the audio thread would.
void pushSignal (PerformanceRecorder& recorder, juce::int64 length, int numChannels = 2)
{
    // One buffer serves all the blocks.
    juce::AudioBuffer<float> block (numChannels, 512);

    for (juce::int64 start = 0; start < length; start += 512)
    {
        const int count = (int) std::min<juce::int64> (512, length - start);
        // The last block may be shorter: 4800 samples make nine blocks of 512 and one of 192. The
        // final argument keeps the memory already allocated when the buffer shrinks.
        block.setSize (numChannels, count, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < count; ++i)
                block.setSample (c, i, testSignal (c, start + i));

        // Blocks arrive as fast as the loop runs, not in real time. A test that must lose nothing
        // therefore has to stay within what the recorder's queue can hold.
        recorder.pushBlock (block);
    }
}

// Returns null when no registered format can open the file, for example when it does not exist.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// Needs a file that readerFor() can open. The samples come back as floats whatever the bit depth
// of the file.
juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    auto reader = readerFor (file);
    juce::AudioBuffer<float> data ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&data, 0, data.getNumSamples(), 0, true, true);
    return data;
}

// Runs a Debian tool on a file with an argument vector and returns what it printed.
juce::String runTool (juce::StringArray arguments)
{
    // Arguments go over as a list, not through a shell, so spaces in a path need no quoting.
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Marks the test as failed but lets it go on. The empty result then makes each later
        // field() lookup report its key as missing.
        ADD_FAILURE() << "Couldn't run " << arguments[0] << ": install it with ./orvo test";
        return {};
    }

    // The output is read before waiting for the exit, because a tool that fills the pipe would
    // otherwise block and never finish.
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    EXPECT_EQ (process.getExitCode(), 0u) << arguments.joinIntoString (" ") << "\n" << output;
    return output;
}

// The value after the colon on the line of `output` that starts with `key`.
juce::String field (const juce::String& output, const juce::String& key)
{
    // Indentation before the key is ignored and the first matching line wins. The value starts
    // after the first colon, so padding between key and colon does no harm.
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.trimStart().startsWith (key))
            return line.fromFirstOccurrenceOf (":", false, false).trim();

    // Names the missing key, so a failed comparison shows what was looked for.
    return "(no " + key + ")";
}

// Gives each test a running writer thread and a temporary folder. Recorders are local to the test
// bodies, so they have finished their files before TearDown() stops the thread, and the folder
// goes only after that.
class PerformanceRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { writerThread.startThread(); }
    // No time limit: a writer still busy when a loaded machine lets it run late is waited for,
    // never killed.
    void TearDown() override { writerThread.stopThread (-1); }

    juce::TimeSliceThread writerThread { "ORVO Recording" };
    orvo::test::TemporaryFolder folder;
};
} // namespace

TEST_F (PerformanceRecorderTest, WritesEachFormatWithItsRateChannelsDepthAndFades)
{
    // Half a second: it fits the writer's FIFO whole, so no block can be dropped however slow
    // the disk thread is scheduled.
    constexpr juce::int64 length = 24000;

    // The loop index serves both as the format and as the index of its file extension, so the two
    // must stay in the same order.
    for (int f = 0; f < PerformanceRecorder::numFormats; ++f)
    {
        const auto format = (PerformanceRecorder::Format) f;
        const bool lossy = format == PerformanceRecorder::OggVorbis;
        const auto file = folder.getChildFile ("take." + juce::String (PerformanceRecorder::formatExtensions[f]));
        SCOPED_TRACE (file.getFileName().toStdString());

        {
            // The inner scope destroys the recorder before the file is examined, so nothing read
            // below can still be changed by it.
            PerformanceRecorder recorder (writerThread);
            ASSERT_EQ (recorder.start (file, format, recordingRate, 2), juce::String());
            EXPECT_TRUE (recorder.isRecording());
            pushSignal (recorder, length);
            EXPECT_EQ (recorder.stop(), juce::String());
            EXPECT_FALSE (recorder.isRecording());
        }

        // No other name may remain in the folder: the hidden file written during recording must be
        // gone once stop() returns.
        EXPECT_EQ (fileNamesIn (folder.getFolder()), juce::StringArray (file.getFileName()));

        auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, recordingRate);
        EXPECT_EQ (reader->numChannels, 2u);
        // The length must match to the sample for the lossy format too, with no padding from the
        // encoder left over.
        EXPECT_EQ (reader->lengthInSamples, length);

        if (! lossy)
        {
            EXPECT_EQ (reader->bitsPerSample, 24u);
        }

        const auto data = readWhole (file);

        if (! lossy)
        {
            // A 24-bit step is about 1.2e-7, so the tolerance of 2e-6 leaves room for rounding in
            // the recording and again in the fade, but not for a wrong gain.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < data.getNumSamples(); ++i)
                    ASSERT_NEAR (data.getSample (c, i), testSignal (c, i) * fadeGain (i, length), 2.0e-6)
                        << "channel " << c << " sample " << i;
        }
        else
        {
            // Compare the envelope, window by window: it rises over 50 ms and falls over the last 50 ms.
            for (int start = 0; start < (int) length; start += 240)
            {
                // A window of 240 samples holds almost two cycles of 128, so its peak comes close
                // to the full level. The gain changes within the window, so the louder of its two
                // edges gives the expected peak.
                const float peak = data.getMagnitude (0, start, 240);
                const double expected = 0.5 * std::max (fadeGain (start, length), fadeGain (start + 239, length));
                ASSERT_NEAR (peak, expected, 0.06) << "window at " << start;
            }

            EXPECT_LT (std::abs (data.getSample (0, 0)), 0.02f);
            EXPECT_LT (std::abs (data.getSample (0, (int) length - 1)), 0.02f);
        }

        // Debian's own tools read the same.
        if (! lossy)
        {
            const auto info = runTool ({ "sox", "--i", file.getFullPathName() });
            EXPECT_EQ (field (info, "Channels"), "2");
            EXPECT_EQ (field (info, "Sample Rate"), "48000");
            EXPECT_EQ (field (info, "Precision"), "24-bit");
        }

        if (format == PerformanceRecorder::FLAC)
        {
            // With these options the tool prints bare values, one to a line, so the whole output
            // can be compared.
            EXPECT_EQ (runTool ({ "metaflac", "--show-sample-rate", "--show-channels", "--show-bps", file.getFullPathName() }),
                       "48000\n2\n24\n");
        }

        if (lossy)
        {
            // The bitrate is read as the number at the start of its field, and the unit after it
            // is dropped. The wide tolerance allows for a nominal figure that is not exactly 320.
            const auto info = runTool ({ "ogginfo", file.getFullPathName() });
            EXPECT_EQ (field (info, "Channels"), "2");
            EXPECT_EQ (field (info, "Rate"), "48000");

            // The second-best quality option, "320 kbps", survives the fade's rewrite.
            EXPECT_NEAR (field (info, "Nominal bitrate").getDoubleValue(), 320.0, 40.0) << info;
        }

        // The next format expects to find only its own file in the folder.
        file.deleteFile();
    }
}

TEST_F (PerformanceRecorderTest, FadesOverFiftyMillisecondsOrHalfTheRecording)
{
    // 960 samples fade in and out over 480 each, so no sample keeps its level; one sample is left alone.
    for (juce::int64 length : { (juce::int64) 1, (juce::int64) 960, (juce::int64) 4801 })
    {
        // All three lengths use the same name, so the later rounds also check that a finished
        // recording replaces an older file. With 4801 samples the fades are 2400 long and only the
        // middle one, sample 2400, keeps its full level.
        const auto file = folder.getChildFile ("short.wav");

        {
            PerformanceRecorder recorder (writerThread);
            ASSERT_EQ (recorder.start (file, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
            pushSignal (recorder, length);
        }   // destruction stops and fades

        const auto data = readWhole (file);
        ASSERT_EQ (data.getNumSamples(), (int) length);

        for (int i = 0; i < (int) length; ++i)
            ASSERT_NEAR (data.getSample (0, i), testSignal (0, i) * fadeGain (i, length), 2.0e-6) << length << " at " << i;
    }
}

TEST_F (PerformanceRecorderTest, StartingAgainFinishesTheRunningRecordingFirst)
{
    PerformanceRecorder recorder (writerThread);
    const auto first = folder.getChildFile ("first.flac");
    const auto second = folder.getChildFile ("second.aiff");

    ASSERT_EQ (recorder.start (first, PerformanceRecorder::FLAC, recordingRate, 2), juce::String());
    pushSignal (recorder, 4800);
    // start() on a running recorder has to do all the work of stop() for the first file before it
    // opens the second.
    ASSERT_EQ (recorder.start (second, PerformanceRecorder::AIFF, recordingRate, 1), juce::String());

    // The first is in place and faded while the second still records.
    EXPECT_EQ (fileNamesIn (folder.getFolder()).size(), 2);   // first.flac and the hidden second
    const auto firstData = readWhole (first);
    EXPECT_EQ (firstData.getNumSamples(), 4800);
    EXPECT_EQ (firstData.getSample (0, 0), 0.0f);
    // Unfaded, this sample would be about 0.4, so an exact zero shows that the fade-out was
    // applied.
    EXPECT_EQ (firstData.getSample (1, 4799), 0.0f);

    // The blocks have two channels but the second recording was opened with one, and the file must
    // keep the one it was opened with.
    pushSignal (recorder, 4800);
    recorder.stop();
    EXPECT_EQ (fileNamesIn (folder.getFolder()), juce::StringArray ({ "first.flac", "second.aiff" }));
    EXPECT_EQ (readerFor (second)->numChannels, 1u);
}

TEST_F (PerformanceRecorderTest, RefusesToStartWithASentenceAndLeavesTheFileAlone)
{
    const auto existing = folder.getChildFile ("existing.wav");
    const auto missingFolder = folder.getChildFile ("no such folder/take.wav");

    // The cases also fix the wording: a rate is shown with at most one decimal, so 22050.125
    // becomes 22050.1 and 48000 has none. A format value that stands for no format is refused like
    // an unsupported channel count, and a missing folder is reported, not created.
    const struct { juce::File file; PerformanceRecorder::Format format; double rate; int channels; juce::String expected; } cases[] {
        { existing, PerformanceRecorder::WAV, 0.0, 2, "Couldn't start recording to " + existing.getFullPathName()
                                                          + ": no audio device is running (the sample rate is 0 Hz)." },
        { existing, PerformanceRecorder::FLAC, -44100.0, 2, "Couldn't start recording to " + existing.getFullPathName()
                                                               + ": no audio device is running (the sample rate is -44100 Hz)." },
        { missingFolder, PerformanceRecorder::WAV, recordingRate, 2, "Couldn't create " + missingFolder.getFullPathName() },
        { existing, PerformanceRecorder::WAV, recordingRate, 100, "This format couldn't write 100 channels at 48000Hz." },
        { existing, PerformanceRecorder::FLAC, recordingRate, 9, "This format couldn't write 9 channels at 48000Hz." },
        { existing, PerformanceRecorder::WAV, 22050.125, 100, "This format couldn't write 100 channels at 22050.1Hz." },
        { existing, PerformanceRecorder::OggVorbis, recordingRate, 0, "This format couldn't write 0 channels at 48000Hz." },
        { existing, (PerformanceRecorder::Format) 4, recordingRate, 2, "This format couldn't write 2 channels at 48000Hz." },
    };

    for (const auto& c : cases)
    {
        // Written anew for every case, so damage done by one refusal cannot hide in the next.
        orvo::test::writeText (existing, "an earlier take");
        PerformanceRecorder recorder (writerThread);

        EXPECT_EQ (recorder.start (c.file, c.format, c.rate, c.channels), c.expected);
        EXPECT_FALSE (recorder.isRecording());
        // After a refused start, pushing audio must do nothing and stop() must have nothing to
        // report.
        recorder.pushBlock (juce::AudioBuffer<float> (2, 512));
        EXPECT_EQ (recorder.stop(), juce::String());

        EXPECT_EQ (existing.loadFileAsString(), "an earlier take") << c.expected;
        // A refusal must not leave a half-made hidden file behind either.
        EXPECT_EQ (fileNamesIn (folder.getFolder()), juce::StringArray ("existing.wav")) << c.expected;
    }
}

TEST_F (PerformanceRecorderTest, CountsAndReportsBlocksTheDiskThreadHadNoRoomFor)
{
    // A writer thread that never runs: the FIFO (32767 samples) takes 63 blocks of 512, then drops.
    juce::TimeSliceThread stalled ("stalled");
    // Declared after the thread it uses, so it is destroyed first.
    PerformanceRecorder recorder (stalled);
    const auto file = folder.getChildFile ("late.wav");

    ASSERT_EQ (recorder.start (file, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
    // 63 blocks make 32256 samples and a 64th would need 32768, one more than fits. So 100 - 63 =
    // 37 blocks are dropped.
    pushSignal (recorder, 100 * 512);
    EXPECT_EQ (recorder.getDroppedBlockCount(), 37);

    // Lost blocks make stop() return a sentence, but the file is still finished and put in place.
    EXPECT_EQ (recorder.stop(), "37 blocks were dropped while recording " + file.getFullPathName()
                                    + " because the disk could not keep up.");
    // All the queued blocks reach the file although the thread never ran, so stop() must write out
    // what is left in the queue itself.
    EXPECT_EQ (readerFor (file)->lengthInSamples, 63 * 512);

    // The next recording starts counting afresh.
    ASSERT_EQ (recorder.start (file, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
    // The second recording is still open here, and the recorder's destructor finishes it.
    EXPECT_EQ (recorder.getDroppedBlockCount(), 0);
}

TEST_F (PerformanceRecorderTest, PushBlockSkipsEmptyBlocksAndRepeatsTheLastChannel)
{
    const auto file = folder.getChildFile ("mono.wav");

    {
        PerformanceRecorder recorder (writerThread);
        recorder.pushBlock (juce::AudioBuffer<float> (2, 512));   // not recording yet
        ASSERT_EQ (recorder.start (file, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
        // A block without samples and one without channels must both add nothing. If either were
        // written, the length below would not be 4800.
        recorder.pushBlock (juce::AudioBuffer<float> (2, 0));
        recorder.pushBlock (juce::AudioBuffer<float> (0, 512));
        // The recording has two channels but these blocks only one, so the recorder has to fill
        // the second from the first.
        pushSignal (recorder, 4800, 1);
    }

    const auto data = readWhole (file);
    ASSERT_EQ (data.getNumSamples(), 4800);

    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (data.getSample (1, i), data.getSample (0, i));
}

TEST_F (PerformanceRecorderTest, AFailedFadeKeepsTheFileAsItWas)
{
    const auto take = folder.getChildFile ("take.wav");

    {
        // Makes a valid, already faded recording for the first case; leaving the scope finishes
        // the file.
        PerformanceRecorder recorder (writerThread);
        ASSERT_EQ (recorder.start (take, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
        pushSignal (recorder, 4800);
    }

    const auto text = folder.getChildFile ("notes.wav");
    orvo::test::writeText (text, "not audio");
    const auto missing = folder.getChildFile ("missing.wav");

    // A format that can write nothing stands in for a failing disk: the faded copy cannot be made.
    const struct { juce::File file; PerformanceRecorder::Format format; juce::String expected; } cases[] {
        { take, (PerformanceRecorder::Format) 9, "Couldn't write the faded copy of the recording " + take.getFullPathName()
                                                     + " (is the disk full?), so it was kept without fades." },
        { text, PerformanceRecorder::WAV, "The recording " + text.getFullPathName() + " couldn't be read back, so it was kept without fades." },
        { missing, PerformanceRecorder::WAV, {} },
    };

    // This recorder is never started: applyFadeInOut() works on any file by itself.
    PerformanceRecorder recorder (writerThread);

    for (const auto& c : cases)
    {
        juce::MemoryBlock before;
        // Nothing is loaded for the missing file, so both of its blocks stay empty and compare
        // equal.
        c.file.loadFileAsData (before);

        EXPECT_EQ (recorder.applyFadeInOut (c.file, c.format, recordingRate, 2), c.expected);

        juce::MemoryBlock after;
        c.file.loadFileAsData (after);
        EXPECT_EQ (before, after) << c.file.getFileName();
    }

    // Neither a leftover temporary copy nor a newly created missing.wav may show up here.
    EXPECT_EQ (fileNamesIn (folder.getFolder()), juce::StringArray ({ "notes.wav", "take.wav" }));
}

TEST_F (PerformanceRecorderTest, HandsTheFinishedRecordingOverOnce)
{
    PerformanceRecorder recorder (writerThread);
    const auto take = folder.getChildFile ("take.wav");
    // An empty juce::File means that there is nothing to hand over.
    EXPECT_EQ (recorder.takeFinishedRecording(), juce::File());

    ASSERT_EQ (recorder.start (take, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
    pushSignal (recorder, 4800);
    EXPECT_EQ (recorder.takeFinishedRecording(), juce::File());   // not finished yet
    recorder.stop();
    // Taking the recording also clears it, so a caller that asks repeatedly gets each one once.
    EXPECT_EQ (recorder.takeFinishedRecording(), take);
    EXPECT_EQ (recorder.takeFinishedRecording(), juce::File());

    // A refused start finishes nothing.
    EXPECT_NE (recorder.start (folder.getChildFile ("missing/take.wav"), PerformanceRecorder::WAV, recordingRate, 2), juce::String());
    recorder.stop();
    EXPECT_EQ (recorder.takeFinishedRecording(), juce::File());

    // A recording that could not be put in place is handed over where it was written.
    const auto blocked = folder.getChildFile ("blocked.wav");
    // A folder that already has the target name stops the finished file from being moved there.
    // The start still succeeds, because the audio is first written under another name, and so the
    // failure appears only in stop().
    blocked.createDirectory();
    ASSERT_EQ (recorder.start (blocked, PerformanceRecorder::WAV, recordingRate, 2), juce::String());
    pushSignal (recorder, 4800);
    EXPECT_NE (recorder.stop(), juce::String());

    const auto kept = recorder.takeFinishedRecording();
    EXPECT_NE (kept, blocked);
    // The audio stays in the folder the user chose, under its working name.
    EXPECT_EQ (kept.getParentDirectory(), folder.getFolder());

    // Its name no longer tells the format; its content still does.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Opened from a stream, so the manager has no file name to go by and tries its formats on the
    // content.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (kept.createInputStream()));
    ASSERT_NE (reader, nullptr);
    // The whole take is there, even though the last step failed.
    EXPECT_EQ (reader->lengthInSamples, 4800);
}
