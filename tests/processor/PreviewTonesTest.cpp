/*
 * Checks the two preview sounds of the output stage: reference tones that take the place of
 * channel-16 notes, and playback of audio files. For tones, a keys play mode is chosen before the
 * note arrives in the first rendered block, and the checks then look at the samples, the tone's
 * state or the MIDI left after the block. For files, small WAVs are written to a temporary folder
 * and started with playOrStop, and the outcome is compared with values worked out from the written
 * samples. Sample positions in the tone tests assume 48000 Hz, so a block of 480 is 10 ms.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvo::test;

namespace
{
// A note-on with velocity 0 is not counted, because JUCE's isNoteOn() treats it as a note-off by
// default.
int countNotesOn (const juce::MidiBuffer& midi, int channel)
{
    int count = 0;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        count += message.isNoteOn() && message.getChannel() == channel ? 1 : 0;
    }

    return count;
}

/** Renders blocks of 480 samples into one buffer, giving the first block the MIDI. */
juce::AudioBuffer<float> renderPreviewBlocks (ProcessorHarness& h, int blocks, const juce::MidiBuffer& firstMidi = {})
{
    juce::AudioBuffer<float> all (2, blocks * 480);

    for (int b = 0; b < blocks; ++b)
    {
        // Only block 0 carries the MIDI, so a note is not struck again later. Block b lands at b *
        // 480, which makes an index in the result the sample count since the first block began.
        const auto& out = h.renderBlock (480, b == 0 ? firstMidi : juce::MidiBuffer());
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, b * 480, out, c, 0, 480);
    }

    return all;
}

// Counts sign changes between neighbouring samples of the left channel. Zero counts as positive,
// so silence gives 0, and a sine gives two changes per period.
int zeroCrossings (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    int count = 0;
    // Starts one sample in because each step looks back at i - 1; the range must lie within the
    // buffer.
    for (int i = start + 1; i < start + length; ++i)
        count += (buffer.getSample (0, i - 1) < 0.0f) != (buffer.getSample (0, i) < 0.0f) ? 1 : 0;
    return count;
}

/** A mono WAV of 32-bit float samples. */
void writeMonoWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    // The writer takes over the stream only when it is created successfully. Until then the
    // unique_ptr keeps it, so a failed creation still frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer now owns the stream; without this release it would be deleted twice. Destroying
    // the writer on return completes the header and closes the file, so callers can read it at
    // once.
    stream.release();
    const float* channels[] { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}
} // namespace

//==============================================================================
struct ToneCase
{
    // Passed to setKeysPlayMode; 0 is the mode in which the keys play the instrument.
    int mode;
    float peak;
    bool fromScreenKeyboard;
};

class PreviewTonePlays : public ::testing::TestWithParam<ToneCase> {};

// A channel-16 note, from the screen keyboard or a MIDI input, becomes a 440 Hz reference tone of
// the mode's level, and the sampler never sees it.
TEST_P (PreviewTonePlays, channelSixteenNoteGivesTheToneInsteadOfTheInstrument)
{
    const auto c = GetParam();
    TemporaryFolder folder;
    ProcessorHarness h;
    juce::String error;
    ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (16, writeSineInstrument (folder.getFolder(), "Sine", 69, 0.25f, 48000.0), error)) << error;
    h->output.setKeysPlayMode (c.mode);

    juce::MidiBuffer midi;

    if (c.fromScreenKeyboard)
        h->keyboardState.noteOn (16, 69, 0.8f);
    else
        midi.addEvent (juce::MidiMessage::noteOn (16, 69, 0.8f), 0);

    // 20 blocks are 9600 samples, beyond the last measured sample at 480 + 4800 = 5280.
    const auto audio = renderPreviewBlocks (h, 20, midi);

    EXPECT_TRUE (h->output.getPreviewTone (69).active);

    // Channel 16 holds an instrument, so a note that leaked to the sampler would sound a voice.
    for (int v = 0; v < h->samplerEngine.synth.getNumVoices(); ++v)
        EXPECT_FALSE (h->samplerEngine.synth.getVoice (v)->isVoiceActive()) << "voice " << v;

    // 5 ms of attack, then the full level.
    EXPECT_LT (audio.getMagnitude (0, 0, 120), c.peak * 0.6f);
    // Measuring from sample 480 skips the attack, which ends at 240. The check before it covers
    // 120 samples, half the attack, where a rising tone is still well below its peak.
    EXPECT_NEAR (audio.getMagnitude (0, 480, 4800), c.peak, 0.006f) << "mode " << c.mode;
    EXPECT_NEAR (audio.getMagnitude (1, 480, 4800), c.peak, 0.006f) << "mode " << c.mode;

    // 440 Hz: 88 sign changes in 0.1 s.
    EXPECT_NEAR (zeroCrossings (audio, 480, 4800), 88, 2) << "mode " << c.mode;
}

