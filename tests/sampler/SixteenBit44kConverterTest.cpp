/*
 * Runs the converter from makeSixteenBit44kConverter on audio files written for each test and
 * checks the bytes, the rate ratio and the error text it returns. Sources already at 44.1 kHz and
 * no deeper than 16 bits must come back as their own file bytes; others must become a 16-bit WAV,
 * which parseSixteenBitWav takes apart so that length, level, pitch and dither can be measured.
 * Further tests pass the converter to InstrumentContainer to see loop points move with the rate,
 * and let sox read the result where it is installed.
 */
#include "SampleFiles.h"
#include "sampler/InstrumentContainer.h"
#include "sampler/SixteenBit44kConverter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace orvo::test;

namespace
{
/** The converter's WAV data taken apart; `valid` only when every header field is where and what
    a plain 16-bit PCM file at 44.1 kHz has. */
struct SixteenBitWav
{
    bool valid = false;
    int channels = 0;
    int64_t frames = 0;
    std::vector<int16_t> samples;   // interleaved

    // Frames are stored with their channels side by side, so frame 3, channel 1 of a stereo file
    // is element 7. There is no bounds check; callers keep the frame below frames and the channel
    // below channels.
    int16_t sample (int64_t frame, int channel) const { return samples[(size_t) (frame * channels + channel)]; }
};

SixteenBitWav parseSixteenBitWav (const juce::MemoryBlock& block)
{
    SixteenBitWav wav;
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto size = block.getSize();

    // The fixed header takes 44 bytes, and the reads below go up to its end without further
    // checks. A shorter block comes back with valid still false.
    if (size < 44)
        return wav;

    auto u16 = [&] (size_t at) { return (int) juce::ByteOrder::littleEndianShort (bytes + at); };
    // Widened to 64 bits so that adding 36 or 44 to a large size field can't wrap round.
    auto u32 = [&] (size_t at) { return (int64_t) juce::ByteOrder::littleEndianInt (bytes + at); };
    auto tag = [&] (size_t at, const char* text) { return std::memcmp (bytes + at, text, 4) == 0; };

    const int channels = u16 (22);
    const auto dataSize = u32 (40);

    // The sizes must agree with each other and with the block: 1000 stereo frames give a data size
    // of 4000, a RIFF size of 4036 and a block of 4044 bytes. Extra chunks or trailing bytes
    // therefore make the file invalid, and so do more than two channels.
    wav.valid = tag (0, "RIFF") && u32 (4) == 36 + dataSize && tag (8, "WAVE") && tag (12, "fmt ") && u32 (16) == 16
             && u16 (20) == 1 && (channels == 1 || channels == 2) && u32 (24) == 44100 && u32 (28) == 88200 * channels
             && u16 (32) == 2 * channels && u16 (34) == 16 && tag (36, "data") && (size_t) (44 + dataSize) == size;

    if (! wav.valid)
        return wav;

    wav.channels = channels;
    wav.frames = dataSize / (2 * channels);

    for (size_t at = 44; at < size; at += 2)
        wav.samples.push_back ((int16_t) juce::ByteOrder::littleEndianShort (bytes + at));

    return wav;
}

juce::MemoryBlock bytesOnDisk (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

std::vector<float> constantSamples (int frames, float value)
{
    return std::vector<float> ((size_t) frames, value);
}

// Starts at phase zero, which the resampling test relies on when it computes the expected sine
// from the frame number alone.
std::vector<float> sineSamples (double frequency, double rate, int frames, double amplitude)
{
    std::vector<float> samples ((size_t) frames);

    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return samples;
}

struct SixteenBit44kConverterTest : ::testing::Test
{
    /** Runs the converter on a zone of the file; ratio is set to a marker first so that a call
        that forgets to set it shows. */
    bool convert (const juce::File& file, juce::MemoryBlock& block, double& ratio)
    {
        Zone zone;
        zone.sampleFile = file;
        ratio = -1.0;
        error.clear();
        // Builds a new converter for each call, so two calls share nothing through the converter
        // object itself.
        return makeSixteenBit44kConverter() (zone, block, ratio, error);
    }

    TemporaryFolder folder;
    juce::String error;
};
} // namespace

TEST_F (SixteenBit44kConverterTest, SamplesAlreadySixteenBit44kAreStoredAsTheirOwnBytes)
{
    const auto tone = sineSamples (440.0, 44100.0, 500, 0.5);
    const std::vector<int> ints = sine16 (440.0, 44100.0, 500);

    // Neither fewer bits, more channels nor another container format forces a conversion here: the
    // 8-bit and 6-channel files and the FLAC and AIFF files are all stored untouched.
    const struct { const char* name; juce::File file; } cases[] {
        { "16-bit mono WAV", writePcmWav (folder.getChildFile ("mono.wav"), { ints }, 16) },
        { "8-bit WAV", writePcmWav (folder.getChildFile ("eight.wav"), { std::vector<int> (300, 12) }, 8) },
        { "16-bit 6-channel WAV", writePcmWav (folder.getChildFile ("six.wav"), IntChannels (6, ints), 16) },
        { "16-bit FLAC", writeWithFormat (folder.getChildFile ("tone.flac"), "flac", { tone, tone }, 44100.0, 16) },
        { "16-bit AIFF", writeWithFormat (folder.getChildFile ("tone.aiff"), "aiff", { tone }, 44100.0, 16) },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock block;
        double ratio = 0.0;
        ASSERT_TRUE (convert (c.file, block, ratio)) << c.name << ": " << error;
        EXPECT_TRUE (block == bytesOnDisk (c.file)) << c.name;
        EXPECT_EQ (ratio, 1.0) << c.name;
    }
}

TEST_F (SixteenBit44kConverterTest, OtherSamplesBecomeSixteenBit44kWavWithTheirLengthAndRatio)
{
    // The last two columns are what the output must have. The length is the source length divided
    // by rate / 44100 and cut to a whole number, so 1000 frames at 22.05 kHz give 1000 / 0.5 =
    // 2000. A 6-channel source that has to be converted is cut to two channels, unlike the 16-bit
    // one that is stored as it is.
    const struct
    {
        const char* name;
        int bits;
        double rate;
        int sourceChannels;
        int sourceFrames;
        int channels;
        int64_t frames;
    }
    cases[] {
        { "24-bit stereo at 44.1 kHz keeps its length", 24, 44100.0, 2, 1000, 2, 1000 },
        { "24-bit 6 channels keeps the first two", 24, 44100.0, 6, 500, 2, 500 },
        { "float mono at 44.1 kHz", 32, 44100.0, 1, 700, 1, 700 },
        // 48000 / (48000 / 44100) lies just below 44100 in double precision.
        { "48 kHz second", 16, 48000.0, 2, 48000, 2, 44099 },
        { "22.05 kHz doubles its length", 24, 22050.0, 1, 1000, 1, 2000 },
        { "one hertz off is resampled", 16, 44101.0, 1, 44101, 1, 44100 },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (juce::String (c.name) + ".wav");

        // A depth of 32 stands for float samples, which go through writeWithFormat; the integer
        // depths use writePcmWav. The channels of a file all carry the same tone, so this table
        // checks their number and not their order.
        if (c.bits == 32)
            writeWithFormat (file, "wav", std::vector<std::vector<float>> ((size_t) c.sourceChannels, sineSamples (440.0, c.rate, c.sourceFrames, 0.5)), c.rate, 32);
        else
            writePcmWav (file, IntChannels ((size_t) c.sourceChannels, sine16 (440.0, c.rate, c.sourceFrames)), c.bits, c.rate);

        juce::MemoryBlock block;
        double ratio = 0.0;
        ASSERT_TRUE (convert (file, block, ratio)) << c.name << ": " << error;

        const auto wav = parseSixteenBitWav (block);
        ASSERT_TRUE (wav.valid) << c.name;
        EXPECT_EQ (wav.channels, c.channels) << c.name;
        EXPECT_EQ (wav.frames, c.frames) << c.name;
        // The ratio is output rate over source rate, the factor that carries a source position to
        // the new file: 0.91875 for 48 kHz.
        EXPECT_DOUBLE_EQ (ratio, 44100.0 / c.rate) << c.name;
    }
}

TEST_F (SixteenBit44kConverterTest, AHeaderClaimingMoreFramesThanItsBytesConvertsWhatIsThere)
{
    // 1000 frames of 24-bit mono at 22.05 kHz under a header that claims a gigabyte of them.
    auto bytes = pcmWavBytes ({ sine16 (440.0, 22050.0, 1000) }, 24, 22050.0);
    // Both sizes are put in little-endian order, as WAV needs, before they overwrite the RIFF size
    // at byte 4 and the data size at byte 40. The RIFF size is 36 larger, so the two claims agree
    // with each other and only the real file length contradicts them.
    const uint32_t claimedData = juce::ByteOrder::swapIfBigEndian ((uint32_t) 1 << 30);
    const uint32_t claimedRiff = juce::ByteOrder::swapIfBigEndian (((uint32_t) 1 << 30) + 36u);
    bytes.copyFrom (&claimedRiff, 4, 4);
    bytes.copyFrom (&claimedData, 40, 4);
    const auto file = folder.getChildFile ("lying.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::MemoryBlock block;
    double ratio = 0.0;
    ASSERT_TRUE (convert (file, block, ratio)) << error;

    const auto wav = parseSixteenBitWav (block);
    ASSERT_TRUE (wav.valid);
    // The 1000 frames, and no more than the file's bytes (its header among them) could hold.
    EXPECT_GE (wav.frames, 2000);
    // A source frame takes 3 bytes and becomes two output frames. With a 44-byte header the file
    // has 3044 bytes, which puts the limit at 2029 frames, far below what the header claims.
    EXPECT_LE (wav.frames, 2 * file.getSize() / 3);
}

TEST_F (SixteenBit44kConverterTest, ResamplingKeepsPitchLevelAndChannelOrder)
{
    // Left a 1 kHz sine, right a constant: after resampling the sine must still line up with its
    // own time axis (a misplaced tap shifts it), and the constant keep its level.
    const double rate = 48000.0;
    // Different signals in the two channels make a swap visible, and float samples hold -0.25
    // exactly.
    const auto file = writeWithFormat (folder.getChildFile ("pair.wav"), "wav",
                                       { sineSamples (1000.0, rate, 9600, 0.5), constantSamples (9600, -0.25f) }, rate, 32);

    juce::MemoryBlock block;
    double ratio = 0.0;
    ASSERT_TRUE (convert (file, block, ratio)) << error;
    const auto wav = parseSixteenBitWav (block);
    ASSERT_TRUE (wav.valid);

    // Away from both ends, where the filter reaches past the input.
    double worstSine = 0.0, worstConstant = 0.0;

    for (int64_t j = 200; j < wav.frames - 200; ++j)
    {
        // Output frame j lies at j / 44100 seconds whatever the source rate was. A shift of a
        // single frame would miss by up to about 0.07, more than 2300 steps of 16 bits, so the
        // limit of 3 steps below leaves no room for one.
        const double expectedSine = 0.5 * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) j / 44100.0);
        worstSine = juce::jmax (worstSine, std::abs (wav.sample (j, 0) / 32768.0 - expectedSine));
        // Adding 0.25 gives the distance from the expected level of -0.25.
        worstConstant = juce::jmax (worstConstant, std::abs (wav.sample (j, 1) / 32768.0 + 0.25));
    }

