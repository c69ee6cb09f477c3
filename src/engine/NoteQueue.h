#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

/**
    A queue of note events that is sized once and never allocates again, for the engine's pending
    note-ons and note-offs on the audio thread.

    It keeps two orders at once. Queue order is the order of arrival; walking the queue visits the
    records in that order, which the engine's searches rely on (the first of two equal finds
    wins). Time order picks the earliest record by its time member, the earlier arrival first on
    equal times; the event loop takes records out in this order. Records live in fixed slots,
    chained in queue order, and a binary heap of slots gives the earliest one, so that taking one
    out costs a few steps instead of a scan and a shift of the whole queue.

    Records can be changed in place through the non-const accessors (a key change moves pitches
    and shortens note-offs); any such access marks the time order stale, and the next request for
    the earliest record rebuilds the heap in one pass. Read-only walks use the const accessors and
    leave the heap alone.

    Overflow: a record pushed into a full queue is dropped and push_back returns false. The engine
    states what a dropped note means for the music where it pushes.
*/
template <typename Record, int64_t Record::*timeOf>
class NoteQueue
{
public:
    explicit NoteQueue (size_t capacity)
        : slots (capacity), links (capacity), arrival (capacity, 0)
    {
        heap.reserve (capacity);
        clear();
    }

    size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    bool full() const noexcept { return count == slots.size(); }
    size_t capacity() const noexcept { return slots.size(); }

    /** Appends a record at the back of the queue; false (and nothing changes) when it is full. */
    bool push_back (const Record& record) noexcept
    {
        int32_t slot = freeHead;

        if (slot >= 0)
            freeHead = links[(size_t) slot].next;
        else if (neverUsed < slots.size())
            slot = (int32_t) neverUsed++;
        else
            return false;

        slots[(size_t) slot] = record;
        arrival[(size_t) slot] = nextArrival++;
        links[(size_t) slot] = { tail, -1 };

        if (tail >= 0)
            links[(size_t) tail].next = slot;
        else
            head = slot;

        tail = slot;
        ++count;

        if (! heapStale)
            heapPush (slot);

        return true;
    }

    /** Empties the queue in a few steps whatever its capacity: the engine clears it on the audio
        thread whenever the transport starts. */
    void clear() noexcept
    {
        freeHead = -1;
        neverUsed = 0;
        head = tail = -1;
        count = 0;
        heap.clear();
        heapStale = false;
    }

    /** Replaces the content by the records in the given order (those past the capacity are dropped). */
    NoteQueue& operator= (std::initializer_list<Record> records) noexcept
    {
        clear();

        for (const auto& record : records)
            push_back (record);

        return *this;
    }

    /** The record with the smallest time (the earlier arrival on equal times), or nullptr. */
    const Record* earliest() noexcept
    {
        refreshHeap();
        return heap.empty() ? nullptr : &slots[(size_t) heap.front()];
    }

    /** Removes the record earliest() returns and hands back a copy of it; the queue must not be empty. */
    Record takeEarliest() noexcept
    {
        refreshHeap();
        const auto slot = heap.front();
        heapPopFront();
        unlink (slot);
        return slots[(size_t) slot];
    }

    //==============================================================================
    template <bool isConst>
    class Iterator
    {
    public:
        using Owner = std::conditional_t<isConst, const NoteQueue, NoteQueue>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<isConst, const Record*, Record*>;
        using reference = std::conditional_t<isConst, const Record&, Record&>;

        Iterator (Owner* q, int32_t s) noexcept : queue (q), slot (s) {}

        reference operator*() const noexcept { return queue->slots[(size_t) slot]; }
        pointer operator->() const noexcept { return &queue->slots[(size_t) slot]; }
        Iterator& operator++() noexcept { slot = queue->links[(size_t) slot].next; return *this; }
        bool operator== (const Iterator& other) const noexcept { return slot == other.slot; }
        bool operator!= (const Iterator& other) const noexcept { return slot != other.slot; }

    private:
        Owner* queue;
        int32_t slot;
    };

    Iterator<true> begin() const noexcept { return { this, head }; }
    Iterator<true> end() const noexcept { return { this, -1 }; }
    Iterator<false> begin() noexcept { heapStale = true; return { this, head }; }
    Iterator<false> end() noexcept { return { this, -1 }; }

    /** The record at a position in queue order (a walk from the front: for inspection, not for loops). */
    const Record& operator[] (size_t position) const noexcept { return slots[(size_t) slotAt (position)]; }
    Record& operator[] (size_t position) noexcept { heapStale = true; return slots[(size_t) slotAt (position)]; }
    const Record& front() const noexcept { return slots[(size_t) head]; }
    Record& front() noexcept { heapStale = true; return slots[(size_t) head]; }

private:
    struct Link
    {
        int32_t previous = -1;
        int32_t next = -1;
    };

    int32_t slotAt (size_t position) const noexcept
    {
        auto slot = head;

        while (position-- > 0)
            slot = links[(size_t) slot].next;

        return slot;
    }

    void unlink (int32_t slot) noexcept
    {
        const auto link = links[(size_t) slot];

        if (link.previous >= 0)
            links[(size_t) link.previous].next = link.next;
        else
            head = link.next;

        if (link.next >= 0)
            links[(size_t) link.next].previous = link.previous;
        else
            tail = link.previous;

        links[(size_t) slot] = { -1, freeHead };
        freeHead = slot;
        --count;
    }

    bool before (int32_t a, int32_t b) const noexcept
    {
        const auto ta = slots[(size_t) a].*timeOf;
        const auto tb = slots[(size_t) b].*timeOf;
        return ta < tb || (ta == tb && arrival[(size_t) a] < arrival[(size_t) b]);
    }

    // The standard heap keeps its greatest element in front; ordered by "later", that is the earliest.
    auto later() const noexcept
    {
        return [this] (int32_t a, int32_t b) noexcept { return before (b, a); };
    }

    void heapPush (int32_t slot) noexcept
    {
        heap.push_back (slot); // within the reserved capacity: never allocates
        std::push_heap (heap.begin(), heap.end(), later());
    }

    void heapPopFront() noexcept
    {
        std::pop_heap (heap.begin(), heap.end(), later());
        heap.pop_back();
    }

    void refreshHeap() noexcept
    {
        if (! heapStale)
            return;

        heap.clear();

        for (auto slot = head; slot >= 0; slot = links[(size_t) slot].next)
            heap.push_back (slot);

        std::make_heap (heap.begin(), heap.end(), later());

        heapStale = false;
    }

    std::vector<Record> slots;
    std::vector<Link> links;
    std::vector<uint64_t> arrival;
    std::vector<int32_t> heap;
    uint64_t nextArrival = 0;
    // Free slots: those given back, chained from freeHead, and every slot from neverUsed on,
    // which no record has held since the last clear.
    int32_t head = -1, tail = -1, freeHead = -1;
    size_t neverUsed = 0;
    size_t count = 0;
    bool heapStale = false;
};
