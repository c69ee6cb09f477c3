// Standard MIDI Files built byte by byte for the MIDI reader tests.
#pragma once

#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orvo::test
{
/** Ticks per quarter note of the files the tests build. */
constexpr int ticks = 480;

/** One track chunk's events; deltas in ticks. Raw events can leave out the status byte to test
    running status. */
struct TrackBytes
{
    // Holds events alone; midiFileBytes() puts the MTrk name and the size in front of them.
    std::vector<std::uint8_t> bytes;

    // Writes the data as given after its delta. When the status byte is left out, a reader has to
    // reuse the one of the event before. Returning the track lets calls be chained.
    TrackBytes& raw (std::uint32_t delta, std::initializer_list<std::uint8_t> data)
    {
        writeVariableLength (delta);
        bytes.insert (bytes.end(), data);
        return *this;
    }

    // The channel is or-ed into the status byte, so it must lie in 0 to 15. A velocity of 0 makes
    // the event a release.
    TrackBytes& noteOn (std::uint32_t delta, int note, int velocity = 100, int channel = 0)
    {
        return raw (delta, { (std::uint8_t) (0x90 | channel), (std::uint8_t) note, (std::uint8_t) velocity });
    }

    TrackBytes& noteOff (std::uint32_t delta, int note, int channel = 0)
    {
        return raw (delta, { (std::uint8_t) (0x80 | channel), (std::uint8_t) note, 64 });
    }

    // The tempo is stored in 24 bits, high byte first: 500000 becomes 07 a1 20, which is 120 BPM.
    TrackBytes& tempo (std::uint32_t delta, std::uint32_t microsecondsPerQuarter)
    {
        return raw (delta, { 0xff, 0x51, 3, (std::uint8_t) (microsecondsPerQuarter >> 16),
                             (std::uint8_t) (microsecondsPerQuarter >> 8), (std::uint8_t) microsecondsPerQuarter });
    }

    // The denominator is given as a power of two: numerator 6 with exponent 3 is 6/8.
    TrackBytes& timeSignature (std::uint32_t delta, int numerator, int exponent)
    {
        return raw (delta, { 0xff, 0x58, 4, (std::uint8_t) numerator, (std::uint8_t) exponent, 24, 8 });
    }

    // Negative values count flats and are stored in two's complement, so -2 becomes 0xfe.
    TrackBytes& keySignature (std::uint32_t delta, int sharps, bool minor)
    {
        return raw (delta, { 0xff, 0x59, 2, (std::uint8_t) (std::int8_t) sharps, (std::uint8_t) (minor ? 1 : 0) });
    }

    // The delta counts from the event before, so it sets how far the track runs on after its last
    // note-off.
    TrackBytes& endOfTrack (std::uint32_t delta = 0)
    {
        return raw (delta, { 0xff, 0x2f, 0 });
    }

    // Writes groups of seven bits, highest first, with the top bit set on all but the last: 480
    // becomes 83 60. Five bytes are enough for 32 bits.
    void writeVariableLength (std::uint32_t value)
    {
        std::uint8_t buffer[5];
        int count = 0;
        // The lowest group is written last, so it has no continuation bit. Storing it before the
        // loop gives a value of 0 its one byte.
        buffer[count++] = (std::uint8_t) (value & 0x7f);

        while ((value >>= 7) != 0)
            buffer[count++] = (std::uint8_t) ((value & 0x7f) | 0x80);

        while (count > 0)
            bytes.push_back (buffer[--count]);
    }
};

/** The bytes of a whole file: header, then one MTrk chunk per track. */
inline std::vector<std::uint8_t> midiFileBytes (int format, int ticksPerQuarter, const std::vector<TrackBytes>& tracks)
{
    // Numbers are big-endian: 480 ticks become 01 e0 at offsets 12 and 13.
    std::vector<std::uint8_t> out { 'M', 'T', 'h', 'd', 0, 0, 0, 6,
                                    0, (std::uint8_t) format,
                                    (std::uint8_t) (tracks.size() >> 8), (std::uint8_t) tracks.size(),
                                    (std::uint8_t) (ticksPerQuarter >> 8), (std::uint8_t) ticksPerQuarter };

    for (const auto& track : tracks)
    {
        // The size leaves out the eight bytes of the chunk's own name and size.
        const auto size = (std::uint32_t) track.bytes.size();
        out.insert (out.end(), { 'M', 'T', 'r', 'k', (std::uint8_t) (size >> 24), (std::uint8_t) (size >> 16),
                                 (std::uint8_t) (size >> 8), (std::uint8_t) size });
        out.insert (out.end(), track.bytes.begin(), track.bytes.end());
    }

    return out;
}

inline juce::File writeMidiFile (const juce::File& file, const std::vector<std::uint8_t>& bytes)
{
    writeBytes (file, bytes.data(), bytes.size());
    return file;
}
} // namespace orvo::test
