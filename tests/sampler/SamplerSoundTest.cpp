/*
 * Writes small audio files into a temporary folder, builds a SamplerSound from a Zone that points
 * at each, and compares the stored bytes with the samples that went in. A sound is loaded entirely
 * in its constructor, so a test prepares the file and zone first and then only inspects the
 * result. Decoded audio is read back through one helper that undoes the 16-bit or 24-bit packing.
 * The later tests cover sources that give no audio, blocks shared between sounds through static
 * counters, and note and channel matching.
 */
#include "SampleFiles.h"
#include "sampler/InstrumentContainer.h"
#include "sampler/SamplerSound.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvo::test;

namespace
{
// Turns one packed frame back into a signed integer at the source's own scale. Neither the audio
// pointer nor the frame index is checked, so tests assert the frame count before calling it.
int packedSample (const SamplerSound& sound, int channel, int frame)
{
    const auto& bytes = sound.audio->channelBytes[(size_t) channel];

    if (sound.is24Bit)
    {
        const auto* p = bytes.data() + frame * 3;
        // The three little-endian bytes go into the top of a 32-bit word so that the shift back
        // down copies the sign bit: FF FF FF becomes 0xFFFFFF00, then -1.
        return (int32_t) ((uint32_t) p[0] << 8 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 24) >> 8;
    }

    const auto* p = bytes.data() + frame * 2;
    // Narrowing to 16 bits before widening to int restores the sign: bytes 00 80 give 0x8000,
    // which is -32768.
    return (int16_t) (uint16_t) (p[0] | p[1] << 8);
}

Zone zoneForFile (const juce::File& file)
{
    Zone zone;
    zone.sampleFile = file;
    return zone;
}

struct SamplerSoundTest : ::testing::Test
{
    // A format manager starts with no formats, so this has to run before any test constructs a
    // sound.
    SamplerSoundTest()  { formats.registerBasicFormats(); }

    juce::AudioFormatManager formats;
    TemporaryFolder folder;
};
} // namespace

TEST_F (SamplerSoundTest, SixteenBitWavDecodesBitExactAndMonoKeepsOneChannel)
{
    // Both extremes and the values next to zero are included because a detour through scaled or
    // rounded floats would show up there first.
    const std::vector<int> samples { 0, 1, -1, 32767, -32768, 12345, -23456, 7 };
    const auto file = writePcmWav (folder.getChildFile ("mono16.wav"), { samples }, 16, 48000.0);

    SamplerSound sound (zoneForFile (file), formats, 3);

    ASSERT_EQ (sound.numFrames, (int) samples.size());
    EXPECT_EQ (sound.numChannels, 1);
    EXPECT_FALSE (sound.is24Bit);
    EXPECT_DOUBLE_EQ (sound.sourceSampleRate, 48000.0);
    // A mono source leaves the second channel empty instead of storing a copy; the 8 samples take
    // 16 bytes in the first.
    EXPECT_TRUE (sound.audio->channelBytes[1].empty());
    EXPECT_EQ (sound.audio->channelBytes[0].size(), samples.size() * 2);

    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ (packedSample (sound, 0, (int) i), samples[i]) << "frame " << i;
}

TEST_F (SamplerSoundTest, PackingFollowsTheSourceFormat)
{
    // 8-bit stays 16-bit (scaled by 256); 24-bit integers are kept exactly.
    const auto eightBit = writePcmWav (folder.getChildFile ("eight.wav"), { { 0, 127, -128, 5 } }, 8);
    SamplerSound fromEight (zoneForFile (eightBit), formats, 1);
    ASSERT_EQ (fromEight.numFrames, 4);
    EXPECT_FALSE (fromEight.is24Bit);
    // 127 * 256 is 32512 and -128 * 256 is -32768, so the whole 8-bit range fits in 16 bits
    // without clipping.
    EXPECT_EQ (packedSample (fromEight, 0, 1), 127 * 256);
    EXPECT_EQ (packedSample (fromEight, 0, 2), -128 * 256);

    // The first two values are the limits of 24 bits. 4660 is 0x1234, whose differing bytes reveal
    // a wrong byte order.
    const std::vector<int> samples24 { 8388607, -8388608, 1, -1, 4660 };
    const auto twentyFour = writePcmWav (folder.getChildFile ("s24.wav"), { samples24, samples24 }, 24);
    SamplerSound from24 (zoneForFile (twentyFour), formats, 1);
    ASSERT_EQ (from24.numFrames, 5);
    EXPECT_TRUE (from24.is24Bit);
    EXPECT_EQ (from24.numChannels, 2);

    for (size_t i = 0; i < samples24.size(); ++i)
        EXPECT_EQ (packedSample (from24, 1, (int) i), samples24[i]);
}

