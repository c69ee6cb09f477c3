#pragma once

#include <cstddef>
#include <vector>

/** The four automatable part settings; each part holds one lane per target, in this order. */
enum AutomationTarget : int
{
    AutomationCutoff = 0,
    AutomationResonance,
    AutomationVolume,
    AutomationPan
};

constexpr int numAutomationTargets = 4;

/** The range of the setting a target drives, and the skew that maps it to a lane's 0..1. */
struct AutomationTargetRange
{
    float minimum;
    float maximum;
    float skew;

    /** A setting value as a lane value 0..1. */
    float normalise (float settingValue) const noexcept;

    /** A lane value (clamped to 0..1) as a setting value. */
    float denormalise (float laneValue) const noexcept;
};

/** Cutoff in Hz, resonance, volume in dB and pan, indexed by AutomationTarget. */
inline constexpr AutomationTargetRange automationTargetRanges[numAutomationTargets] {
    { 20.0f, 20000.0f, 0.3f },
    { 0.1f, 10.0f, 0.4f },
    { -100.0f, 12.0f, 1.0f },
    { -1.0f, 1.0f, 1.0f }
};

/** One point of an automation curve: a position (measures on a loop lane, bar numbers from the
    part's entry on a timeline lane) and a normalised value 0..1. */
struct AutomationPoint
{
    float position = 0.0f;
    float value = 0.0f;
};

/**
    An automation curve for one setting of one part.

    A loop lane repeats its curve every `length` measures and plays each cycle with `chance`; at
    the end of a cycle it either snaps back to the curve's start or glides back over another
    `length` measures. A timeline lane runs once along bar numbers counted from the part's entry
    measure. The engine evaluates the lanes once per block; editors store lanes only after
    normalise(), so evaluation can rely on sorted points.
*/
struct AutomationLane
{
    enum Mode : int
    {
        Off = 0,
        Loop,
        Timeline
    };

    Mode mode = Off;
    float length = 1.0f;
    float chance = 1.0f;
    bool snap = false;
    std::vector<AutomationPoint> points;

    /** The lane's value at a position in measures: since the song's start for a loop lane, since
        the start of the part's entry measure for a timeline lane. 0.5 when there are no points.
        Allocates nothing, so the audio thread may call it. */
    float valueAt (double position) const noexcept;

    /** Clamps every point into the lane's bounds (by mode and length) and values into 0..1, then
        sorts by position, keeping points at equal positions in their order. */
    void normalise();

    /** The points sorted, with everything before bar 1 cut away; when a segment crosses bar 1 a
        point on that segment at bar 1 takes its place. */
    static std::vector<AutomationPoint> startingAtBarOne (std::vector<AutomationPoint> points);
};

/** Ramer-Douglas-Peucker on the levels of the points between indices first and last: marks in
    keep (one flag per point) the inner points that must stay so that no dropped point lies
    further than tolerance (a level difference, 0 or more) from the line through the kept ones,
    measured vertically. A segment whose ends share a position measures against its first level.
    The end points' flags are left to the caller. */
void simplifyPoints (const std::vector<AutomationPoint>& points, std::size_t first, std::size_t last,
                     std::vector<bool>& keep, float tolerance);
