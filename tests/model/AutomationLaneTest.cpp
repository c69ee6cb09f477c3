/*
 * The tests cover an AutomationLane from evaluation to storage: the value it gives at a position,
 * how its points are put in order, and how lanes are read from and written to a part's JSON. Loop
 * lanes count their points from 0 up to the lane's length, while Timeline lanes count bars from 1.
 * The reading tests go through readPart, which also converts older filter curves and timelines
 * kept on the song's clock.
 */
#include "ModelTestSupport.h"

#include "model/AutomationLane.h"

using orvo::test::readPart;

namespace
{
// The lane is not normalised here, so tests can pass points that are unsorted or out of range.
AutomationLane makeLane (AutomationLane::Mode mode, float length, bool snap, std::vector<AutomationPoint> points)
{
    AutomationLane lane;
    lane.mode = mode;
    lane.length = length;
    lane.snap = snap;
    lane.points = std::move (points);
    return lane;
}

// A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from reading
// past the shorter list.
void expectPoints (const std::vector<AutomationPoint>& actual, const std::vector<AutomationPoint>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (actual[i].position, expected[i].position, 1.0e-4) << "point " << i;
        EXPECT_NEAR (actual[i].value, expected[i].value, 1.0e-4) << "point " << i;
    }
}
} // namespace