    EXPECT_LT (worstSine, 3.0 / 32768.0);
    EXPECT_LT (worstConstant, 2.0 / 32768.0);
}

TEST_F (SixteenBit44kConverterTest, QuantisingDithersAndClampsAtFullScale)
{
    // Values beyond 1.0 need a float file, as integer samples can't hold them. The rate is already
    // 44.1 kHz, so nothing is resampled and these five stay at frames 0 to 4.
    std::vector<float> samples { 1.0f, -1.0f, 2.0f, -3.0f, 0.5f };
    const auto silence = constantSamples (1000, 0.0f);
    samples.insert (samples.end(), silence.begin(), silence.end());

    const auto file = writeWithFormat (folder.getChildFile ("loud.wav"), "wav", { samples }, 44100.0, 32);
    juce::MemoryBlock block;
    double ratio = 0.0;
    ASSERT_TRUE (convert (file, block, ratio)) << error;
    const auto wav = parseSixteenBitWav (block);
    ASSERT_TRUE (wav.valid);
    ASSERT_EQ (wav.frames, (int64_t) samples.size());

    // Full scale is 32768 steps, one more than a 16-bit sample can hold on the positive side, so
    // 1.0 and 2.0 both end at 32767. Without the clamp they could wrap to negative values.
    EXPECT_EQ (wav.sample (0, 0), 32767);
    EXPECT_EQ (wav.sample (1, 0), -32768);
    EXPECT_EQ (wav.sample (2, 0), 32767);
    EXPECT_EQ (wav.sample (3, 0), -32768);
    // 0.5 is 16384 steps, and dither may move it by one.
    EXPECT_NEAR (wav.sample (4, 0), 16384, 1);

    // Triangular dither of one step either way: silence becomes -1, 0 and +1, and not only 0.
    int nonZero = 0;

    for (int64_t j = 5; j < wav.frames; ++j)
    {
        EXPECT_LE (std::abs (wav.sample (j, 0)), 1);
        nonZero += wav.sample (j, 0) != 0 ? 1 : 0;
    }

    // Triangular dither passes half a step about a quarter of the time, so roughly 250 of the 1000
    // silent frames should differ from 0.
    EXPECT_GT (nonZero, 100);
}

