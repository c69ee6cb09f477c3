/*
 * Builds audio files for the tests, mostly in memory and byte by byte, so that the samples a
 * reader should return are known exactly. The integer and float WAV builders share one routine
 * that writes a 44-byte header and then asks a callback for each sample in frame order. Other
 * formats go through a JUCE writer straight to disk. Channel data is taken as one vector per
 * channel; there must be at least one, and the first one's length sets the frame count for the
 * rest.
 */
#include "SampleFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvo::test
{
namespace
{
// The cast keeps the low 16 bits. JUCE's writeShort and writeInt store the low byte first, which
// is the order RIFF fields need.
void put16 (juce::MemoryOutputStream& out, int v)   { out.writeShort ((short) v); }
void put32 (juce::MemoryOutputStream& out, int v)   { out.writeInt (v); }

juce::MemoryBlock wavBytes (int numChannels, int frames, int bitsPerSample, int formatTag, double sampleRate,
                            const std::function<void (juce::MemoryOutputStream&, int channel, int frame)>& writeSample)
{
    const int bytesPerSample = bitsPerSample / 8;
    // Three stereo frames at 24 bits give 3 * 2 * 3 = 18 data bytes.
    const int dataBytes = frames * numChannels * bytesPerSample;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own 8-byte chunk head, so it is the 36 remaining header bytes
    // plus the data: 54 for 18 data bytes.
    put32 (out, 36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    put32 (out, 16);
    // 1 marks integer PCM and 3 marks IEEE float; the reader picks its sample decoding from this
    // tag together with the bit depth.
    put16 (out, formatTag);
    put16 (out, numChannels);
    put32 (out, (int) sampleRate);
    put32 (out, (int) sampleRate * numChannels * bytesPerSample);
    put16 (out, numChannels * bytesPerSample);
    put16 (out, bitsPerSample);
    out.write ("data", 4);
    put32 (out, dataBytes);

    // Frames are the outer loop because WAV interleaves channels: frame 0 of every channel comes
    // before frame 1.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < numChannels; ++c)
            writeSample (out, c, f);

    return out.getMemoryBlock();
}
} // namespace

juce::MemoryBlock pcmWavBytes (const IntChannels& channels, int bitsPerSample, double sampleRate)
{
    return wavBytes ((int) channels.size(), (int) channels[0].size(), bitsPerSample, 1, sampleRate,
                     [&] (juce::MemoryOutputStream& out, int c, int f)
                     {
                         const int v = channels[(size_t) c][(size_t) f];

                         if (bitsPerSample == 8)
                             out.writeByte ((char) (v + 128));   // 8-bit WAV is unsigned
                         else if (bitsPerSample == 16)
                             put16 (out, v);
                         else
                         {
                             // 24-bit samples go out low byte first in two's complement, so -2
                             // becomes fe ff ff.
                             out.writeByte ((char) (v & 0xff));
                             out.writeByte ((char) ((v >> 8) & 0xff));
                             out.writeByte ((char) ((v >> 16) & 0xff));
                         }
                     });
}

juce::MemoryBlock floatWavBytes (const std::vector<std::vector<float>>& channels, double sampleRate)
{
    return wavBytes ((int) channels.size(), (int) channels[0].size(), 32, 3, sampleRate,
                     [&] (juce::MemoryOutputStream& out, int c, int f) { out.writeFloat (channels[(size_t) c][(size_t) f]); });
}

juce::File writePcmWav (const juce::File& file, const IntChannels& channels, int bitsPerSample, double sampleRate)
{
    const auto bytes = pcmWavBytes (channels, bitsPerSample, sampleRate);
    writeBytes (file, bytes.getData(), bytes.getSize());
    return file;
}

juce::File writeWithFormat (const juce::File& file, const juce::String& format,
                            const std::vector<std::vector<float>>& channels, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> audioFormat;

    if (format == "aiff")       audioFormat = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac")  audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else if (format == "ogg")   audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    else                        audioFormat = std::make_unique<juce::WavAudioFormat>();

    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The function returns a value, which rules out gtest's ASSERT macros; hence EXPECT here and
    // an explicit return for a null writer below.
    EXPECT_TRUE (stream->openedOk()) << file.getFullPathName();

    const int quality = format == "ogg" ? 5 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(),
                                                                                  bitsPerSample, {}, quality));
    EXPECT_NE (writer, nullptr) << format;

    if (writer == nullptr)
        return file;

    stream.release();   // the writer owns it now

    std::vector<const float*> pointers;

    for (const auto& c : channels)
        pointers.push_back (c.data());

    // The writer goes out of scope on return, which completes the file before the caller can open
    // it.
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
    return file;
}

std::vector<int> sine16 (double frequency, double sampleRate, int frames, double amplitude)
{
    std::vector<int> samples ((size_t) frames);

    // Scaling by 32767 keeps amplitude 1.0 within 16 bits, with peaks at 32767 and -32767.
    for (int i = 0; i < frames; ++i)
        samples[(size_t) i] = (int) std::lround (amplitude * 32767.0 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));

    return samples;
}
} // namespace orvo::test