TEST_F (SamplerSoundTest, FloatSourcesAreStored24BitAndClipped)
{
    // Full scale is 8388608, so 0.5 gives 4194304. Positive 1.0 would land one above the largest
    // 24-bit value and is held at 8388607, while -1.0 fits exactly.
    const struct { float value; int expected; } cases[] {
        { 1.5f, 8388607 }, { 1.0f, 8388607 }, { -1.0f, -8388608 }, { -1.5f, -8388608 },
        { 0.5f, 4194304 }, { 0.0f, 0 }, { -0.25f, -2097152 },
    };

    std::vector<float> samples;

    for (const auto& c : cases)
        samples.push_back (c.value);

    const auto bytes = floatWavBytes ({ samples });
    const auto file = folder.getChildFile ("float.wav");
    writeBytes (file, bytes.getData(), bytes.getSize());

    SamplerSound sound (zoneForFile (file), formats, 1);
    ASSERT_EQ (sound.numFrames, (int) samples.size());
    EXPECT_TRUE (sound.is24Bit);

    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ (packedSample (sound, 0, (int) i), cases[i].expected) << cases[i].value;
}

TEST_F (SamplerSoundTest, SixChannelFileKeepsItsFirstTwoChannels)
{
    IntChannels channels;

    // Channel 0 holds 100, -100, 0 and channel 1 holds 200, -200, 7. Every channel differs, so a
    // downmix or a swapped channel cannot pass.
    for (int c = 0; c < 6; ++c)
        channels.push_back ({ 100 * (c + 1), -100 * (c + 1), 7 * c });

    SamplerSound sound (zoneForFile (writePcmWav (folder.getChildFile ("six.wav"), channels, 16)), formats, 1);

    ASSERT_EQ (sound.numChannels, 2);
    ASSERT_EQ (sound.numFrames, 3);

    for (int f = 0; f < 3; ++f)
    {
        EXPECT_EQ (packedSample (sound, 0, f), channels[0][(size_t) f]);
        EXPECT_EQ (packedSample (sound, 1, f), channels[1][(size_t) f]);
    }
}

TEST_F (SamplerSoundTest, DecodesAiffFlacAndOgg)
{
    std::vector<float> ramp (2000);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) std::sin ((double) i * 0.05) * 0.5f;

    // Ogg is lossy, so its values are not compared. It is expected in 24-bit storage although
    // written with a 16-bit setting, whereas AIFF and FLAC follow their integer depth.
    const struct { const char* format; const char* name; int bits; bool exact; bool expect24; } cases[] {
        { "aiff", "a.aiff", 16, true, false },
        { "flac", "f.flac", 24, true, true },
        { "ogg", "o.ogg", 16, false, true },
    };

    for (const auto& c : cases)
    {
        const auto file = writeWithFormat (folder.getChildFile (c.name), c.format, { ramp, ramp }, 44100.0, c.bits);
        SamplerSound sound (zoneForFile (file), formats, 1);

        EXPECT_EQ (sound.numChannels, 2) << c.format;
        EXPECT_DOUBLE_EQ (sound.sourceSampleRate, 44100.0) << c.format;
        EXPECT_EQ (sound.is24Bit, c.expect24) << c.format;

        if (c.exact)
        {
            ASSERT_EQ (sound.numFrames, (int) ramp.size()) << c.format;
            // Dividing by the full scale of the stored depth brings the integer back to the ramp's
            // range; the tolerance is two integer steps.
            const double scale = c.bits == 16 ? 32768.0 : 8388608.0;
            EXPECT_NEAR (packedSample (sound, 0, 100) / scale, ramp[100], 2.0 / scale) << c.format;
        }
        else
        {
            EXPECT_GE (sound.numFrames, (int) ramp.size() - 1) << c.format;
        }
    }
}

