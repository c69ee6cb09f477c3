/*
 * Decodes the sample of one zone while the sound is being constructed and holds it as packed 16 or
 * 24 bit integers, low byte first, with one byte array per channel and two channels at most. A
 * zone inside a container first looks for audio that a living sound already holds; otherwise its
 * block is read, decoded and entered in the shared map. A plain sample file is decoded directly.
 * Both ways go through decodeFrom, which checks the reader's claims against the bytes present
 * before allocating, and end in adopt. A failure leaves the sound without audio instead of
 * throwing on lack of memory.
 */
#include "sampler/SamplerSound.h"

#include "base/FileModificationTime.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>


#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <new>

// Totals over all sounds, in microseconds for the times. They are atomic because sounds may be
// constructed on several threads at once.
std::atomic<int64_t> SamplerSound::stageReadUs { 0 };
std::atomic<int64_t> SamplerSound::stageDecodeUs { 0 };
std::atomic<int64_t> SamplerSound::stageConvertUs { 0 };
std::atomic<int> SamplerSound::stageDecodedZones { 0 };
std::atomic<int> SamplerSound::stageSharedZones { 0 };

namespace
{
// Decoded container blocks by cache key. Only weak references: the cache never keeps audio alive,
// it only lets a second sound find audio that a living sound already holds.
std::map<juce::String, std::weak_ptr<const void>> sharedAudio;
// Held for looking up and entering audio but not while reading or decoding, so threads do not wait
// for each other's files.
std::mutex sharedAudioLock;

// Number of map entries above which a new entry triggers the removal of expired ones.
constexpr size_t sweepThreshold = 4096;
// Bounds the float scratch buffer: 65536 frames of two channels take 512 KB however long the
// sample is.
constexpr int chunkFrames = 65536;

// Compressed formats can pack long silences very tightly, but no codec we read gets near this
// many frames per byte; it bounds what a lying length field can make us allocate.
constexpr int64_t maxCompressedFramesPerByte = 4096;

/** Adds the time of its own lifetime to one of the stage counters. */
class StageTimer
{
public:
    explicit StageTimer (std::atomic<int64_t>& counterToAddTo) noexcept
        : counter (counterToAddTo), start (juce::Time::getHighResolutionTicks()) {}

