/*
 * Checks how the key and scale schedule of a template is repaired on reading, thinned out on
 * writing and compared. The reading tests hand a fragment of JSON members to withTempo, which
 * makes a whole object of it, and then to loadTemplate, which puts it in a temporary file and
 * parses that, so the assertions see values after the reader has worked on them. The writing test
 * goes the other way: it inspects the object from toJsonVar for keys that were left out, then
 * sends the template through roundTrip. The equality test stays in memory and uses no JSON.
 */
#include "ModelTestSupport.h"

#include "model/KeyScalePlan.h"

using orvo::test::loadTemplate;
using orvo::test::roundTrip;

namespace
{
// The fragment is pasted after a comma, so it must hold at least one member and no outer braces;
// an empty fragment would leave a dangling comma.
juce::String withTempo (const juce::String& members)
{
    return "{\"tempoBpm\": 100, " + members + "}";
}

// Returns the plan by value because the loaded template is a temporary. When loading fails,
// loadTemplate records the failure and hands back a default template, so the caller's checks then
// run against default values.
GenerativeTemplate::KeyScalePlan planOf (const juce::String& members)
{
    return loadTemplate (withTempo (members)).keyScalePlan;
}
} // namespace

// Seven entries go in and four come out: the root H, the entry without a mode and the plain string
// are dropped. Flooring has to come before sorting, as the G entry shows: by its raw measure of -3
// it would stand first, but floored to 1 it sits at measure 1, beat 2, level with F.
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

    // Must stop the test on a mismatch, since the loop below indexes the changes by the length of
    // the expected table.
    ASSERT_EQ (templ.keyScalePlan.keyScaleChanges.size(), std::size (expected));

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& change = templ.keyScalePlan.keyScaleChanges[i];
        EXPECT_EQ (change.measure, expected[i].measure) << i;
        EXPECT_DOUBLE_EQ (change.beat, expected[i].beat) << i;
        EXPECT_EQ (change.root, expected[i].root) << i;
        EXPECT_EQ (change.mode, expected[i].mode) << i;
        EXPECT_EQ (change.section, expected[i].section) << i;
        EXPECT_EQ (change.sectionNumber, expected[i].number) << i;
    }

    // The JSON has no schedule switch, so this value is inferred from the changes that survived.
    EXPECT_TRUE (templ.keyScalePlan.keyScaleScheduleEnabled);
}

