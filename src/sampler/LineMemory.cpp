/*
 * Allocates, clears and frees the block, keeping the published pointer in step with its owner.
 */
#include "sampler/LineMemory.h"


#include <algorithm>

void LineMemory::allocate (size_t newCount)
{
    wanted.store (false, std::memory_order_relaxed);

    if (block != nullptr || newCount == 0)
        return;

    // Value-initialised, so the pages are touched here and not on the audio thread's first pass.
    block.reset (new float[newCount]());
    count = newCount;
    // Stored last with release order, so a thread that acquires the pointer also sees the zeroed
    // samples and their count.
    published.store (block.get(), std::memory_order_release);
}

void LineMemory::resize (size_t newCount)
{
    if (block == nullptr)
        return;

    if (newCount != count)
    {
        release();
        allocate (newCount);
        return;
    }

    std::fill (block.get(), block.get() + count, 0.0f);
}

void LineMemory::release() noexcept
{
    wanted.store (false, std::memory_order_relaxed);
    // The pointer is withdrawn before its memory is freed.
    published.store (nullptr, std::memory_order_release);
    block.reset();
    count = 0;
}