TEST (AutomationLane, EvaluatesSnapGlideAndTimelineLanes)
{
    // At its end a snapping loop jumps back to the start, so position 2 gives 0. A gliding loop
    // runs backwards instead: 2 gives 1, 3 gives 0.5 and 4 is back at 0.
    const auto snapLane = makeLane (AutomationLane::Loop, 2.0f, true, { { 0.0f, 0.0f }, { 2.0f, 1.0f } });
    const auto glideLane = makeLane (AutomationLane::Loop, 2.0f, false, { { 0.0f, 0.0f }, { 2.0f, 1.0f } });
    // Positions passed to valueAt start at 0 but timeline points start at bar 1, so position 1 is
    // bar 2, halfway between 0.2 and 0.8.
    const auto timeline = makeLane (AutomationLane::Timeline, 1.0f, false, { { 1.0f, 0.2f }, { 3.0f, 0.8f } });
    // A length of 0 is treated as 0.01, which avoids a division by zero: 0.015 wraps to 0.005, the
    // middle of the lane.
    const auto tiny = makeLane (AutomationLane::Loop, 0.0f, true, { { 0.0f, 0.0f }, { 0.01f, 1.0f } });

    const struct { const AutomationLane& lane; double position; float expected; } cases[] {
        { snapLane, 1.0, 0.5f }, { snapLane, 2.0, 0.0f }, { snapLane, 3.0, 0.5f }, { snapLane, -1.0, 0.0f },
        { glideLane, 1.0, 0.5f }, { glideLane, 2.0, 1.0f }, { glideLane, 3.0, 0.5f }, { glideLane, 4.0, 0.0f },
        { timeline, 0.0, 0.2f }, { timeline, 1.0, 0.5f }, { timeline, 5.0, 0.8f }, { timeline, -3.0, 0.2f },
        { tiny, 0.005, 0.5f }, { tiny, 0.015, 0.5f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.lane.valueAt (c.position), c.expected, 1.0e-5) << "at " << c.position;

    // A lane without points gives the middle value, and a lane with one point gives that value at
    // every position.
    EXPECT_FLOAT_EQ (AutomationLane().valueAt (3.0), 0.5f);
    EXPECT_FLOAT_EQ (makeLane (AutomationLane::Loop, 4.0f, false, { { 1.0f, 0.3f } }).valueAt (6.5), 0.3f);
}

TEST (AutomationLane, NormaliseClampsByModeAndKeepsOrderOfEqualPositions)
{
    // Two points at the same position form a vertical jump, so sorting must keep their order;
    // swapping 0.1 and 0.9 would change the curve.
    auto loop = makeLane (AutomationLane::Loop, 4.0f, false, { { 6.0f, 1.5f }, { -1.0f, 0.2f }, { 2.0f, 0.1f }, { 2.0f, 0.9f } });
    loop.normalise();
    expectPoints (loop.points, { { 0.0f, 0.2f }, { 2.0f, 0.1f }, { 2.0f, 0.9f }, { 4.0f, 1.0f } });

    // Timeline positions are held between bar 1 and 100000, whatever the lane's length says.
    auto timeline = makeLane (AutomationLane::Timeline, 1.0f, false, { { 0.5f, 0.4f }, { 200000.0f, -1.0f } });
    timeline.normalise();
    expectPoints (timeline.points, { { 1.0f, 0.4f }, { 100000.0f, 0.0f } });
}

TEST (AutomationLane, StartingAtBarOneCutsWhatLiesBefore)
{
    // In the first row bar 1 lies halfway between 0.5 and 1.5, so a point with the value 0.5 is
    // put there. If all points come earlier, the last value moves to bar 1; a point already on bar
    // 1 is used as it is. Unsorted input comes out sorted.
    const struct { std::vector<AutomationPoint> in, out; } cases[] {
        { { { 0.5f, 0.0f }, { 1.5f, 1.0f } }, { { 1.0f, 0.5f }, { 1.5f, 1.0f } } },
        { { { 0.2f, 0.3f } }, { { 1.0f, 0.3f } } },
        { { { 0.5f, 0.0f }, { 1.0f, 0.7f } }, { { 1.0f, 0.7f } } },
        { { { 3.0f, 0.1f }, { 1.0f, 0.2f } }, { { 1.0f, 0.2f }, { 3.0f, 0.1f } } },
        { {}, {} },
    };

    for (const auto& c : cases)
        expectPoints (AutomationLane::startingAtBarOne (c.in), c.out);
}

TEST (AutomationLane, OlderFilterCurvesBecomeLoopLanes)
{
    // The older curve is a plain list of cutoff values: 20 maps to 0 and 20000 to 1, with the
    // points spread evenly over the length.
    const auto part = readPart (R"({"filterCutoffAutomationCurve": [20, 20000], "filterAutomationLengthMeasures": 4,
                                    "filterResonanceAutomationChance": 0.25})");
    const auto& cutoff = part.automation[AutomationCutoff];
    EXPECT_EQ (cutoff.mode, AutomationLane::Loop);
    EXPECT_FLOAT_EQ (cutoff.length, 4.0f);
    expectPoints (cutoff.points, { { 0.0f, 0.0f }, { 4.0f, 1.0f } });

    // A chance without a curve is taken over but does not switch the lane on.
    const auto& resonance = part.automation[AutomationResonance];
    EXPECT_EQ (resonance.mode, AutomationLane::Off);
    EXPECT_FLOAT_EQ (resonance.chance, 0.25f);
    EXPECT_TRUE (resonance.points.empty());

    const auto single = readPart (R"({"filterCutoffAutomationCurve": [2000]})").automation[AutomationCutoff];
    EXPECT_FLOAT_EQ (single.length, 1.0f);
    // The mapping is not linear: 2000 lies at 0.0991 of the way from 20 to 20000, and 0.0991 to
    // the power of 0.3 gives 0.4998.
    expectPoints (single.points, { { 0.0f, 0.4998f } });

    // The newer key wins over the older one.
    const auto both = readPart (R"({"filterCutoffAutomationCurve": [20, 20000], "automation": {"cutoff": {"mode": "timeline"}}})");
    EXPECT_EQ (both.automation[AutomationCutoff].mode, AutomationLane::Timeline);
    // The older curve is dropped entirely; its points are not merged into the newer lane.
    EXPECT_TRUE (both.automation[AutomationCutoff].points.empty());
}

