#pragma once

#include "model/GenerativePart.h"

#include <cstdint>
#include <vector>

struct GenerativePerformance;

/**
    The links between parts: look-ahead followers that answer each decision of the part they
    watch (recursively, depth first), the note a part sounds at a sample, and the pause links, for
    which every controller remembers the spans of its recent decisions and offers its next queued
    note as a harmony reference to the part it pauses.

    Works on the performance's queues and part states; the deciding helpers call it after each
    decision and when they look for a note to harmonise with.
*/
class LookAheadLinks
{
public:
    /** Makes every synced follower of the leader answer its decision at sample t. */
    static void cascade (GenerativePerformance& performance, int leader, int64_t sample, int64_t length, int leaderNote) noexcept;

    /** Appends the performance's current decision span to the part's pause memory (eight seconds). */
    static void recordPauseSlot (GenerativePerformance& performance, int partIndex) noexcept;

    /** The next queued note of a controller of the part that is silent at the sample, or -1. */
    static int findPauseControllerUpcomingNote (const GenerativePerformance& performance, int partIndex, int64_t sample) noexcept;

    /** The note the part sounds at the sample (drum hits last one step), or -1. */
    static int watchedNoteSoundingAt (const GenerativePerformance& performance, int partIndex, int64_t sample) noexcept;

    /** True when following the watched parts from `from` (while each has look-ahead and sync on,
        at most one step per part) reaches `self`: a synced follower on such a chain would wait on
        a chain that waits on it. */
    static bool watchChainReaches (const std::vector<GenerativePart>& parts, int from, int self) noexcept;
};