    // Also runs on early returns and exceptions, so failed stages count towards the time.
    ~StageTimer()
    {
        const auto elapsed = juce::Time::getHighResolutionTicks() - start;
        // Seconds first, then microseconds: 5,000,000 ticks at 10,000,000 per second add 500,000.
        counter += (int64_t) ((double) elapsed / (double) juce::Time::getHighResolutionTicksPerSecond() * 1000000.0);
    }

private:
    std::atomic<int64_t>& counter;
    const juce::int64 start;
};

// These are the names JUCE's own readers report. For such data the byte count gives a direct limit
// on the frames.
bool isUncompressedFormat (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

inline void store16 (uint8_t* dest, float x) noexcept
{
    // The upper limit matters: 1.0 scales to 32768, which would wrap to -32768 in 16 bits. 0.5
    // gives 16384, stored as 00 40.
    const auto v = (int) std::lrint (juce::jlimit (-32768.0f, 32767.0f, x * 32768.0f));
    dest[0] = (uint8_t) (v & 0xff);
    dest[1] = (uint8_t) ((v >> 8) & 0xff);
}

inline void store24 (uint8_t* dest, float x) noexcept
{
    // Double precision: a float cannot hold every 24-bit step near full scale.
    const auto v = (int) std::lrint (juce::jlimit (-8388608.0, 8388607.0, (double) x * 8388608.0));
    // Negative values keep their two's complement form: -0.5 gives -4194304, stored as 00 00 c0.
    dest[0] = (uint8_t) (v & 0xff);
    dest[1] = (uint8_t) ((v >> 8) & 0xff);
    dest[2] = (uint8_t) ((v >> 16) & 0xff);
}
} // namespace

// Modification time and size are part of the key, so a container rewritten on disk does not find
// audio decoded from its old content. Offset and length tell apart the blocks within one
// container.
juce::String SamplerSound::cacheKeyFor (const Zone& z)
{
    const auto& file = z.containerFile;
    const auto exists = file.existsAsFile();

    return file.getFullPathName()
         + "|" + juce::String ((juce::int64) (exists ? fileModificationTimeMs (file) : 0))
         + "|" + juce::String ((juce::int64) (exists ? file.getSize() : 0))
         + "|" + juce::String ((juce::int64) z.containerOffset)
         + "|" + juce::String ((juce::int64) z.containerLength)
         + "|full";
}

SamplerSound::SamplerSound (const Zone& zoneToPlay, juce::AudioFormatManager& formats, int channel)
    : zone (zoneToPlay), midiChannel (channel)
{
    try
    {
        if (zone.usesContainerBlock())
        {
            const auto key = cacheKeyFor (zone);

            {
                std::lock_guard<std::mutex> guard (sharedAudioLock);
                auto found = sharedAudio.find (key);

                if (found != sharedAudio.end())
                {
                    // lock() gives null once the last sound holding the audio has gone; the block
                    // is then decoded again. The cast back is valid because only Audio objects are
                    // entered in the map.
                    if (auto shared = std::static_pointer_cast<const Audio> (found->second.lock()))
                    {
                        adopt (std::move (shared));
                        ++stageSharedZones;
                        return;
                    }
                }
            }

            juce::MemoryBlock block;

            {
                StageTimer timer (stageReadUs);
                // The length is compared with what remains after the offset, which avoids a sum
                // that could overflow: in a file of 1000 bytes, offset 900 with length 200 is
                // refused because only 100 remain. The int limit is there because read takes an
                // int count.
                juce::FileInputStream in (zone.containerFile);

                // The block must lie inside the file before anything is allocated for it.
                if (in.failedToOpen() || zone.containerOffset < 0
                    || zone.containerLength > in.getTotalLength() - zone.containerOffset
                    || zone.containerLength > (int64_t) std::numeric_limits<int>::max()
                    || ! in.setPosition (zone.containerOffset))
                    return;

                block.setSize ((size_t) zone.containerLength);

                // A short read gives up the whole block, so no truncated data reaches a decoder.
                if (in.read (block.getData(), (int) block.getSize()) != (int) block.getSize())
                    return;
            }

            std::unique_ptr<juce::AudioFormatReader> reader;

            {
                StageTimer timer (stageDecodeUs);
                // The stream reads the block's memory without copying it (false), so the block has
                // to outlive the reader.
                reader.reset (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (block, false)));
            }

            if (reader == nullptr)
                return;

            decodeFrom (*reader, (int64_t) block.getSize(), zone.containerFile.getFullPathName());
            reader.reset();

            if (audio != nullptr)
            {
                std::lock_guard<std::mutex> guard (sharedAudioLock);
                // Assignment also replaces an expired entry left under the same key.
                sharedAudio[key] = std::static_pointer_cast<const void> (audio);

                if (sharedAudio.size() > sweepThreshold)
                {
                    // Without this sweep the keys of sounds long gone would pile up.
                    for (auto it = sharedAudio.begin(); it != sharedAudio.end();)
                        it = it->second.expired() ? sharedAudio.erase (it) : std::next (it);
                }
            }

            return;
        }

        // An empty zone ends here without audio, which is how a sound can be made first and given
        // shared audio afterwards.
        if (! zone.sampleFile.existsAsFile())
            return;

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (zone.sampleFile));

        if (reader != nullptr)
            decodeFrom (*reader, zone.sampleFile.getSize(), zone.sampleFile.getFullPathName());
    }
    catch (const std::bad_alloc&)
    {
        // One zone that does not fit in memory must not take the whole application down.
        audio.reset();
        // Entering audio in the map can still run out of memory after adopt has set these fields,
        // so they are reset along with the audio.
        is24Bit = false;
        numFrames = numChannels = 0;
        sourceSampleRate = 44100.0;
        loadProblem = "Not enough memory to decode the sample in " + (zone.usesContainerBlock() ? zone.containerFile : zone.sampleFile).getFullPathName();
    }
}

SamplerSound::~SamplerSound() = default;

int64_t SamplerSound::framesTheSourceHolds (const juce::AudioFormatReader& reader, int64_t sourceBytes) noexcept
{
    const int64_t claimed = reader.lengthInSamples;

    if (isUncompressedFormat (reader))
    {
        // Bits are rounded up to whole bytes, and the minimum of 1 prevents a division by zero.
        // Stereo at 16 bits takes 4 bytes a frame, so 400 bytes hold 100 frames whatever length
        // the header claims.
        const int64_t bytesPerFrame = juce::jmax ((int64_t) 1, (int64_t) reader.numChannels * (int64_t) ((reader.bitsPerSample + 7) / 8));
        return juce::jmin (claimed, sourceBytes / bytesPerFrame);
    }

    return juce::jmin (claimed, sourceBytes * maxCompressedFramesPerByte);
}

