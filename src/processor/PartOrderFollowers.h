#pragma once

#include <functional>
#include <vector>

/**
    Everything kept per part that must move when the parts change places or one goes: the
    sampler's channels with the records of their instruments, the named states' glides and the
    automation lanes; and the live template's pending jobs, which such a change supersedes. Each keeper registers once, when it is built; a reorder or a
    removal then reaches all of them through one loop, so none can be forgotten.

    The order handed on maps every old part index to its new one (-1 for a part that goes); an
    empty order means that every part has gone, as when a template is replaced.

    Message thread only: followers change structures that the audio block reads, so the caller
    holds the block off around followPartOrder.
*/
class PartOrderFollowers
{
public:
    using Follower = std::function<void (const std::vector<int>& newIndexOf)>;

    PartOrderFollowers() = default;

    /** Adds a keeper; followers run in the order they were added. */
    void add (Follower follower) { followers.push_back (std::move (follower)); }

    /** Tells every keeper of the new order. */
    void followPartOrder (const std::vector<int>& newIndexOf) const
    {
        for (const auto& follow : followers)
            follow (newIndexOf);
    }

private:
    std::vector<Follower> followers;

    PartOrderFollowers (const PartOrderFollowers&) = delete;
    PartOrderFollowers& operator= (const PartOrderFollowers&) = delete;
};