TEST_F (SamplerSoundTest, UnusableSourcesGiveAnEmptySound)
{
    const auto garbage = folder.getChildFile ("garbage.wav");
    writeText (garbage, "this is not audio at all");

    const auto truncatedContainer = folder.getChildFile ("short.oin");
    writeText (truncatedContainer, "ORVOGIN1 and a few bytes");

    // Offset 8 lies inside the 24-byte file, but 1000 bytes from there run past its end.
    Zone pastTheEnd;
    pastTheEnd.containerFile = truncatedContainer;
    pastTheEnd.containerOffset = 8;
    pastTheEnd.containerLength = 1000;

    // The block would end at -5 + 4 = -1, so comparing only its end with the file size would let
    // it through.
    Zone negativeOffset = pastTheEnd;
    negativeOffset.containerOffset = -5;
    negativeOffset.containerLength = 4;

    const Zone zones[] { zoneForFile (folder.getChildFile ("missing.wav")), zoneForFile (garbage), zoneForFile ({}), pastTheEnd, negativeOffset };

    for (const auto& zone : zones)
    {
        // Construction must complete even without usable audio; the sample rate then still reads
        // 44100.
        SamplerSound sound (zone, formats, 1);
        EXPECT_EQ (sound.numFrames, 0);
        EXPECT_EQ (sound.audio, nullptr);
        EXPECT_DOUBLE_EQ (sound.sourceSampleRate, 44100.0);
    }
}

TEST_F (SamplerSoundTest, HeaderClaimingMoreFramesThanTheFileHoldsKeepsOnlyWhatIsThere)
{
    std::vector<int> samples (100);

    for (int i = 0; i < 100; ++i)
        samples[(size_t) i] = i * 300 - 15000;

    auto bytes = pcmWavBytes ({ samples }, 16);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    const uint32_t claimed = 0x7ffffff0;   // about two thousand million bytes of data
    // Byte 40 is the data chunk's size field in a plain 44-byte WAV header, so this relies on the
    // helper writing that layout. The copy uses the host's byte order, which must be little-endian
    // to match WAV.
    std::memcpy (data + 40, &claimed, 4);
    const auto file = folder.getChildFile ("liar.wav");
    writeBytes (file, bytes.getData(), bytes.getSize());

    SamplerSound sound (zoneForFile (file), formats, 1);

    ASSERT_GE (sound.numFrames, 100);
    // Upper bound: the whole file counted as 16-bit mono frames. With a 44-byte header that is 244
    // / 2 = 122, so a few extra frames are tolerated but not the claimed billion.
    EXPECT_LE ((size_t) sound.numFrames, bytes.getSize() / 2);

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (packedSample (sound, 0, i), samples[(size_t) i]);
}

TEST_F (SamplerSoundTest, ZoneLargerThanTheLimitIsRefusedWithASentence)
{
    // A sparse file: its size says 2.5 GB of 16-bit stereo, it occupies almost nothing on disk.
    auto bytes = pcmWavBytes ({ { 1, 2, 3 }, { 4, 5, 6 } }, 16);
    auto* data = static_cast<uint8_t*> (bytes.getData());
    // The claim is close to 4 GB, so the file's real length is the smaller of the two and decides
    // the frame count.
    const uint32_t claimed = 0xfffffff0;
    std::memcpy (data + 40, &claimed, 4);
    const auto file = folder.getChildFile ("huge.wav");
    writeBytes (file, bytes.getData(), bytes.getSize());
    // The cast on the first factor makes the product 64-bit; 2621440000 would overflow an int.
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) 2500 * 1024 * 1024);

    SamplerSound sound (zoneForFile (file), formats, 1);

    EXPECT_EQ (sound.numFrames, 0);
    EXPECT_EQ (sound.audio, nullptr);
    EXPECT_TRUE (sound.loadProblem.contains (file.getFullPathName())) << sound.loadProblem;
    EXPECT_TRUE (sound.loadProblem.contains ("too large")) << sound.loadProblem;
}

