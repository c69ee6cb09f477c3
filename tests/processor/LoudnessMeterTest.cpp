// The loudness meter: its weighting and gates against known levels, its independence of how the
// signal is cut into blocks, and its readings against ffmpeg's ebur128 meter on generated files.
#include "processor/LoudnessFitter.h"
#include "processor/LoudnessMeter.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
constexpr double meterTestRate = 44100.0;

/** A stereo signal made in the test, with the same samples left and right unless said otherwise. */
juce::AudioBuffer<float> sineSignal (double seconds, double amplitude, double frequency = 997.0)
{
    const int n = (int) std::lround (seconds * meterTestRate);
    juce::AudioBuffer<float> b (2, n);

    for (int i = 0; i < n; ++i)
    {
        const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / meterTestRate));
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }

    return b;
}

/** Pink noise from a seeded generator (Kellet's filter), scaled to a peak near `level`; the two
    channels are independent. */
juce::AudioBuffer<float> pinkNoiseSignal (double seconds, float level)
{
    const int n = (int) std::lround (seconds * meterTestRate);
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (1234);

    for (int c = 0; c < 2; ++c)
    {
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;

        for (int i = 0; i < n; ++i)
        {
            const double white = random.nextDouble() * 2.0 - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
            b6 = white * 0.115926;
            b.setSample (c, i, (float) (pink * 0.11) * level);
        }
    }

    return b;
}

/** A loud stretch followed by one `dropDb` quieter, so that the relative gate has work to do. */
juce::AudioBuffer<float> loudThenQuietSignal (double secondsEach, double amplitude, double dropDb)
{
    auto loud = sineSignal (secondsEach, amplitude);
    const auto quiet = sineSignal (secondsEach, amplitude * std::pow (10.0, -dropDb / 20.0));
    const int n = loud.getNumSamples();
    loud.setSize (2, 2 * n, true, true);

    for (int c = 0; c < 2; ++c)
        loud.copyFrom (c, n, quiet, c, 0, n);

    return loud;
}

struct MeterReading
{
    std::optional<double> loudness;
    float peak = 0.0f;
};

MeterReading readMeter (const juce::AudioBuffer<float>& signal, double gain = 1.0, int chunk = 512)
{
    LoudnessMeter meter (meterTestRate, gain);

    for (int start = 0; start < signal.getNumSamples(); start += chunk)
    {
        const int n = juce::jmin (chunk, signal.getNumSamples() - start);
        meter.process (signal.getReadPointer (0, start), signal.getReadPointer (1, start), n);
    }

    return { meter.getIntegratedLoudness(), meter.getSamplePeak() };
}

double decibels (double linear)
{
    return 20.0 * std::log10 (linear);
}
} // namespace

TEST (LoudnessMeter, ReadsKnownLevelsAndGatesSilenceAndShortSignals)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> signal;
        std::optional<double> expected;   // none: no loudness
    };

    auto leftOnly = sineSignal (5.0, 1.0);
    leftOnly.clear (1, 0, leftOnly.getNumSamples());

    juce::AudioBuffer<float> silence (2, (int) (5 * meterTestRate));
    silence.clear();

    const Case cases[] = {
        // A full-scale 1 kHz tone reads 0 LUFS on both channels and 3 dB less on one.
        { "full-scale sineSignal, both channels", sineSignal (5.0, 1.0), 0.0 },
        { "full-scale sineSignal, left only", std::move (leftOnly), -3.01 },
        { "sineSignal 20 dB down", sineSignal (5.0, 0.1), -20.0 },
        { "silence", std::move (silence), std::nullopt },
        // -75 dBFS lies below the absolute gate.
        { "below the absolute gate", sineSignal (5.0, std::pow (10.0, -75.0 / 20.0)), std::nullopt },
        // Four sub-blocks of 100 ms make the first gating block; 4 x 4410 - 1 samples make none.
        { "one sample short of a gating block", sineSignal ((4 * 4410 - 1) / meterTestRate, 0.5), std::nullopt },
        { "exactly one gating block", sineSignal ((4 * 4410) / meterTestRate, 1.0), 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto reading = readMeter (c.signal);
        ASSERT_EQ (reading.loudness.has_value(), c.expected.has_value()) << c.name;

        if (c.expected.has_value())
        {
            EXPECT_NEAR (*reading.loudness, *c.expected, 0.05) << c.name;
        }
    }
}

