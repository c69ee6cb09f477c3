/*
 * Builds drum lanes and parts, in memory or by parsing short JSON snippets through readPart, and
 * checks the fields that come out. The cases follow a lane through three stages: comparison,
 * clamping and defaulting while reading, and what partToJsonVar writes back. Passing a start part
 * to readPart shows which input replaces existing lanes and which leaves them alone.
 */
#include "ModelTestSupport.h"

#include "model/DrumJson.h"

using orvo::test::readPart;

TEST (DrumLane, EqualityToleratesTinyVolumeDifferences)
{
    // Lane a keeps its default volume, so the two values given to b bracket the tolerance: 1.00005
    // still compares equal, 1.0002 does not.
    DrumLane a, b;
    b.volume = 1.00005f;
    EXPECT_TRUE (a == b);

    b.volume = 1.0002f;
    EXPECT_FALSE (a == b);

    // Copying a resets the volume, so only the last of the 32 ratchets can cause the difference.
    b = a;
    b.ratchets[31] = 2;
    EXPECT_FALSE (a == b);

    b = a;
    b.velocityLevel = 100;
    EXPECT_TRUE (a != b);
}

TEST (DrumLane, PartSettingsAreClampedOnRead)
{
    // The first row has no drum keys and shows the defaults. The next two cross each limit: steps
    // 0 and 99 become 1 and 32, swing 1.5 and -1 become 1 and 0. Resolution names match regardless
    // of case, and an unlisted one reads as 1/16.
    const struct { const char* json; int steps; float swing; int swingUnit; int resolution; } cases[] {
        { R"({"kind": "Drum"})", 16, 0.0f, 1, GenerativePart::Drum1_16 },
        { R"({"drumSteps": 0, "drumSwing": 1.5, "drumSwingUnit": 3})", 1, 1.0f, 2, GenerativePart::Drum1_16 },
        { R"({"drumSteps": 99, "drumSwing": -1, "drumSwingUnit": 0})", 32, 0.0f, 1, GenerativePart::Drum1_16 },
        { R"({"drumResolution": "1/16 triplet"})", 16, 0.0f, 1, GenerativePart::Drum1_16Triplet },
        { R"({"drumResolution": "1/64"})", 16, 0.0f, 1, GenerativePart::Drum1_16 },
    };

    for (const auto& c : cases)
    {
        const auto part = readPart (c.json);
        EXPECT_EQ (part.drumSteps, c.steps) << c.json;
        EXPECT_FLOAT_EQ (part.drumSwing, c.swing) << c.json;
        EXPECT_EQ (part.drumSwingUnit, c.swingUnit) << c.json;
        EXPECT_EQ (part.drumResolution, c.resolution) << c.json;
        EXPECT_TRUE (part.drumLanes.empty()) << c.json;
    }
}

TEST (DrumLane, LaneValuesAreClampedAndStepsFilledFromTheStart)
{
    const auto part = readPart (R"({"drumLanes": [
        {"velocities": [1,2,3,4,5,6,7,8], "ratchets": [0, 9], "probabilities": [150, -3], "volume": 7.5,
         "velocityLevel": 0, "euclideanPulses": 20, "euclideanSteps": 8, "euclideanRotation": 40, "euclideanVelocity": 0},
        {"key": 200, "velocities": [127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,127,
                                    127,127,127,127,127,127,127,127,127,127,127,127,5,5,5,5,5,5,5,5]},
        {"key": -5, "velocities": "loud"}
    ]})");

    ASSERT_EQ (part.drumLanes.size(), 3u);
    const auto& first = part.drumLanes[0];
    EXPECT_EQ (first.key, 0);
    // Eight velocities fill steps 0 to 7; later steps keep the defaults, which are velocity 0,
    // probability 100 and ratchet 1.
    EXPECT_EQ (first.velocities[7], 8);
    EXPECT_EQ (first.velocities[8], 0);
    EXPECT_EQ (first.probabilities[8], 100);
    EXPECT_EQ (first.ratchets[0], 1);
    EXPECT_EQ (first.ratchets[1], 4);
    EXPECT_EQ (first.ratchets[2], 1);
    EXPECT_EQ (first.probabilities[0], 100);
    EXPECT_EQ (first.probabilities[1], 0);
    EXPECT_FLOAT_EQ (first.volume, 4.0f);
    EXPECT_EQ (first.velocityLevel, 1);
    // Pulses may exceed the lane's own step count, as the two are limited independently. Rotation
    // stops at 31, the last step index.
    EXPECT_EQ (first.euclideanPulses, 20);
    EXPECT_EQ (first.euclideanSteps, 8);
    EXPECT_EQ (first.euclideanRotation, 31);
    EXPECT_EQ (first.euclideanVelocity, 1);

    EXPECT_EQ (part.drumLanes[1].key, 127);
    // The lane lists 40 velocities; the eight trailing fives are dropped instead of wrapping
    // round.
    EXPECT_EQ (part.drumLanes[1].velocities[31], 127);
    EXPECT_EQ (part.drumLanes[2].key, 0);
    EXPECT_EQ (part.drumLanes[2].velocities, DrumLane().velocities);
}

TEST (DrumLane, LaneListsAreReplacedOrKeptAndLimitedTo64)
{
    GenerativePart start;
    start.drumLanes.resize (3);

    EXPECT_TRUE (readPart (R"({"drumLanes": []})", start).drumLanes.empty());
    EXPECT_EQ (readPart (R"({"drumLanes": "none"})", start).drumLanes.size(), 3u);
    EXPECT_EQ (readPart (R"({"drumLanes": 4})", start).drumLanes.size(), 3u);
    // Entries that aren't objects are skipped, not turned into default lanes, so two of five
    // remain.
    EXPECT_EQ (readPart (R"({"drumLanes": [1, {"key": 36}, 2, 3, {"key": 38}]})", start).drumLanes.size(), 2u);

    juce::StringArray lanes;

    for (int i = 0; i < 70; ++i)
        lanes.add ("{\"key\": " + juce::String (i) + "}");

    const auto many = readPart ("{\"drumLanes\": [" + lanes.joinIntoString (",") + "]}");
    ASSERT_EQ (many.drumLanes.size(), 64u);
    // Keys run from 0 to 69, so a last key of 63 proves that the first 64 lanes are the ones kept.
    EXPECT_EQ (many.drumLanes.back().key, 63);
}

TEST (DrumLane, OnlyDrumPartsWriteTheirPattern)
{
    GenerativePart part;
    part.drumSteps = 8;
    part.drumLanes.resize (2);
    EXPECT_FALSE (partToJsonVar (part).getDynamicObject()->hasProperty ("drumLanes"));

    part.kind = GenerativePart::Drum;
    part.drumLanes.clear();
    part.drumResolution = 9;
    // The var owns the object, so it must outlive the raw pointer taken from it.
    const auto objectJson = partToJsonVar (part);
    auto* object = objectJson.getDynamicObject();
    EXPECT_EQ (object->getProperty ("drumLanes").getArray()->size(), 0);
    EXPECT_EQ (object->getProperty ("drumResolution").toString(), "1/16 Triplet");
}