TEST_F (SamplerSoundTest, ContainerBlocksAreSharedWhileASoundHoldsThem)
{
    Instrument instrument;
    instrument.name = "Shared";

    for (int i = 0; i < 2; ++i)
    {
        Zone zone;
        zone.sampleFile = writePcmWav (folder.getChildFile ("z" + juce::String (i) + ".wav"), { sine16 (440.0 * (i + 1), 44100.0, 500) }, 16);
        instrument.zones.push_back (zone);
    }

    const auto container = folder.getChildFile ("shared.oin");
    juce::String error;
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, container, error, {})) << error;
    auto loaded = InstrumentContainer::loadInstrumentContainer (container, error);
    ASSERT_NE (loaded, nullptr) << error;

    // The counters are static and keep counting across sounds and tests, so only differences from
    // these starting values mean anything.
    const int decodedBefore = SamplerSound::stageDecodedZones;
    const int sharedBefore = SamplerSound::stageSharedZones;

    // The first two sounds use the same zone on different channels and must point at one block.
    // With the other zone that makes two decodes and one share.
    auto first = std::make_unique<SamplerSound> (loaded->zones[0], formats, 1);
    auto second = std::make_unique<SamplerSound> (loaded->zones[0], formats, 2);
    auto other = std::make_unique<SamplerSound> (loaded->zones[1], formats, 2);

    EXPECT_EQ (first->numFrames, 500);
    EXPECT_EQ (first->audio, second->audio);
    EXPECT_NE (first->audio, other->audio);
    EXPECT_EQ (SamplerSound::stageDecodedZones - decodedBefore, 2);
    EXPECT_EQ (SamplerSound::stageSharedZones - sharedBefore, 1);

    // Once no sound holds the block, the next sound decodes it again.
    first.reset();
    // Both owners have to go, since either one alone would keep the block alive.
    second.reset();
    SamplerSound third (loaded->zones[0], formats, 1);
    EXPECT_EQ (third.numFrames, 500);
    EXPECT_EQ (SamplerSound::stageDecodedZones - decodedBefore, 3);

    // A rewritten container (new size) gives a new key: decoded again though a sound holds the old one.
    instrument.name = "Shared, renamed so the file grows";
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, container, error, {})) << error;
    auto reloaded = InstrumentContainer::loadInstrumentContainer (container, error);
    ASSERT_NE (reloaded, nullptr) << error;
    SamplerSound fourth (reloaded->zones[0], formats, 1);
    EXPECT_EQ (fourth.numFrames, 500);
    // The third sound is still alive here, so its block's address cannot have been reused and
    // differing pointers really mean separate blocks.
    EXPECT_NE (fourth.audio, third.audio);
    EXPECT_EQ (SamplerSound::stageDecodedZones - decodedBefore, 4);
}

TEST_F (SamplerSoundTest, AppliesToItsKeyRangeInclusiveAndItsChannelOnly)
{
    // This file is never created: key range and channel matching must work without any audio.
    Zone zone = zoneForFile (folder.getChildFile ("none.wav"));
    zone.loNote = 40;
    zone.hiNote = 44;
    SamplerSound sound (zone, formats, 5);

    EXPECT_FALSE (sound.appliesToNote (39));
    EXPECT_TRUE (sound.appliesToNote (40));
    EXPECT_TRUE (sound.appliesToNote (44));
    EXPECT_FALSE (sound.appliesToNote (45));
    EXPECT_TRUE (sound.appliesToChannel (5));
    EXPECT_FALSE (sound.appliesToChannel (0));
    EXPECT_FALSE (sound.appliesToChannel (6));

    // With the low note above the high one the range is empty; the bounds must not be swapped, so
    // all 128 MIDI notes are refused.
    zone.loNote = 50;
    zone.hiNote = 49;
    SamplerSound inverted (zone, formats, 5);

    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (inverted.appliesToNote (note));
}