bool SamplerSound::readerHoldsAudio (const juce::AudioFormatReader& reader, int64_t sourceBytes) noexcept
{
    // The length must fit an int because numFrames is one.
    if (reader.numChannels < 1 || reader.lengthInSamples < 1 || reader.lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
        return false;

    // Without a usable rate the voice could not step through the sample at all.
    if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0.0)
        return false;

    return framesTheSourceHolds (reader, sourceBytes) >= 1;
}

// Opens the reader but decodes nothing. A file accepted here can still be refused by decodeFrom
// for its decoded size.
bool SamplerSound::fileHoldsAudio (const juce::File& file, juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile())
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr && readerHoldsAudio (*reader, file.getSize());
}

void SamplerSound::decodeFrom (juce::AudioFormatReader& reader, int64_t sourceBytes, const juce::String& sourceName)
{
    if (! readerHoldsAudio (reader, sourceBytes))
        return;

    // Floating-point sources are stored as 24 bit too, so values beyond full scale are clipped.
    const bool use24 = reader.usesFloatingPointData || reader.bitsPerSample > 16;
    const int bytesPerSample = use24 ? 3 : 2;
    // Channels after the second are dropped.
    const int keptChannels = juce::jmin (2, (int) reader.numChannels);

    const auto frames = framesTheSourceHolds (reader, sourceBytes);

    // Measures the decoded size, not the file's: one minute of 24-bit stereo at 44100 Hz is
    // 2,646,000 frames of 6 bytes, or 15,876,000 bytes.
    if (frames * bytesPerSample * keptChannels > maxZoneBytes)
    {
        loadProblem = "The sample in " + sourceName + " is too large to load (more than "
                    + juce::String (maxZoneBytes / (1024 * 1024)) + " MB decoded).";
        return;
    }

    // Filled apart from the sound and adopted only when complete, so running out of memory midway
    // leaves no partial audio behind.
    auto decoded = std::make_shared<Audio>();
    decoded->is24Bit = use24;
    decoded->numChannels = keptChannels;
    decoded->numFrames = (int) frames;
    decoded->sampleRate = reader.sampleRate;

    for (int c = 0; c < keptChannels; ++c)
        decoded->channelBytes[(size_t) c].assign ((size_t) frames * (size_t) bytesPerSample, 0);

    juce::AudioBuffer<float> scratch (keptChannels, (int) juce::jmin ((int64_t) chunkFrames, frames));

    for (int64_t start = 0; start < frames; start += chunkFrames)
    {
        // The last chunk is shorter: 150,000 frames are read as 65536, 65536 and 18928.
        const int count = (int) juce::jmin ((int64_t) chunkFrames, frames - start);

        {
            StageTimer timer (stageDecodeUs);
            // Keeps the previous chunk's samples out of frames that a read leaves unwritten.
            scratch.clear();
            reader.read (scratch.getArrayOfWritePointers(), keptChannels, start, count);
        }

        StageTimer timer (stageConvertUs);

        for (int c = 0; c < keptChannels; ++c)
        {
            const float* src = scratch.getReadPointer (c);
            uint8_t* dest = decoded->channelBytes[(size_t) c].data() + (size_t) start * (size_t) bytesPerSample;

            if (use24)
                for (int i = 0; i < count; ++i)
                    store24 (dest + i * 3, src[i]);
            else
                for (int i = 0; i < count; ++i)
                    store16 (dest + i * 2, src[i]);
        }
    }

    adopt (std::move (decoded));
    ++stageDecodedZones;
}

// Shared and freshly decoded audio both come through here, so the copied fields agree with the
// audio in either case. The pointer must not be null.
void SamplerSound::adopt (std::shared_ptr<const Audio> decoded) noexcept
{
    audio = std::move (decoded);
    is24Bit = audio->is24Bit;
    numFrames = audio->numFrames;
    numChannels = audio->numChannels;
    sourceSampleRate = audio->sampleRate;
}

// Both ends belong to the range, so equal low and high notes give a single key. Velocity and round
// robin are not tested here.
bool SamplerSound::appliesToNote (int midiNote)
{
    return zone.loNote <= midiNote && midiNote <= zone.hiNote;
}

// JUCE's synthesiser starts a sound only when this and appliesToNote both agree, which keeps the
// channels' instruments apart within one synth.
bool SamplerSound::appliesToChannel (int channel)
{
    return channel == midiChannel;
}