INSTANTIATE_TEST_SUITE_P (PreviewTones, PreviewTonePlays,
                          ::testing::Values (ToneCase { 1, 0.3f, true },
                                             ToneCase { 1, 0.3f, false },
                                             ToneCase { 2, 0.18f, true },
                                             ToneCase { 3, 0.18f, false }));

TEST (PreviewTones, firstBlockPassesTheOtherMessagesToTheSampler)
{
    ProcessorHarness h;
    h->output.setKeysPlayMode (2);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (16, 9000), 5);
    midi.addEvent (juce::MidiMessage::noteOn (16, 69, 0.8f), 7);
    midi.addEvent (juce::MidiMessage::controllerEvent (16, 7, 100), 8);
    midi.addEvent (juce::MidiMessage::allNotesOff (16), 9);
    h.renderBlock (480, midi);

    // Each entry joins the description and the sample position, so a message that is kept but
    // moved in time fails too.
    std::vector<juce::String> kept;
    for (const auto metadata : h.lastMidi)
        kept.push_back (metadata.getMessage().getDescription() + " @" + juce::String (metadata.samplePosition));

    // Of the channel-16 messages, the note-on and the all-notes-off are taken out, while pitch
    // wheel and controller stay.
    const std::vector<juce::String> expected { juce::MidiMessage::noteOn (1, 60, 1.0f).getDescription() + " @3",
                                               juce::MidiMessage::pitchWheel (16, 9000).getDescription() + " @5",
                                               juce::MidiMessage::controllerEvent (16, 7, 100).getDescription() + " @8" };
    EXPECT_EQ (kept, expected);

    // The all-notes-off of the same block released the tone before it could sound.
    EXPECT_FALSE (h->output.getPreviewTone (69).held);
    EXPECT_FALSE (h->output.isAnyPreviewToneActive());
}

// No play mode is set here, so this also pins the state of a fresh processor.
TEST (PreviewTones, keysPlayingTheInstrumentLeaveChannelSixteenAlone)
{
    ProcessorHarness h;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (16, 69, 0.8f), 0);
    h.renderBlock (480, midi);

    EXPECT_EQ (countNotesOn (h.lastMidi, 16), 1);
    EXPECT_FALSE (h->output.getPreviewTone (69).active);
}

// Closing the review while a key is held lets the tone die away in 60 ms at the sine's 0.6 level.
TEST (PreviewTones, switchingBackToTheInstrumentReleasesHeldTones)
{
    ProcessorHarness h;
    h->output.setKeysPlayMode (1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (16, 69, 0.8f), 0);
    // Four blocks are 40 ms, so the attack is over when the mode changes.
    renderPreviewBlocks (h, 4, midi);

    h->output.setKeysPlayMode (0);
    // No note-off is sent: the mode change alone has to release the tone.
    const auto release = renderPreviewBlocks (h, 8);

    EXPECT_LE (release.getMagnitude (0, 0, 480), 0.3f * 0.6f + 1.0e-6f);
    // The lower bound rules out a tone that is simply cut off.
    EXPECT_GT (release.getMagnitude (0, 0, 480), 0.1f);
    // 60 ms is 2880 samples, which leaves 960 of the 3840 rendered to be exactly zero.
    EXPECT_EQ (release.getMagnitude (0, 2880, 480 * 8 - 2880), 0.0f);    // silent from 60 ms on
    EXPECT_FALSE (h->output.getPreviewTone (69).active);
    EXPECT_FALSE (h->output.isAnyPreviewToneActive());
}

TEST (PreviewTones, noteOffForAKeyNeverPressedIsSilent)
{
    ProcessorHarness h;
    h->output.setKeysPlayMode (1);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (16, 50), 0);

    const auto audio = renderPreviewBlocks (h, 2, midi);

    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
    EXPECT_FALSE (h->output.isAnyPreviewToneActive());
}

//==============================================================================
// A 22050 Hz mono file at 44100 Hz plays at its own pitch on both outputs at 0.8 of its level,
// interpolating between frames, and stops itself one frame before its end.
TEST (PreviewTones, auditionerPlaysAMonoFileAtAnotherRateOnBothChannels)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("ramp.wav");
    std::vector<float> samples;

    for (int i = 0; i < 1000; ++i)
        samples.push_back (0.5f * (float) std::sin (i * 0.05));

    writeMonoWav (file, samples, 22050.0);

    // The output rate is twice the file's, so the read position moves half a frame per output
    // sample.
    ProcessorHarness h (true, 44100.0, 512);
    auto& auditioner = h->output.getFileAuditioner();
    ASSERT_EQ (auditioner.playOrStop (file), "");
    EXPECT_TRUE (auditioner.isPlaying.load());

    const auto audio = h.renderSeconds (2400 / 44100.0);
    // Interpolation needs a following frame, so the last sample played is 1997, at position 998.5
    // between frames 998 and 999.
    const int played = 2 * (1000 - 1);

    for (int s = 0; s < played; ++s)
    {
        const int i = s / 2;
        // Even samples fall on a frame, odd ones halfway between two: sample 3 is the mean of
        // frames 1 and 2.
        const float expected = (s % 2 == 0 ? samples[(size_t) i] : 0.5f * (samples[(size_t) i] + samples[(size_t) i + 1])) * 0.8f;
        ASSERT_NEAR (audio.getSample (0, s), expected, 1.0e-6f) << "sample " << s;
        ASSERT_NEAR (audio.getSample (1, s), expected, 1.0e-6f) << "sample " << s;
    }

    EXPECT_EQ (audio.getMagnitude (0, played, audio.getNumSamples() - played), 0.0f);
    EXPECT_FALSE (auditioner.isPlaying.load());
}

