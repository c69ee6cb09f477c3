#pragma once

#include <vector>

/**
    When a part plays: the measure it enters, how many measures it plays and how many it then rests
    before it comes in again.

    The settings are a part's arrangement fields taken as one small value; `runs` turns them into the
    stretches of measures in which the part sounds. The arrangement grid draws and hit-tests those
    runs, and the engine's arrangement windows apply the same play rule while it renders.
*/
class ArrangementModel
{
public:
    struct Settings
    {
        int enterMeasure = 1;    // first measure (1-based) in which the part plays
        int lengthMeasures = 0;  // measures played from the entry; 0 plays on without end
        int restMeasures = 0;    // measures rested after each stretch; 0 plays once
    };

    struct Run
    {
        int first = 0;
        int last = 0;                // inclusive
        bool continuesToEnd = false; // the run reaches the last measure that was asked for
    };

    /** True when the part plays in the 1-based measure. Named states may store any integers, so
        entries below 1 and negative lengths or rests are given a meaning too. */
    static bool playsInMeasure (const Settings& settings, int measure) noexcept;

    /** The runs of measures 1..numMeasures in which the part plays, in increasing order; only the
        last run can reach measure numMeasures and so carry continuesToEnd. */
    static std::vector<Run> runs (const Settings& settings, int numMeasures);
};
