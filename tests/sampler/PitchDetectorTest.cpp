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

/** A tone of harmonic partials (amplitudes from the fundamental up), each dying away faster than
    the one below as a struck string's do, with white noise from a fixed seed added. */
std::vector<float> struckTone (double fundamental, std::initializer_list<float> amplitudes, double decayPerSecond,
                               float noise, double sampleRate, int frames)
{
    std::vector<float> samples ((size_t) frames, 0.0f);
    juce::Random random (68);

    for (int i = 0; i < frames; ++i)
    {
        int harmonic = 1;

        for (const auto amplitude : amplitudes)
        {
            const double t = i / sampleRate;
            samples[(size_t) i] += amplitude * (float) (std::exp (-decayPerSecond * harmonic * t)
                                                        * std::sin (juce::MathConstants<double>::twoPi * fundamental * harmonic * t));
            ++harmonic;
        }

        samples[(size_t) i] += noise * (random.nextFloat() * 2.0f - 1.0f);
    }

    return samples;
}

/** The normalised correlation of the samples with themselves a whole lag later. */
double correlationAt (const std::vector<float>& samples, int lag)
{
    double sxy = 0.0, sxx = 0.0, syy = 0.0;

    for (size_t i = 0; i + (size_t) lag < samples.size(); ++i)
    {
        sxy += (double) samples[i] * samples[i + (size_t) lag];
        sxx += (double) samples[i] * samples[i];
        syy += (double) samples[i + (size_t) lag] * samples[i + (size_t) lag];
    }

    return sxy / std::sqrt (sxx * syy);
}

double hertzOf (int note, double cents)
{
    return juce::MidiMessage::getMidiNoteInHertz (note) * std::pow (2.0, cents / 1200.0);
}

} // namespace

TEST (PitchDetector, FindsSinesAcrossNotesAndSampleRates)
{
    orvo::test::TemporaryFolder folder;

    const struct { int note; double sampleRate; int channels; int bits; } cases[] {
        { 69, 44100.0, 1, 16 },   // 440 Hz crosses at lag 92 and peaks at 100 (100.2 between lags), A4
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

TEST (PitchDetector, ReadsTopOctaveSinesAsTheirNoteOrAsNone)
{
    // A semitone up here spans less than a lag (A7 is 12.5 lags at 44.1 kHz, 13.6 at 48 kHz), so a
    // whole lag would read A7 as G#7 at 44.1 kHz and, 30 cents sharp as a piano's top notes are
    // tuned, as A#7 at 48 kHz. C8's period lies next to the shortest lag walked, C#8's and D8's
    // below it; at 22.05 kHz C8 a little sharp (5.3 lags) first crosses the threshold at three
    // times its period. In tune, every note up to C8 is found; sharp, a note may give way to none
    // (48 cents sharp is closer to the next note than the lags can tell), never to another note.
    orvo::test::TemporaryFolder folder;

    for (const double rate : { 22050.0, 44100.0, 48000.0 })
    {
        for (const double cents : { 0.0, 10.0, 20.0, 25.0, 30.0, 48.0 })
        {
            for (int note = 100; note <= 110; ++note)
            {
                const auto file = folder.getChildFile ("top" + juce::String (note) + ".wav");
                orvo::test::writeSineWav (file, hertzOf (note, cents), rate);
                const int detected = detectFile (file);
                const bool inTune = cents == 0.0 && note <= 108;
                EXPECT_TRUE (detected == note || (detected == -1 && ! inTune))
                    << "note " << note << " +" << cents << " cents at " << rate << " Hz: detected " << detected;
            }
        }
    }
}

TEST (PitchDetector, ReadsRichTopNotesWhosePeriodFallsBetweenLagsAsTheirNoteOrAsNone)
{
    // Each period lies half-way between two lags and twice it on a whole lag; with partials up to
    // the fourth or fifth, both lags either side of the period correlate under the threshold, and
    // the walk first crosses the threshold at twice the period, an octave down.
    const struct { int note; double rate; std::initializer_list<float> partials; double decay; float noise; } cases[] {
        { 105, 44100.0, { 1.0f, 1.0f, 1.0f, 1.0f },       1.0, 0.0f },   // A7, 12.53 lags
        { 105, 44100.0, { 1.0f, 0.45f, 0.2f },            2.0, 0.4f },   // A7 in noise: twice the period only just crosses
        { 104, 48000.0, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 1.0, 0.0f },   // G#7, 14.45 lags
    };

    for (const auto& c : cases)
    {
        const auto samples = struckTone (hertzOf (c.note, 0.0), c.partials, c.decay, c.noise, c.rate, (int) (0.2 * c.rate));
        const double period = c.rate / hertzOf (c.note, 0.0);
        const auto where = ::testing::Message() << "note " << c.note << " at " << c.rate << " Hz, noise " << c.noise;

        ASSERT_LT (correlationAt (samples, (int) std::floor (period)), 0.85) << where;
        ASSERT_LT (correlationAt (samples, (int) std::ceil (period)), 0.85) << where;
        ASSERT_GT (correlationAt (samples, (int) std::lround (2.0 * period)), 0.85) << where;

        const int detected = PitchDetector::detectNoteInSignal (samples.data(), (int) samples.size(), c.rate);
        EXPECT_TRUE (detected == c.note || detected == -1) << where << ": detected " << detected;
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