TEST (LoudnessMeter, RelativeGateLeavesOutPassagesFarBelowTheProgramme)
{
    const auto loudOnly = readMeter (sineSignal (10.0, 0.5));

    // 25 dB quieter: gated out, so the reading is that of the loud half alone (but for the few
    // blocks that straddle the step).
    const auto farBelow = readMeter (loudThenQuietSignal (10.0, 0.5, 25.0));
    EXPECT_NEAR (*farBelow.loudness, *loudOnly.loudness, 0.1);

    // 6 dB quieter: counted, so the reading falls between the two halves.
    const auto justBelow = readMeter (loudThenQuietSignal (10.0, 0.5, 6.0));
    EXPECT_LT (*justBelow.loudness, *loudOnly.loudness - 1.5);
    EXPECT_GT (*justBelow.loudness, *loudOnly.loudness - 6.0);
}

TEST (LoudnessMeter, InputGainScalesLoudnessAndPeakAndBlockSizesDoNotMatter)
{
    const auto noise = pinkNoiseSignal (8.0, 0.8f);
    const auto plain = readMeter (noise);
    const auto scaled = readMeter (noise, LoudnessFitter::measurementGain);

    EXPECT_NEAR (*scaled.loudness, *plain.loudness - 2.0, 1.0e-9);
    EXPECT_EQ (scaled.peak, plain.peak * 0.7943282f);
    EXPECT_FLOAT_EQ (plain.peak, noise.getMagnitude (0, noise.getNumSamples()));

    // Sub-blocks run across the borders of whatever blocks the signal arrives in.
    for (int chunk : { 1, 37, 4410, 4411, 100000 })
    {
        const auto chunked = readMeter (noise, 1.0, chunk);
        EXPECT_EQ (*chunked.loudness, *plain.loudness) << chunk;
        EXPECT_EQ (chunked.peak, plain.peak) << chunk;
    }
}

//==============================================================================
namespace
{
/** ffmpeg's integrated loudness and sample peak of a file, from the summary its ebur128 filter
    prints; none when ffmpeg could not be run or printed no summary. */
struct FfmpegReading
{
    double loudness = 0.0;
    double peakDb = 0.0;
};

bool ffmpegAvailable()
{
    juce::ChildProcess probe;
    return probe.start (juce::StringArray { "ffmpeg", "-version" }) && probe.readAllProcessOutput().startsWith ("ffmpeg");
}

std::optional<FfmpegReading> readWithFfmpeg (const juce::File& wav)
{
    juce::ChildProcess ffmpeg;
    const juce::StringArray command { "ffmpeg", "-nostats", "-i", wav.getFullPathName(), "-filter_complex",
                                      "ebur128=peak=sample", "-f", "null", "-" };

    if (! ffmpeg.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return std::nullopt;

    const auto output = ffmpeg.readAllProcessOutput();
    const auto summary = output.fromLastOccurrenceOf ("Summary:", false, false);
    const auto integrated = summary.fromFirstOccurrenceOf ("I:", false, false).upToFirstOccurrenceOf ("LUFS", false, false).trim();
    const auto peak = summary.fromFirstOccurrenceOf ("Peak:", false, false).upToFirstOccurrenceOf ("dBFS", false, false).trim();

    if (summary.isEmpty() || integrated.isEmpty() || peak.isEmpty())
        return std::nullopt;

    return FfmpegReading { integrated.getDoubleValue(), peak.getDoubleValue() };
}

void writeStereoWav (const juce::File& file, const juce::AudioBuffer<float>& signal)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), meterTestRate, 2, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
}
} // namespace

TEST (LoudnessMeter, AgreesWithFfmpegsMeterAtThePlayersDefaultVolume)
{
    if (! ffmpegAvailable())
        GTEST_SKIP() << "ffmpeg is not installed; the comparison with its ebur128 meter needs it";

    orvo::test::TemporaryFolder folder;

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> signal;
    };

    const Case cases[] = {
        { "sineSignal", sineSignal (20.0, 0.4) },
        { "pink noise", pinkNoiseSignal (20.0, 0.7f) },
        { "loud then 25 dB quieter", loudThenQuietSignal (10.0, 0.6, 25.0) },
        { "loud then 6 dB quieter", loudThenQuietSignal (10.0, 0.6, 6.0) },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-') + ".wav");
        writeStereoWav (file, c.signal);

        const auto reference = readWithFfmpeg (file);
        ASSERT_TRUE (reference.has_value()) << c.name << ": no summary from ffmpeg";

        // The meter listens 2 dB down, at the player's default volume; ffmpeg hears the file as is.
        const auto ours = readMeter (c.signal, LoudnessFitter::measurementGain);
        ASSERT_TRUE (ours.loudness.has_value()) << c.name;
        EXPECT_NEAR (*ours.loudness, reference->loudness - 2.0, 0.1) << c.name;
        EXPECT_NEAR (decibels (ours.peak), reference->peakDb - 2.0, 0.1) << c.name;
    }
}
