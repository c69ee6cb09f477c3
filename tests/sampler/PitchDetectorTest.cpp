#include "sampler/PitchDetector.h"

#include "sampler/SampleFolderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> tone (std::initializer_list<std::pair<double, float>> partials, double sampleRate, int frames)
{
    std::vector<float> samples ((size_t) frames, 0.0f);

    for (int i = 0; i < frames; ++i)
        for (const auto& [frequency, amplitude] : partials)
            samples[(size_t) i] += amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

    return samples;
}

int detectFile (const juce::File& file)
{
    auto formats = orvo::test::basicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    return reader != nullptr ? PitchDetector::detectNote (*reader) : -2;
}

} // namespace

TEST (PitchDetector, FindsSinesAcrossNotesAndSampleRates)
{
    orvo::test::TemporaryFolder folder;

    const struct { int note; double sampleRate; int channels; int bits; } cases[] {
        { 69, 44100.0, 1, 16 },   // 440 Hz crosses at lag 92 and peaks at 100: 441 Hz, still A4
        { 60, 48000.0, 2, 24 },
        { 45, 22050.0, 1, 16 },
        { 31, 44100.0, 1, 16 },   // 49 Hz, near the low end
        { 96, 96000.0, 1, 16 },   // C7, 2093 Hz
        { 72,  8000.0, 1, 16 },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("tone" + juce::String (c.note) + ".wav");
        orvo::test::writeSineWav (file, juce::MidiMessage::getMidiNoteInHertz (c.note), c.sampleRate, 0.5, c.channels, c.bits);
        EXPECT_EQ (detectFile (file), c.note) << "note " << c.note << " at " << c.sampleRate << " Hz";
    }
}

TEST (PitchDetector, FindsSinesWrittenBySox)
{
    if (! orvo::test::soxIsInstalled())
        GTEST_SKIP() << "sox is not installed";

    orvo::test::TemporaryFolder folder;

    const struct { int note; int sampleRate; const char* extension; int bits; } cases[] {
        { 57, 44100, "wav", 16 },
        { 64, 48000, "wav", 24 },
        { 40, 96000, "flac", 16 },
        { 81, 22050, "aiff", 16 },
        { 69, 44100, "ogg", 16 },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("sox" + juce::String (c.note) + "." + c.extension);
        ASSERT_TRUE (orvo::test::soxSine (file, juce::MidiMessage::getMidiNoteInHertz (c.note), c.sampleRate, 0.5, c.bits)) << file.getFileName();
        EXPECT_EQ (detectFile (file), c.note) << file.getFileName();
    }
}

TEST (PitchDetector, CorrectsAnOctaveSlipFromAStrongSecondHarmonic)
{
    // The 220 Hz partial alone crosses the threshold first (r about 0.88 at half the period);
    // the full period of 110 Hz correlates far better and wins the octave check.
    const double rate = 44100.0;
    const auto samples = tone ({ { 110.0, 0.25f }, { 220.0, 1.0f } }, rate, 8820);
    EXPECT_EQ (PitchDetector::detectNoteInSignal (samples.data(), (int) samples.size(), rate), 45);

    const auto pure = tone ({ { 220.0, 1.0f } }, rate, 8820);
    EXPECT_EQ (PitchDetector::detectNoteInSignal (pure.data(), (int) pure.size(), rate), 57);
}

TEST (PitchDetector, GivesNoPitchForShortSilentOrUnpitchedAudio)
{
    orvo::test::TemporaryFolder folder;

    const auto shortFile = folder.getChildFile ("short.wav");
    orvo::test::writeSineWav (shortFile, 440.0, 44100.0, 0.015);
    EXPECT_EQ (detectFile (shortFile), -1);

    const auto silent = folder.getChildFile ("silent.wav");
    orvo::test::writeSineWav (silent, 0.0, 44100.0, 0.5);
    EXPECT_EQ (detectFile (silent), -1);

    juce::Random random (7);
    std::vector<float> noise (8820);

    for (auto& sample : noise)
        sample = random.nextFloat() * 2.0f - 1.0f;

    EXPECT_EQ (PitchDetector::detectNoteInSignal (noise.data(), (int) noise.size(), 44100.0), -1);
    EXPECT_EQ (PitchDetector::detectNoteInSignal (noise.data(), 63, 44100.0), -1);
}

TEST (PitchDetector, ReadsFromAShortFileFromItsStart)
{
    // 40 ms is shorter than the 50 ms normally skipped, so the window starts at frame 0.
    orvo::test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("blip.wav");
    orvo::test::writeSineWav (file, 440.0, 44100.0, 0.04);
    EXPECT_EQ (detectFile (file), 69);
}
