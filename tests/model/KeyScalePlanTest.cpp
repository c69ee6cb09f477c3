#include "ModelTestSupport.h"

#include "model/KeyScalePlan.h"

using orvo::test::loadTemplate;
using orvo::test::roundTrip;

namespace
{
juce::String withTempo (const juce::String& members)
{
    return "{\"tempoBpm\": 100, " + members + "}";
}
} // namespace

TEST (KeyScalePlan, ChangesAreFlooredFilteredAndStablySorted)
{
    const auto templ = loadTemplate (withTempo (R"("keyScaleChanges": [
        {"measure": 3, "beat": 1, "root": "D", "mode": "Dorian", "section": "Verse", "sectionNumber": 2},
        {"measure": 0, "beat": 0.5, "root": "E", "mode": "minor", "section": "Refrain", "sectionNumber": -2},
        {"measure": 2, "root": "H", "mode": "Major"},
        {"measure": 2, "root": "C"},
        "not a change",
        {"beat": 2, "root": "F", "mode": "Lydian"},
        {"measure": -3, "beat": 2, "root": "G", "mode": "Major"}
    ])"));

    const struct { int measure; double beat; int root; int mode; int section; int number; } expected[] {
        { 1, 1.0, 4, GenerativeTemplate::Minor, GenerativeTemplate::NoSection, 0 },
        { 1, 2.0, 5, GenerativeTemplate::Lydian, GenerativeTemplate::NoSection, 0 },
        { 1, 2.0, 7, GenerativeTemplate::Major, GenerativeTemplate::NoSection, 0 },
        { 3, 1.0, 2, GenerativeTemplate::Dorian, GenerativeTemplate::Verse, 2 },
    };

    ASSERT_EQ (templ.keyScaleChanges.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& change = templ.keyScaleChanges[i];
        EXPECT_EQ (change.measure, expected[i].measure) << i;
        EXPECT_DOUBLE_EQ (change.beat, expected[i].beat) << i;
        EXPECT_EQ (change.root, expected[i].root) << i;
        EXPECT_EQ (change.mode, expected[i].mode) << i;
        EXPECT_EQ (change.section, expected[i].section) << i;
        EXPECT_EQ (change.sectionNumber, expected[i].number) << i;
    }

    EXPECT_TRUE (templ.keyScaleScheduleEnabled);
}

TEST (KeyScalePlan, MissingSwitchesAreInferred)
{
    const auto change = juce::String (R"({"root": "C", "mode": "Major"})");

    EXPECT_FALSE (loadTemplate (withTempo ("\"keyScaleChanges\": [" + change + "]")).keyScaleScheduleEnabled);
    EXPECT_TRUE (loadTemplate (withTempo ("\"keyScaleChanges\": [" + change + "," + change + "]")).keyScaleScheduleEnabled);
    EXPECT_FALSE (loadTemplate (withTempo ("\"keyScaleChanges\": [" + change + "," + change + "], \"keyScaleScheduleEnabled\": false")).keyScaleScheduleEnabled);

    const auto olderLoop = loadTemplate (withTempo (R"("keyScaleScheduleEnd": "LOOP")"));
    EXPECT_TRUE (olderLoop.keyScaleInnerLoopEnabled);
    EXPECT_EQ (olderLoop.keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);

    const auto explicitLoop = loadTemplate (withTempo (R"("keyScaleScheduleEnd": "loop", "keyScaleInnerLoopEnabled": false)"));
    EXPECT_FALSE (explicitLoop.keyScaleInnerLoopEnabled);
    EXPECT_EQ (explicitLoop.keyScaleScheduleEnd, GenerativeTemplate::ScheduleLoop);

    EXPECT_EQ (loadTemplate (withTempo (R"("keyScaleScheduleEnd": "End")")).keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    EXPECT_EQ (loadTemplate (withTempo (R"("keyScaleScheduleEnd": "stop")")).keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);
}

TEST (KeyScalePlan, LoopMarkersAreFloored)
{
    const auto templ = loadTemplate (withTempo (R"("keyScaleOuterDurationMeasures": -2, "keyScaleLoopBackToMeasure": 0,
        "keyScaleLoopBackToBeat": 0.25, "keyScaleLoopRepeatCount": -1, "keyScaleLoopBodyEndMeasure": -5,
        "keyScaleLoopBodyEndBeat": -1, "keyScaleLoopFirstPassEndMeasure": -7, "keyScaleLoopFirstPassEndBeat": -0.5)"));

    EXPECT_DOUBLE_EQ (templ.keyScaleOuterDurationMeasures, 0.0);
    EXPECT_EQ (templ.keyScaleLoopBackToMeasure, 1);
    EXPECT_DOUBLE_EQ (templ.keyScaleLoopBackToBeat, 1.0);
    EXPECT_EQ (templ.keyScaleLoopRepeatCount, 0);
    EXPECT_EQ (templ.keyScaleLoopBodyEndMeasure, 0);
    EXPECT_DOUBLE_EQ (templ.keyScaleLoopBodyEndBeat, 0.0);
    EXPECT_EQ (templ.keyScaleLoopFirstPassEndMeasure, 0);
    EXPECT_DOUBLE_EQ (templ.keyScaleLoopFirstPassEndBeat, 0.0);
}

TEST (KeyScalePlan, WritesOnlyWhatReadsBackDifferently)
{
    GenerativeTemplate templ;
    templ.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;
    templ.keyScaleInnerLoopEnabled = true;
    templ.keyScaleLoopRepeatCount = 3;

    const auto emptyJson = templ.toJsonVar();
    auto* empty = emptyJson.getDynamicObject();
    for (const auto* key : { "keyScaleChanges", "keyScaleScheduleEnd", "keyScaleInnerLoopEnabled", "keyScaleLoopRepeatCount" })
        EXPECT_FALSE (empty->hasProperty (key)) << key;

    GenerativeTemplate::KeyScaleChange labelled;
    labelled.section = GenerativeTemplate::NoSection;
    labelled.sectionNumber = 3;
    templ.keyScaleChanges = { labelled };
    templ.keyScaleInnerLoopEnabled = false;
    templ.keyScaleOuterDurationMeasures = 2.5;

    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    EXPECT_FALSE (written->hasProperty ("keyScaleLoopBackToMeasure"));
    EXPECT_FALSE (written->getProperty ("keyScaleChanges")[0].getDynamicObject()->hasProperty ("sectionNumber"));

    const auto read = roundTrip (templ);
    ASSERT_EQ (read.keyScaleChanges.size(), 1u);
    EXPECT_EQ (read.keyScaleChanges[0].sectionNumber, 0);
    EXPECT_DOUBLE_EQ (read.keyScaleOuterDurationMeasures, 2.5);
    EXPECT_EQ (read.keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    EXPECT_EQ (read.keyScaleLoopRepeatCount, 0);

    templ.keyScaleInnerLoopEnabled = true;
    templ.keyScaleLoopRepeatCount = 0;
    templ.keyScaleLoopBackToMeasure = 2;
    const auto loopedJson = templ.toJsonVar();
    auto* looped = loopedJson.getDynamicObject();
    EXPECT_TRUE (looped->hasProperty ("keyScaleLoopBackToMeasure"));
    EXPECT_FALSE (looped->hasProperty ("keyScaleLoopRepeatCount"));
    EXPECT_FALSE (looped->hasProperty ("keyScaleLoopBodyEndMeasure"));
}