TEST_F (SixteenBit44kConverterTest, TheSameSampleConvertsToTheSameBytes)
{
    // 24 bits at 48 kHz sends the file through both resampling and dither, so the dither must
    // repeat from one call to the next.
    const auto file = writePcmWav (folder.getChildFile ("tone.wav"), { sine16 (330.0, 48000.0, 4800), sine16 (440.0, 48000.0, 4800) }, 24, 48000.0);
    juce::MemoryBlock first, second;
    double ratio = 0.0;
    ASSERT_TRUE (convert (file, first, ratio)) << error;
    ASSERT_TRUE (convert (file, second, ratio)) << error;
    EXPECT_TRUE (first == second);
}

TEST_F (SixteenBit44kConverterTest, UnreadableSamplesNameTheirPath)
{
    const auto text = folder.getChildFile ("notes.wav");
    writeText (text, "not audio at all");

    // The last file is a WAV with no frames, which counts as unreadable just like a missing file
    // or plain text.
    const juce::File cases[] {
        folder.getChildFile ("missing.wav"),
        text,
        writePcmWav (folder.getChildFile ("empty.wav"), { std::vector<int>() }, 24),
    };

    for (const auto& file : cases)
    {
        juce::MemoryBlock block;
        double ratio = 0.0;
        EXPECT_FALSE (convert (file, block, ratio));
        EXPECT_EQ (error, "Couldn't read sample: " + file.getFullPathName());
    }
}

