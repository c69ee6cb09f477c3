#pragma once

#include "sampler/PendingClear.h"

/**
    One channel of a delay line in memory it does not own: read before write, linear
    interpolation, positions wrapped by comparison.

    The arithmetic is that of juce::dsp::DelayLine with linear interpolation (the delay split into
    whole samples and a fraction, the sample `delay` steps back blended with the one before it), so
    a line built on it plays the same values; the difference is that the samples live in a block
    the owner allocates when it chooses, and that no position is wrapped by division.
*/
class DelayRing
{
public:
    DelayRing() = default;

    /** Uses `size` samples at `samples` (which the owner has zeroed) from the start, or nothing
        when `samples` is null. The longest delay is size - 1. */
    void attach (float* samples, int size) noexcept
    {
        data = samples;
        length = size;
        write = 0;
        pendingClear = {};
    }

    /** Carries on in a longer block (`size` zeroed samples, at least the present length): what
        the line holds moves across, oldest first, so that every delay it could read so far reads
        the same sample; further back it reads silence. A clear under way moves only what was
        written since. */
    void moveTo (float* samples, int size) noexcept
    {
        int moved = 0;

        if (! pendingClear.pending)
            for (int i = write; i < length; ++i)
                samples[moved++] = data[i];

        for (int i = 0; i < write; ++i)
            samples[moved++] = data[i];

        data = samples;
        length = size;
        write = moved == size ? 0 : moved;
        pendingClear = {};
    }

    bool isAttached() const noexcept { return data != nullptr; }
    float getMaximumDelay() const noexcept { return (float) (length - 1); }

    /** The sample `delay` steps back (0 .. getMaximumDelay(); 0 is the oldest sample held, the one
        the next push replaces). With `ahead`, as it will read after that many more pushes, for a
        delay longer than `ahead`: what those pushes write is not read. */
    float read (float delay, int ahead = 0) const noexcept
    {
        const float held = delay < 0.0f ? 0.0f : (delay > getMaximumDelay() ? getMaximumDelay() : delay);
        const int whole = (int) held;
        const float fraction = held - (float) whole;

        int first = write + ahead - whole;
        if (first < 0)
            first += length;
        else if (first >= length)
            first -= length;

        const int second = first == 0 ? length - 1 : first - 1;
        const float a = data[first];
        return a + fraction * (data[second] - a);
    }

    void push (float sample) noexcept
    {
        data[write] = sample;

        if (++write == length)
            write = 0;
    }

    /** Zeroes the samples and starts again. */
    void clear() noexcept
    {
        for (int i = 0; i < length; ++i)
            data[i] = 0.0f;

        write = 0;
        pendingClear = {};
    }

    /** Starts again as clear() does, but zeroes the old samples only as reads come to them: call
        zeroPendingReads before each stretch of pushes (see PendingClear). */
    void clearAsRead() noexcept
    {
        write = 0;
        pendingClear.start();
    }

    /** Before `count` pushes whose reads (with `ahead` from 0 to count - 1) use delays within
        shortest..longest: zeroes the old samples of a clearAsRead that they can reach. */
    void zeroPendingReads (int count, float shortest, float longest) noexcept
    {
        pendingClear.zeroReads (data, length, write, count, shortest, longest);
    }

private:
    float* data = nullptr;
    int length = 0;
    int write = 0;
    PendingClear pendingClear;
};
