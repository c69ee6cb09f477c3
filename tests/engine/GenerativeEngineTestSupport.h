// Builders of small in-memory templates and a recorder of rendered note events, shared by the
// engine's tests.
#pragma once

#include "engine/GenerativeEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace orvo::test
{
struct RenderedEvent
{
    int64_t sample;   // absolute sample: block start + offset
    bool noteOn;
    int channel;
    int note;
    int velocity;
    int offset;       // offset inside its block
    int blockSize;

    bool operator== (const RenderedEvent& other) const noexcept
    {
        return sample == other.sample && noteOn == other.noteOn && channel == other.channel
            && note == other.note && velocity == other.velocity;
    }
};

/** A generative part with the rules a new part gets, on the given channel. */
inline GenerativePart makePart (int channel, GenerativeTemplate::Mode mode = GenerativeTemplate::Major)
{
    GenerativePart part;
    part.name = "Part " + juce::String (channel);
    part.midiChannel = channel;
    part.scaleRule = GenerativeTemplate::defaultScaleRule (mode);
    part.nextNoteRule = { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 };
    part.harmonyRule = { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 };
    part.rhythmRule = { 10, 15, 30, 25, 70, 20, 60, 15, 25 };
    return part;
}

/** A part that can only ever play one pitch, one length and one velocity. */
inline GenerativePart makeDeterminedPart (int channel, int note, int rhythmIndex, int velocity)
{
    auto part = makePart (channel);
    part.pitchRangeLow = part.pitchRangeHigh = note;
    part.scaleRule.fill (100);
    part.nextNoteRule.fill (100);
    part.harmonyRule.fill (100);
    part.rhythmRule.fill (0);
    part.rhythmRule[(size_t) rhythmIndex] = 100;
    part.velocityMin = part.velocityMax = velocity;
    part.articulation = 1.0f;
    return part;
}

/** A template in C major at 120 BPM in 4/4 holding the parts. */
inline GenerativeTemplate makeTemplate (std::vector<GenerativePart> parts, int key = 0)
{
    GenerativeTemplate t;
    t.name = "Test";
    t.key = key;
    t.tempoBpm = 120.0;
    t.parts = std::move (parts);
    return t;
}

/** Installs the template at 48 kHz with a fixed seed. */
inline void install (GenerativeEngine& engine, GenerativeTemplate t, int64_t seed = 1234)
{
    engine.setSampleRate (48000.0);
    engine.installTemplate (std::move (t));
    engine.setRandomSeed (seed);
}

/** Installs the template at 48 kHz with a fixed seed, for the helpers that work on a performance. */
inline void install (GenerativePerformance& performance, GenerativeTemplate t, int64_t seed = 1234)
{
    performance.sampleRate = 48000.0;
    performance.install (std::move (t));
    performance.random.setSeed (seed);
}

/** Renders numSamples in blocks of blockSize and returns every event written. */
inline std::vector<RenderedEvent> render (GenerativeEngine& engine, int64_t numSamples, int blockSize)
{
    std::vector<RenderedEvent> events;
    juce::MidiBuffer buffer;

    for (int64_t done = 0; done < numSamples; done += blockSize)
    {
        const auto blockStart = engine.getRenderPosition();
        buffer.clear();
        engine.renderNextBlock (buffer, blockSize);

        for (const auto metadata : buffer)
        {
            const auto message = metadata.getMessage();
            events.push_back ({ blockStart + metadata.samplePosition, message.isNoteOn(), message.getChannel(),
                                message.getNoteNumber(), message.isNoteOn() ? (int) message.getVelocity() : 0,
                                metadata.samplePosition, blockSize });
        }
    }

    return events;
}

inline std::vector<RenderedEvent> noteOnsOf (const std::vector<RenderedEvent>& events, int channel = -1)
{
    std::vector<RenderedEvent> result;

    for (const auto& e : events)
        if (e.noteOn && (channel < 0 || e.channel == channel))
            result.push_back (e);

    return result;
}
} // namespace orvo::test
