/*
 * Picks which zones sound for a note, rotating through those that share a channel and exactly
 * equal key and velocity ranges. Candidates outside any rotation pass straight through; the rest
 * are sorted into runs of equal key, and each run gives one zone, picked by its counter. Counters
 * outlive the call in a vector ordered by key, which the binary searches rely on, so inserting and
 * relabelling must keep that order.
 */
#include "sampler/RoundRobinSelector.h"

#include <algorithm>
#include <limits>

namespace
{
RoundRobinSelector::GroupKey keyOf (int midiChannel, const Zone& z) noexcept
{
    return { midiChannel, z.loNote, z.hiNote, z.loVelocity, z.hiVelocity };
}
} // namespace

RoundRobinSelector::RoundRobinSelector()
{
    counters.reserve (reservedGroups);
    members.reserve (reservedCandidates);
}

// The reference points into the vector, so it must be used before another key is looked up: an
// insertion can move the entries.
int& RoundRobinSelector::counterRef (const GroupKey& key)
{
    auto it = std::lower_bound (counters.begin(), counters.end(), key,
                                [] (const auto& entry, const GroupKey& k) { return entry.first < k; });

    if (it == counters.end() || it->first != key)
        it = counters.insert (it, { key, 0 });

    return it->second;
}

void RoundRobinSelector::moveChannels (const std::array<int, 17>& newChannelOf)
{
    for (auto& entry : counters)
        if (entry.first[0] >= 1 && entry.first[0] <= 16)
            entry.first[0] = newChannelOf[(size_t) entry.first[0]];

    // The channel leads the key, so swapping channels 1 and 2 leaves the entries out of order for
    // lower_bound until they are sorted again.
    std::sort (counters.begin(), counters.end(),
               [] (const auto& a, const auto& b) { return a.first < b.first; });
}

int RoundRobinSelector::counterFor (const GroupKey& key) const
{
    auto it = std::lower_bound (counters.begin(), counters.end(), key,
                                [] (const auto& entry, const GroupKey& k) { return entry.first < k; });

    return it != counters.end() && it->first == key ? it->second : -1;
}

std::vector<int> RoundRobinSelector::choose (int midiChannel, const std::vector<const Zone*>& zones)
{
    std::vector<int> chosen;
    chosen.reserve (zones.size());
    chooseInto (midiChannel, zones.data(), (int) zones.size(), chosen);
    return chosen;
}

void RoundRobinSelector::chooseInto (int midiChannel, const Zone* const* zones, int numZones, std::vector<int>& chosen)
{
    chosen.clear();
    members.clear();

    for (int i = 0; i < numZones; ++i)
    {
        if (zones[i]->roundRobin <= 0)
            chosen.push_back (i);
        else
            members.push_back (i);
    }

    // Group members sorted by key, then by round-robin position: each run of equal keys is one
    // group, visited in key order, its members already in playing order.
    std::sort (members.begin(), members.end(), [&] (int x, int y)
    {
        const auto kx = keyOf (midiChannel, *zones[x]);
        const auto ky = keyOf (midiChannel, *zones[y]);

        if (kx != ky)
            return kx < ky;

        return zones[x]->roundRobin < zones[y]->roundRobin;
    });

    for (size_t start = 0; start < members.size();)
    {
        const auto key = keyOf (midiChannel, *zones[members[start]]);
        size_t end = start + 1;

        while (end < members.size() && keyOf (midiChannel, *zones[members[end]]) == key)
            ++end;

        auto& counter = counterRef (key);
        const auto size = (int) (end - start);
        // The counter is reduced only here, so the index stays valid if the group's size changes:
        // counter 4 with three members gives 4 % 3 = 1, the second.
        chosen.push_back (members[start + (size_t) (counter % size)]);

        // Wraps instead of overflowing after two billion notes of one group.
        counter = counter == std::numeric_limits<int>::max() ? 0 : counter + 1;
        start = end;
    }

    // Ungrouped zones were added first, so 0, 3 followed by a group's pick 1 becomes 0, 1, 3.
    std::sort (chosen.begin(), chosen.end());
}
