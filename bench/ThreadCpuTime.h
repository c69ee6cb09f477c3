#pragma once

#include <ctime>

namespace orvo::bench
{
/** The calling thread's CPU time so far, in seconds: what a benchmark charges to the code it
    runs, apart from time the scheduler gave to other threads. */
inline double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace orvo::bench
