// A ceiling on single heap allocations in the processor's test program, for tests that show
// behaviour within bounded memory. The program's operator new, beside the allocation counter in
// ProcessorAudioBlockTest.cpp, honours it on every thread.
#pragma once

#include <atomic>
#include <cstddef>

namespace processorAllocation
{
/** While above 0, any single allocation through operator new larger than this many bytes throws
    std::bad_alloc, as on a machine without that much memory to give. */
extern std::atomic<std::size_t> ceiling;

/** Holds the ceiling for its lifetime. */
struct ScopedCeiling
{
    explicit ScopedCeiling (std::size_t bytes) { ceiling = bytes; }
    ~ScopedCeiling() { ceiling = 0; }
};
} // namespace processorAllocation
