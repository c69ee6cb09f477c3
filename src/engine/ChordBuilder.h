#pragma once

#include "model/GenerativePart.h"

#include <cstdint>

struct GenerativePerformance;

/**
    Builds the chords of a chord-mode part: the tones of its chord type taken from the part's own
    scale (with fallback intervals), stacked, voiced and moved by whole octaves into the part's
    range; then queues them as a block chord, a strum or a spread arpeggio.

    The engine's scheduler and its look-ahead cascade choose the root, start and length; the queued
    notes wait in the performance's note-on queue and draw their velocities when they sound.
*/
class ChordBuilder
{
public:
    /** A chord's notes in ascending order; at most a root and five tones. */
    struct Notes
    {
        static constexpr int capacity = 8;

        int notes[capacity] {};
        int size = 0;

        void add (int note) noexcept
        {
            if (size < capacity)
                notes[size++] = note;
        }

        const int* begin() const noexcept { return notes; }
        const int* end() const noexcept { return notes + size; }
        int operator[] (int index) const noexcept { return notes[index]; }
    };

    /** The chord on a root for the part, with keyRoot the key root that plays. Never empty. */
    static Notes build (const GenerativePart& part, int root, int keyRoot) noexcept;

    /** Queues the chord on the performance (shuffled order, block, strum or spread) and records the
        part's pause slot; returns true when notes were queued. */
    static bool queue (GenerativePerformance& performance, int partIndex, const GenerativePart& part,
                       int root, int64_t onSample, int64_t length) noexcept;
};
