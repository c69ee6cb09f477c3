#pragma once

#include <cstdint>

struct GenerativePerformance;

/**
    One decision of a Generative part: how long the next slot lasts (a chord's measure, a run
    note, or a length drawn from the rhythm rule), whether it rests, and which note or chord it
    plays, taken from the rules, from a watched part, or from a note another part starts with.

    The engine's event loop calls it when the part is due; it queues the notes, lets synced
    followers answer and moves the part's next decision on. The order of its random draws is part
    of the performance, so it stays exactly as written here.
*/
class GenerativeNoteDecider
{
public:
    /** Makes the decision that falls due at the part's nextDecisionSample. */
    static void decide (GenerativePerformance& performance, int partIndex, int64_t blockStart, int64_t blockEnd) noexcept;
};
