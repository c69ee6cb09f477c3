#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

/**
    The clear of a delay line that has not been done yet.

    Clearing a line means it starts again at write position 0 and reads silence wherever it reads
    behind a sample it has not written since. Zeroing the whole line at once costs a block a sweep
    through megabytes when many lines clear together (every reverb freezing, a template switching
    every delay on), so the line only marks the clear: the samples from the write position to its
    end count as silence but may still hold old values until they are written over. Before each
    stretch the owner calls zeroReads with the delays the stretch will read at, which zeroes those
    of the old samples that the stretch can reach, and the line reads exactly what a line cleared
    in full would. Once the write position has gone round, nothing is pending.
*/
struct PendingClear
{
    bool pending = false;
    int zeroedFrom = 0, zeroedTo = 0;   // the span zeroed so far

    /** The line was cleared just now, with its write position back at 0. */
    void start() noexcept
    {
        pending = true;
        zeroedFrom = zeroedTo = 0;
    }

    /** Before `count` samples are written from `index` on into a line of `length` samples, with
        reads at delays within shortest..longest samples behind the write position: zeroes the old
        samples those reads can reach. A read that reaches behind the line's start wraps to its
        end, where the samples from the write position on have not been written since the clear;
        every other read finds written samples. */
    void zeroReads (float* buffer, int length, int index, int count, float shortest, float longest) noexcept
    {
        if (! pending || buffer == nullptr)
            return;

        // Two samples of margin each way cover the interpolation's neighbour and the rounding of
        // the read position.
        const int from = juce::jmax (index, (int) std::floor ((float) (index + length) - longest) - 2);
        const int to = juce::jmin (length, (int) std::ceil ((float) (index + count + length) - shortest) + 2);

        if (from < to)
        {
            if (zeroedFrom >= zeroedTo || to < zeroedFrom || from > zeroedTo)
            {
                std::fill (buffer + from, buffer + to, 0.0f);
                zeroedFrom = from;
                zeroedTo = to;
            }
            else
            {
                if (from < zeroedFrom)
                    std::fill (buffer + from, buffer + zeroedFrom, 0.0f);

                if (to > zeroedTo)
                    std::fill (buffer + zeroedTo, buffer + to, 0.0f);

                zeroedFrom = juce::jmin (from, zeroedFrom);
                zeroedTo = juce::jmax (to, zeroedTo);
            }
        }

        // After these samples the write position has gone round: every sample is written.
        if (index + count >= length)
            pending = false;
    }
};
