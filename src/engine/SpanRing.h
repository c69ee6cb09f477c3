#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/**
    The sample spans of a part's latest decisions, oldest first, in storage sized once.

    It holds at most its capacity: a span added to a full ring takes the place of the oldest,
    so however dense a part plays, adding costs one step and a walk over the spans costs at most
    the capacity. Nothing allocates after reserve; a ring that was never reserved holds nothing.
*/
class SpanRing
{
public:
    using Span = std::pair<int64_t, int64_t>;

    SpanRing() = default;
    SpanRing (const SpanRing&) = default;
    SpanRing& operator= (const SpanRing&) = default;

    SpanRing (SpanRing&& other) noexcept { *this = std::move (other); }

    SpanRing& operator= (SpanRing&& other) noexcept
    {
        storage = std::move (other.storage);
        first = std::exchange (other.first, 0);
        count = std::exchange (other.count, 0);
        other.storage.clear();
        return *this;
    }

    /** Sizes the storage for capacity spans and empties the ring. Allocates. */
    void reserve (size_t capacity)
    {
        storage.assign (capacity, {});
        first = count = 0;
    }

    size_t capacity() const noexcept     { return storage.size(); }
    size_t size() const noexcept         { return count; }
    bool empty() const noexcept          { return count == 0; }

    /** The span at position i, 0 being the oldest. */
    const Span& operator[] (size_t i) const noexcept { return storage[(first + i) % storage.size()]; }
    Span& operator[] (size_t i) noexcept             { return storage[(first + i) % storage.size()]; }

    const Span& front() const noexcept   { return (*this)[0]; }
    const Span& back() const noexcept    { return (*this)[count - 1]; }

    /** Adds the newest span; in a full ring it replaces the oldest. */
    void push_back (const Span& span) noexcept
    {
        if (storage.empty())
            return;

        if (count == storage.size())
            pop_front();

        storage[(first + count) % storage.size()] = span;
        ++count;
    }

    /** Drops the oldest span. */
    void pop_front() noexcept
    {
        if (count == 0)
            return;

        first = (first + 1) % storage.size();
        --count;
    }

    void clear() noexcept                { first = count = 0; }

private:
    std::vector<Span> storage;
    size_t first = 0, count = 0;
};
