#include "engine/NoteQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Event
{
    int64_t time = 0;
    int id = 0;
};

using Queue = NoteQueue<Event, &Event::time>;

std::vector<int> idsInQueueOrder (const Queue& queue)
{
    std::vector<int> ids;

    for (const auto& e : queue)
        ids.push_back (e.id);

    return ids;
}
} // namespace

TEST (NoteQueue, TakesEarliestFirstAndKeepsArrivalOrderForWalks)
{
    Queue queue (8);
    queue = { { 50, 1 }, { 20, 2 }, { 50, 3 }, { 20, 4 }, { 90, 5 } };

    // Equal times leave in the order they arrived.
    EXPECT_EQ (queue.takeEarliest().id, 2);
    EXPECT_EQ (queue.takeEarliest().id, 4);
    EXPECT_EQ (idsInQueueOrder (queue), (std::vector<int> { 1, 3, 5 }));

    queue.push_back ({ 10, 6 });
    EXPECT_EQ (queue.earliest()->id, 6);
    EXPECT_EQ (idsInQueueOrder (queue), (std::vector<int> { 1, 3, 5, 6 }));

    // Times changed in place reorder the queue by time, not by arrival.
    for (auto& e : queue)
        if (e.id == 5)
            e.time = 0;

    std::vector<int> taken;

    while (! queue.empty())
        taken.push_back (queue.takeEarliest().id);

    EXPECT_EQ (taken, (std::vector<int> { 5, 6, 1, 3 }));
    EXPECT_EQ (queue.earliest(), nullptr);
}

TEST (NoteQueue, AFullQueueDropsWhatIsPushed)
{
    Queue queue (3);
    EXPECT_TRUE (queue.push_back ({ 30, 1 }));
    EXPECT_TRUE (queue.push_back ({ 10, 2 }));
    EXPECT_TRUE (queue.push_back ({ 20, 3 }));
    EXPECT_FALSE (queue.push_back ({ 0, 4 }));
    EXPECT_EQ (idsInQueueOrder (queue), (std::vector<int> { 1, 2, 3 }));

    // A freed slot is used again.
    EXPECT_EQ (queue.takeEarliest().id, 2);
    EXPECT_TRUE (queue.push_back ({ 0, 5 }));
    EXPECT_EQ (idsInQueueOrder (queue), (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ (queue.earliest()->id, 5);

    // Cleared with a slot given back and others held, it takes its whole capacity again, each
    // record in a slot of its own.
    EXPECT_EQ (queue.takeEarliest().id, 5);
    queue.clear();
    EXPECT_TRUE (queue.empty());
    EXPECT_TRUE (queue.push_back ({ 3, 6 }));
    EXPECT_TRUE (queue.push_back ({ 2, 7 }));
    EXPECT_TRUE (queue.push_back ({ 1, 8 }));
    EXPECT_FALSE (queue.push_back ({ 0, 9 }));
    EXPECT_EQ (idsInQueueOrder (queue), (std::vector<int> { 6, 7, 8 }));
    EXPECT_EQ (queue.takeEarliest().id, 8);
    EXPECT_EQ (queue.takeEarliest().id, 7);
    EXPECT_EQ (queue.takeEarliest().id, 6);
}
