#pragma once

#include <cstdint>

struct GenerativePerformance;

/**
    Chooses the next pitch of a generative part: every pitch of the part's range is weighed by the
    scale rule, the step from the previous note, the run in progress and the harmony with what the
    other parts sound (or with one reference note), and one weighted draw picks among them.

    Works on the performance's live template and queues; its only side effect is the one draw it makes
    when a pitch is allowed.
*/
class NoteChooser
{
public:
    /** A pitch for the part at the sample, or -1 when the rules allow none (no draw then). */
    static int choose (GenerativePerformance& performance, int partIndex, int64_t sample, int harmonyReference, int excludedNote) noexcept;
};
