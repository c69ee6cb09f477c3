#pragma once

#include "sampler/Zone.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    One zone of an instrument made playable: its own copy of the Zone, the MIDI channel whose
    notes it answers and its decoded audio.

    The sound is a passive description; SamplerVoice renders it and the synthesiser chooses among
    the sounds of a channel at each note-on. The constructor does all the work: it decodes the
    zone's audio into packed little-endian 16- or 24-bit integers (at most two channels) and, for
    container blocks, shares the result process-wide through a cache of weak references, so that
    the same instrument loaded into several channels, preloaded or reloaded is decoded once while
    any sound uses it. Sounds may be built on any thread; once built they never change, so the
    audio thread reads them without locking.
*/
class SamplerSound : public juce::SynthesiserSound
{
public:
    /** The decoded audio of one zone, immutable once built and shared between sounds. */
    struct Audio
    {
        std::array<std::vector<uint8_t>, 2> channelBytes;
        double sampleRate = 44100.0;
        bool is24Bit = false;
        int numFrames = 0;
        int numChannels = 0;
    };

    /** Decodes the zone. A missing, short, undecodable or oversized source leaves the sound with
        no frames (and a sentence in loadProblem where it is worth telling); it never throws. */
    SamplerSound (const Zone& zone, juce::AudioFormatManager& formats, int midiChannel);
    ~SamplerSound() override;

    /** True when the note lies within the zone's key range, both ends included. */
    bool appliesToNote (int midiNote) override;

    /** True for the MIDI channel the sound was built for. */
    bool appliesToChannel (int channel) override;

    Zone zone;
    std::shared_ptr<const Audio> audio;
    bool is24Bit = false;
    int numFrames = 0;
    int numChannels = 0;
    double sourceSampleRate = 44100.0;
    int midiChannel = 0;

    /** Why a source that was there could not be kept (too large, out of memory); empty otherwise. */
    juce::String loadProblem;

    /** Time spent reading container blocks, decoding and converting, in microseconds, and the
        number of sounds decoded and served from the cache. They only grow here; the template
        preload resets them before it prepares a template and logs them afterwards. */
    static std::atomic<int64_t> stageReadUs, stageDecodeUs, stageConvertUs;
    static std::atomic<int> stageDecodedZones, stageSharedZones;

    /** Zones whose decoded audio would exceed this many bytes are refused. */
    static constexpr int64_t maxZoneBytes = (int64_t) 1 << 31;

    /** The frames a reader can really give from a source of sourceBytes bytes: the length its
        header claims, cut to what the bytes hold (uncompressed) or could decode to (compressed),
        so that a lying header makes nobody allocate more. */
    static int64_t framesTheSourceHolds (const juce::AudioFormatReader& reader, int64_t sourceBytes) noexcept;

    /** True when the reader gives audio a sound can play: a channel, a usable rate and at least
        one frame of what the sourceBytes it reads from can hold. A source without it holds no
        playable audio, whatever its name says. */
    static bool readerHoldsAudio (const juce::AudioFormatReader& reader, int64_t sourceBytes) noexcept;

    /** True when a registered format reader opens the file (chosen by its extension, as for a
        zone's sample file) and the reader holds audio as above. Reads the header only. */
    static bool fileHoldsAudio (const juce::File& file, juce::AudioFormatManager& formats);

    /** The cache key of a container block: path, modification time (ms), size, offset, length. */
    static juce::String cacheKeyFor (const Zone& zone);

private:
    void decodeFrom (juce::AudioFormatReader& reader, int64_t sourceBytes, const juce::String& sourceName);
    void adopt (std::shared_ptr<const Audio> decoded) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerSound)
};