TEST_F (SixteenBit44kConverterTest, SavedContainerMovesLoopsToTheNewRate)
{
    Zone zone;
    // The loop points below are in source frames at 48 kHz. Saving has to scale them by the
    // converter's ratio: 4800 * 0.91875 = 4410 and 9600 * 0.91875 = 8820.
    zone.sampleFile = writePcmWav (folder.getChildFile ("loop.wav"), { sine16 (440.0, 48000.0, 48000) }, 24, 48000.0);
    zone.loopEnabled = true;
    zone.loopStart = 4800;
    zone.loopEnd = 9600;

    Instrument instrument;
    instrument.name = "Loop";
    instrument.zones = { zone };

    const auto file = folder.getChildFile ("loop.oin");
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, file, error, makeSixteenBit44kConverter())) << error;

    const auto loaded = InstrumentContainer::loadInstrumentContainer (file, error);
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (loaded->zones[0].loopStart, 4410);
    EXPECT_EQ (loaded->zones[0].loopEnd, 8820);
    // Counted in bytes: the 44-byte header plus 44099 mono frames of 2 bytes, one frame short of a
    // second for the same rounding reason as in the length table.
    EXPECT_EQ (loaded->zones[0].containerLength, 44 + 44099 * 2);
}

TEST_F (SixteenBit44kConverterTest, SoxReadsTheOutputAsSixteenBit44k)
{
    // Looks in two usual places to decide whether to skip, but the process below is started by
    // bare name and so found through the search path.
    if (! juce::File ("/usr/bin/sox").existsAsFile() && ! juce::File ("/usr/local/bin/sox").existsAsFile())
        GTEST_SKIP() << "sox is not installed; install the sox package to check the converter's WAV data with it.";

    const auto source = writePcmWav (folder.getChildFile ("source.wav"), { sine16 (440.0, 48000.0, 4800), sine16 (660.0, 48000.0, 4800) }, 24, 48000.0);
    juce::MemoryBlock block;
    double ratio = 0.0;
    ASSERT_TRUE (convert (source, block, ratio)) << error;

    const auto converted = folder.getChildFile ("converted.wav");
    writeBytes (converted, block.getData(), block.getSize());

    auto soxInfo = [&] (const char* option)
    {
        juce::ChildProcess sox;
        EXPECT_TRUE (sox.start (juce::StringArray { "sox", "--i", option, converted.getFullPathName() }));
        // Reading comes before waiting, so the child can't stall on a full output pipe.
        const auto output = sox.readAllProcessOutput().trim();
        sox.waitForProcessToFinish (10000);
        return output;
    };

    EXPECT_EQ (soxInfo ("-c"), "2");
    EXPECT_EQ (soxInfo ("-r"), "44100");
    EXPECT_EQ (soxInfo ("-p"), "16");
    // sox counts samples per channel, so 4800 stereo frames at 48 kHz give 4410 and not 8820.
    EXPECT_EQ (soxInfo ("-s"), "4410");
}