TEST (AutomationLane, TimelinesWithoutFollowMoveOntoThePartsClock)
{
    // A part entering at bar 5 has its points moved back by four bars, to -1 and 3. Bar 1 is then
    // halfway between them, so the curve starts there at 0.5.
    const auto moved = readPart (R"({"arrangeEnterMeasure": 5, "automation": {"volume":
        {"mode": "timeline", "points": [[3, 0], [7, 1]]}}})");
    expectPoints (moved.automation[AutomationVolume].points, { { 1.0f, 0.5f }, { 3.0f, 1.0f } });

    // With follow set, the points already count from the part's entry and must not be moved a
    // second time.
    const auto followed = readPart (R"({"arrangeEnterMeasure": 5, "automation": {"volume":
        {"mode": "timeline", "follow": true, "points": [[3, 0], [7, 1]]}}})");
    expectPoints (followed.automation[AutomationVolume].points, { { 3.0f, 0.0f }, { 7.0f, 1.0f } });

    // Without a later entry nothing is moved, and the early point is clamped to bar 1 with its
    // value of 0.3. Cutting the curve there would have given about 0.53.
    const auto fromBarOne = readPart (R"({"automation": {"volume": {"mode": "timeline", "points": [[0.5, 0.3], [2, 1]]}}})");
    expectPoints (fromBarOne.automation[AutomationVolume].points, { { 1.0f, 0.3f }, { 2.0f, 1.0f } });
}

TEST (AutomationLane, LaneKeysAreReadStrictlyAndMalformedPointsSkipped)
{
    GenerativePart start;
    start.automation[AutomationPan] = makeLane (AutomationLane::Loop, 3.0f, true, { { 1.0f, 1.0f } });

    // Mode and end are matched by exact case, so "Loop" and "Snap" fall back to off and no snap.
    // Length and chance are clamped to 0.01 and 1. Only [0.5, 0.25] is kept, because a point must
    // be a list of exactly two numbers.
    const auto part = readPart (R"({"automation": {
        "cutoff": {"mode": "Loop", "end": "Snap", "length": 0, "chance": 3, "points": [[0, 0.5, 1], [1], [0.5, 0.25], "x"]},
        "resonance": 5}})", start);

    const auto& cutoff = part.automation[AutomationCutoff];
    EXPECT_EQ (cutoff.mode, AutomationLane::Off);
    EXPECT_FALSE (cutoff.snap);
    EXPECT_FLOAT_EQ (cutoff.length, 0.01f);
    EXPECT_FLOAT_EQ (cutoff.chance, 1.0f);
    expectPoints (cutoff.points, { { 0.5f, 0.25f } });
    // The JSON does not mention pan, so the lane from the starting part stays.
    EXPECT_EQ (part.automation[AutomationPan].mode, AutomationLane::Loop);

    // A list in place of a lane object resets the lane to its defaults, whereas the plain number
    // further down leaves the starting lane alone.
    const auto reset = readPart (R"({"automation": {"pan": [1, 2]}})", start).automation[AutomationPan];
    EXPECT_EQ (reset.mode, AutomationLane::Off);
    EXPECT_FLOAT_EQ (reset.length, 1.0f);
    EXPECT_FALSE (reset.snap);
    EXPECT_TRUE (reset.points.empty());

    EXPECT_EQ (readPart (R"({"automation": {"pan": 5}})", start).automation[AutomationPan].mode, AutomationLane::Loop);
}

TEST (AutomationLane, WriterLeavesOutIdleLanes)
{
    GenerativePart part;
    EXPECT_FALSE (partToJsonVar (part).getDynamicObject()->hasProperty ("automation"));

    // This lane is off but has points, and it is written all the same, or the drawn curve would be
    // lost on saving. The pan lane below is the opposite case: switched on, without points.
    part.automation[AutomationResonance].points.push_back ({ 0.0f, 0.5f });
    part.automation[AutomationPan] = makeLane (AutomationLane::Loop, 2.0f, false, {});
    // This variable keeps the object alive for the raw pointer taken next; the tree returned by
    // partToJsonVar is gone after this statement.
    const auto automation = partToJsonVar (part).getDynamicObject()->getProperty ("automation");
    auto* lanes = automation.getDynamicObject();
    ASSERT_NE (lanes, nullptr);
    EXPECT_FALSE (lanes->hasProperty ("cutoff"));
    EXPECT_EQ (lanes->getProperty ("resonance").getProperty ("mode", {}).toString(), "off");
    // Settings at their default are left out as well: no "end" without snap, and no "follow"
    // unless it is set.
    EXPECT_FALSE (lanes->getProperty ("pan").getDynamicObject()->hasProperty ("end"));
    EXPECT_FALSE (lanes->getProperty ("pan").getDynamicObject()->hasProperty ("follow"));
}
