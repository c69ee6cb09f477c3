#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

/**
    The benchmarks' view of the process's memory, read from /proc/self/status and the allocator.

    A reading only means something against a baseline taken in the same state of the allocator.
    Writing fixtures leaves freed blocks inside the heap that later allocations reuse without the
    resident size moving, so a baseline taken straight after the fixtures hides what is measured
    afterwards. settle() hands freed memory back to the system and restarts the peak, and is called
    before every baseline and every reading.

    Resident and allocated sizes differ in a way that matters for large blocks: a block served by
    its own mapping is resident only where it has been written, one carved from the heap may be
    resident whole, and glibc moves from the first kind to the second once a large block has been
    freed. The resident growth of the same step can therefore double from one instance to the
    next; the allocated growth does not depend on that history.
*/
namespace orvo::bench
{
struct ResidentMemory
{
    int64_t resident = 0;   // VmRSS: everything resident, code pages of the program included
    int64_t anonymous = 0;  // RssAnon: the heap, stacks and other memory of the process's own
    int64_t peak = 0;       // VmHWM: the highest resident size since the last settle()
    int64_t allocated = 0;  // bytes held through malloc in every arena, touched or not

    static ResidentMemory read()
    {
        ResidentMemory memory;

        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        {
            const auto kib = [&line] { return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024; };

            if (line.startsWith ("VmRSS:"))
                memory.resident = kib();
            else if (line.startsWith ("RssAnon:"))
                memory.anonymous = kib();
            else if (line.startsWith ("VmHWM:"))
                memory.peak = kib();
        }

       #if defined(__GLIBC__)
        const auto heap = mallinfo2();
        memory.allocated = (int64_t) (heap.uordblks + heap.hblkhd);
       #endif
        return memory;
    }

    /** Returns freed heap memory to the system and starts a new peak from the present size. */
    static void settle()
    {
       #if defined(__GLIBC__)
        malloc_trim (0);
       #endif
        // "5" resets the peak resident size of the process (Linux 4.0 and later); where the file
        // cannot be written the peak keeps counting from the start of the process.
        if (auto* file = std::fopen ("/proc/self/clear_refs", "w"))
        {
            std::fputs ("5", file);
            std::fclose (file);
        }
    }
};

constexpr double mebibyte = 1024.0 * 1024.0;
} // namespace orvo::bench