// A switch given in the JSON wins; a missing one is worked out from the other members.
TEST (KeyScalePlan, MissingSwitchesAreInferred)
{
    const auto change = juce::String (R"({"root": "C", "mode": "Major"})");

    EXPECT_FALSE (planOf ("\"keyScaleChanges\": [" + change + "]").keyScaleScheduleEnabled);
    // One change leaves the schedule off and two turn it on. The two are identical here, so
    // duplicates at one position count separately and are not merged.
    EXPECT_TRUE (planOf ("\"keyScaleChanges\": [" + change + "," + change + "]").keyScaleScheduleEnabled);
    EXPECT_FALSE (planOf ("\"keyScaleChanges\": [" + change + "," + change + "], \"keyScaleScheduleEnabled\": false").keyScaleScheduleEnabled);

    // Without an inner loop switch, an end rule of loop is translated: the inner loop is turned on
    // and the end rule becomes hold.
    const auto olderLoop = planOf (R"("keyScaleScheduleEnd": "LOOP")");
    EXPECT_TRUE (olderLoop.keyScaleInnerLoopEnabled);
    EXPECT_EQ (olderLoop.keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);

    // The presence of the inner loop key blocks that translation even though its value is false,
    // so the end rule keeps its literal meaning.
    const auto explicitLoop = planOf (R"("keyScaleScheduleEnd": "loop", "keyScaleInnerLoopEnabled": false)");
    EXPECT_FALSE (explicitLoop.keyScaleInnerLoopEnabled);
    EXPECT_EQ (explicitLoop.keyScaleScheduleEnd, GenerativeTemplate::ScheduleLoop);

    EXPECT_EQ (planOf (R"("keyScaleScheduleEnd": "End")").keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    // An unknown end rule falls back to hold without failing the load.
    EXPECT_EQ (planOf (R"("keyScaleScheduleEnd": "stop")").keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);
}

// Each value given lies below its floor. The loop-back measure and beat are raised to 1, the start
// of the count, while the duration, the repeat count and the end markers stop at 0.
TEST (KeyScalePlan, LoopMarkersAreFloored)
{
    const auto templ = loadTemplate (withTempo (R"("keyScaleOuterDurationMeasures": -2, "keyScaleLoopBackToMeasure": 0,
        "keyScaleLoopBackToBeat": 0.25, "keyScaleLoopRepeatCount": -1, "keyScaleLoopBodyEndMeasure": -5,
        "keyScaleLoopBodyEndBeat": -1, "keyScaleLoopFirstPassEndMeasure": -7, "keyScaleLoopFirstPassEndBeat": -0.5)"));

    EXPECT_DOUBLE_EQ (templ.keyScalePlan.keyScaleOuterDurationMeasures, 0.0);
    EXPECT_EQ (templ.keyScalePlan.keyScaleLoopBackToMeasure, 1);
    EXPECT_DOUBLE_EQ (templ.keyScalePlan.keyScaleLoopBackToBeat, 1.0);
    EXPECT_EQ (templ.keyScalePlan.keyScaleLoopRepeatCount, 0);
    EXPECT_EQ (templ.keyScalePlan.keyScaleLoopBodyEndMeasure, 0);
    EXPECT_DOUBLE_EQ (templ.keyScalePlan.keyScaleLoopBodyEndBeat, 0.0);
    EXPECT_EQ (templ.keyScalePlan.keyScaleLoopFirstPassEndMeasure, 0);
    EXPECT_DOUBLE_EQ (templ.keyScalePlan.keyScaleLoopFirstPassEndBeat, 0.0);
}

// With no changes in the plan, the end rule, inner loop switch and repeat count are not written
// even though they are set here.
TEST (KeyScalePlan, WritesOnlyWhatReadsBackDifferently)
{
    GenerativeTemplate templ;
    templ.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;
    templ.keyScalePlan.keyScaleInnerLoopEnabled = true;
    templ.keyScalePlan.keyScaleLoopRepeatCount = 3;

    // The var is kept in a local because it owns the object; the raw pointer taken from it would
    // dangle if the var were a temporary.
    const auto emptyJson = templ.toJsonVar();
    auto* empty = emptyJson.getDynamicObject();
    for (const auto* key : { "keyScaleChanges", "keyScaleScheduleEnd", "keyScaleInnerLoopEnabled", "keyScaleLoopRepeatCount" })
        EXPECT_FALSE (empty->hasProperty (key)) << key;

    // A section number means something only beside a section, so the 3 is not written and reads
    // back as 0.
    GenerativeTemplate::KeyScaleChange labelled;
    labelled.section = GenerativeTemplate::NoSection;
    labelled.sectionNumber = 3;
    templ.keyScalePlan.keyScaleChanges = { labelled };
    templ.keyScalePlan.keyScaleInnerLoopEnabled = false;
    templ.keyScalePlan.keyScaleOuterDurationMeasures = 2.5;

    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    EXPECT_FALSE (written->hasProperty ("keyScaleLoopBackToMeasure"));
    EXPECT_FALSE (written->getProperty ("keyScaleChanges")[0].getDynamicObject()->hasProperty ("sectionNumber"));

    const auto read = roundTrip (templ);
    ASSERT_EQ (read.keyScalePlan.keyScaleChanges.size(), 1u);
    EXPECT_EQ (read.keyScalePlan.keyScaleChanges[0].sectionNumber, 0);
    EXPECT_DOUBLE_EQ (read.keyScalePlan.keyScaleOuterDurationMeasures, 2.5);
    // The same end rule was left out above; it is kept now because the plan has a change.
    EXPECT_EQ (read.keyScalePlan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    // The repeat count is still 3 in memory, but with the inner loop off it does not survive the
    // trip.
    EXPECT_EQ (read.keyScalePlan.keyScaleLoopRepeatCount, 0);

    // With the inner loop on, the loop-back measure of 2 is written, while a repeat count of 0 and
    // the untouched body end are left out.
    templ.keyScalePlan.keyScaleInnerLoopEnabled = true;
    templ.keyScalePlan.keyScaleLoopRepeatCount = 0;
    templ.keyScalePlan.keyScaleLoopBackToMeasure = 2;
    const auto loopedJson = templ.toJsonVar();
    auto* looped = loopedJson.getDynamicObject();
    EXPECT_TRUE (looped->hasProperty ("keyScaleLoopBackToMeasure"));
    EXPECT_FALSE (looped->hasProperty ("keyScaleLoopRepeatCount"));
    EXPECT_FALSE (looped->hasProperty ("keyScaleLoopBodyEndMeasure"));
}

TEST (KeyScalePlan, EqualityWeighsEveryField)
{
    using Plan = GenerativeTemplate::KeyScalePlan;
    Plan base;
    // The base needs one change, because the cases below edit element 0.
    base.keyScaleChanges = { { 1, 1.0, 2, GenerativeTemplate::Dorian, GenerativeTemplate::Verse, 1 } };
    EXPECT_TRUE (base == Plan (base));

    // Each case moves one field to a value the base does not have; setting the base's own value
    // would make the plans equal and fail the test. A new plan field needs its own row.
    const struct { const char* what; std::function<void (Plan&)> change; } cases[] {
        { "change measure", [] (Plan& p) { p.keyScaleChanges[0].measure = 2; } },
        { "change beat", [] (Plan& p) { p.keyScaleChanges[0].beat = 1.5; } },
        { "change root", [] (Plan& p) { p.keyScaleChanges[0].root = 3; } },
        { "change mode", [] (Plan& p) { p.keyScaleChanges[0].mode = GenerativeTemplate::Minor; } },
        { "change section", [] (Plan& p) { p.keyScaleChanges[0].section = GenerativeTemplate::Chorus; } },
        { "change section number", [] (Plan& p) { p.keyScaleChanges[0].sectionNumber = 2; } },
        { "one more change", [] (Plan& p) { p.keyScaleChanges.push_back (p.keyScaleChanges[0]); } },
        { "end rule", [] (Plan& p) { p.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd; } },
        { "schedule switch", [] (Plan& p) { p.keyScaleScheduleEnabled = true; } },
        { "inner loop switch", [] (Plan& p) { p.keyScaleInnerLoopEnabled = true; } },
        { "loop-back measure", [] (Plan& p) { p.keyScaleLoopBackToMeasure = 2; } },
        { "loop-back beat", [] (Plan& p) { p.keyScaleLoopBackToBeat = 2.0; } },
        { "repeat count", [] (Plan& p) { p.keyScaleLoopRepeatCount = 1; } },
        { "body end measure", [] (Plan& p) { p.keyScaleLoopBodyEndMeasure = 1; } },
        { "body end beat", [] (Plan& p) { p.keyScaleLoopBodyEndBeat = 1.0; } },
        { "first-pass end measure", [] (Plan& p) { p.keyScaleLoopFirstPassEndMeasure = 1; } },
        { "first-pass end beat", [] (Plan& p) { p.keyScaleLoopFirstPassEndBeat = 1.0; } },
        { "outer duration", [] (Plan& p) { p.keyScaleOuterDurationMeasures = 4.0; } },
    };

    for (const auto& c : cases)
    {
        // A fresh copy per case keeps the edits from piling up, so a difference can come only from
        // the named field.
        auto other = base;
        c.change (other);
        EXPECT_TRUE (base != other) << c.what;
        EXPECT_FALSE (other == base) << c.what;
    }
}