TEST (PreviewTones, auditionerPlayStopsTheSameFileAndReplacesAnother)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first.wav");
    const auto second = folder.getChildFile ("second.wav");
    // Constant levels of opposite sign let a single sample tell which file plays: 0.25 * 0.8 = 0.2
    // and -0.5 * 0.8 = -0.4.
    writeMonoWav (first, std::vector<float> (44100, 0.25f), 44100.0);
    writeMonoWav (second, std::vector<float> (44100, -0.5f), 44100.0);

    ProcessorHarness h (true, 44100.0, 512);
    auto& auditioner = h->output.getFileAuditioner();

    ASSERT_EQ (auditioner.playOrStop (first), "");
    EXPECT_NEAR (h.renderBlock (512).getSample (0, 100), 0.2f, 1.0e-6f);

    ASSERT_EQ (auditioner.playOrStop (second), "");
    EXPECT_EQ (auditioner.position, 0.0);
    // Checked at sample 0, so the new file must take over from the very start of the block.
    EXPECT_NEAR (h.renderBlock (512).getSample (1, 0), -0.4f, 1.0e-6f);

    ASSERT_EQ (auditioner.playOrStop (second), "");
    EXPECT_FALSE (auditioner.isPlaying.load());
    EXPECT_EQ (auditioner.filePath, "");
    EXPECT_EQ (h.renderBlock (512).getMagnitude (0, 512), 0.0f);

    // A file that ended by itself plays again from its start.
    ASSERT_EQ (auditioner.playOrStop (first), "");
    // Moves close to the end of the 44100 frames, so the file runs out within the next block.
    auditioner.position = 44098.0;
    h.renderBlock (512);
    EXPECT_FALSE (auditioner.isPlaying.load());
    // The path is the same as in the last call, yet this must start the file, because it is no
    // longer playing.
    ASSERT_EQ (auditioner.playOrStop (first), "");
    EXPECT_TRUE (auditioner.isPlaying.load());
}

TEST (PreviewTones, auditionerRejectsFilesItCannotPlayAndKeepsItsSound)
{
    TemporaryFolder folder;
    const auto good = folder.getChildFile ("good.wav");
    writeMonoWav (good, std::vector<float> (4410, 0.25f), 44100.0);

    // A WAV whose data chunk claims far more frames than the file holds.
    juce::MemoryBlock lying;
    {
        // The inner scope matters: destroying the stream trims the memory block to the bytes
        // written, which getSize() then reports.
        juce::MemoryOutputStream out (lying, false);
        out.write ("RIFF", 4); out.writeInt (36 + 8); out.write ("WAVE", 4);
        out.write ("fmt ", 4); out.writeInt (16); out.writeShort (1); out.writeShort (2);
        out.writeInt (44100); out.writeInt (44100 * 4); out.writeShort (4); out.writeShort (16);
        // Claims 0x7ffffff0 bytes, over 536 million frames of 4 bytes, while a single frame
        // follows.
        out.write ("data", 4); out.writeInt (0x7ffffff0); out.writeInt (0);
    }

    const auto damaged = folder.getChildFile ("damaged.wav");
    writeBytes (damaged, lying.getData(), lying.getSize());
    const auto text = folder.getChildFile ("notes.wav");
    writeText (text, "not audio at all");
    const auto missing = folder.getChildFile ("missing.wav");

    // Stands alone without a processor, so nothing advances or ends the good file between the
    // attempts.
    FileAuditioner auditioner;
    ASSERT_EQ (auditioner.playOrStop (good), "");

    for (const auto& bad : { damaged, text, missing })
    {
        const auto error = auditioner.playOrStop (bad);
        EXPECT_TRUE (error.contains (bad.getFullPathName())) << error;
        EXPECT_TRUE (error.endsWith (".")) << error;
        // A rejected file must leave path, samples and playing state as they were, so loading may
        // not touch them before it has succeeded.
        EXPECT_TRUE (auditioner.isPlaying.load());
        EXPECT_EQ (auditioner.filePath, good.getFullPathName());
        EXPECT_EQ (auditioner.buffer.getNumSamples(), 4410);
    }
}
