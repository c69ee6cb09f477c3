#pragma once

#include "sampler/Zone.h"

#include <array>
#include <vector>

/**
    Pick counters of the synthesiser's round-robin groups.

    Zones of one channel with the same key range, the same velocity range and a round-robin
    position of 1 or more form a group; each note sounds one member of the group in turn, in
    ascending order of position. A group's counter is created at 0 the first time the group plays
    and lives as long as the selector, so a reloaded instrument continues where it stood.

    choose() runs on the audio thread at every note-on: the selector keeps its counters in a
    sorted table reserved ahead of time and its scratch space fixed, so a note-on allocates
    nothing until far more groups exist than any instrument set has.
*/
class RoundRobinSelector
{
public:
    /** Channel, low key, high key, low velocity, high velocity. */
    using GroupKey = std::array<int, 5>;

    RoundRobinSelector();

    /** Returns the positions (into zones) of the zones that sound, in ascending order. */
    std::vector<int> choose (int midiChannel, const std::vector<const Zone*>& zones);

    /** As choose(), writing into chosen (cleared first) without allocating while the
        candidates and groups fit the reserved space. */
    void chooseInto (int midiChannel, const Zone* const* zones, int numZones, std::vector<int>& chosen);

    /** Relabels the counters of channels 1..16: channel c becomes newChannelOf[c], which must
        be a permutation of 1..16 there. Counters of other channels stay. */
    void moveChannels (const std::array<int, 17>& newChannelOf);

    /** The counter of a group, or -1 when the group never played. */
    int counterFor (const GroupKey& key) const;

    static constexpr int reservedGroups = 8192;
    static constexpr int reservedCandidates = 1024;

    /** The counters, sorted by group key. */
    std::vector<std::pair<GroupKey, int>> counters;

private:
    int& counterRef (const GroupKey& key);

    std::vector<int> members;
};
