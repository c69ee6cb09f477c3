/*
 * Checks how the states of a template are read from JSON, limited, filtered and written back. The
 * helpers build JSON text from small pieces and load it as a whole template, so each test goes
 * through the same reading path. Unusable states are dropped and out-of-range numbers are pulled
 * to the nearest limit. The last test starts from structs instead, inspects the written JSON and
 * then compares what a round trip returns.
 */
#include "ModelTestSupport.h"

#include "model/TemplateStates.h"

using orvo::test::loadTemplate;
using orvo::test::roundTrip;

namespace
{
// Gives a state that is usable as it stands. The extra text is pasted in before the closing brace,
// so it must bring its own leading comma.
juce::String stateObject (const juce::String& name, const juce::String& extra = {})
{
    return "{\"name\": \"" + name + "\", \"key\": \"D\", \"mode\": \"Minor\"" + extra + "}";
}

// The entries are joined unchecked, which lets a test pass in broken ones such as a bare 5. The
// tempo belongs to the template and is what a state without a tempoBpm takes over.
GenerativeTemplate withStates (const juce::StringArray& states, double tempo = 90)
{
    return loadTemplate ("{\"tempoBpm\": " + juce::String (tempo) + ", \"states\": [" + states.joinIntoString (",") + "]}");
}
} // namespace

TEST (TemplateStates, AtMost16KeptAndOnlyUsableUniqueNames)
{
    juce::StringArray states;

    // S3 has no key and is dropped without using up a place. The 16 kept are therefore S1, S2 and
    // S4 to S17, which puts S4 at index 2 and S17 at index 15.
    for (int i = 1; i <= 20; ++i)
        states.add (i == 3 ? "{\"name\": \"S3\", \"mode\": \"Major\"}" : stateObject ("S" + juce::String (i)));

    const auto templ = withStates (states);
    ASSERT_EQ (templ.states.size(), 16u);
    EXPECT_EQ (templ.states[2].name, "S4");
    EXPECT_EQ (templ.states[15].name, "S17");

    // Names are trimmed and compared without case, so "CALM" repeats " Calm " and the first one
    // wins. The others fall out for a blank name, an unknown key, an unknown mode and for not
    // being an object.
    const auto dropped = withStates ({ stateObject (" Calm "), stateObject ("CALM"), stateObject ("   "),
                                       "{\"name\": \"A\", \"key\": \"H\", \"mode\": \"Major\"}",
                                       "{\"name\": \"B\", \"key\": \"C\", \"mode\": \"Majr\"}", "5", stateObject ("Tense") });
    ASSERT_EQ (dropped.states.size(), 2u);
    EXPECT_EQ (dropped.states[0].name, "Calm");
    // Keys count semitones up from C, so D is 2.
    EXPECT_EQ (dropped.states[0].key, 2);
    EXPECT_EQ (dropped.states[0].mode, GenerativeTemplate::Minor);
    EXPECT_EQ (dropped.states[1].name, "Tense");

    // A single object in place of the array gives no states rather than one.
    EXPECT_TRUE (loadTemplate (R"({"tempoBpm": 90, "states": {"name": "S"}})").states.empty());
}

TEST (TemplateStates, TempoRestartAndVolumeAreClamped)
{
    // State c has no tempo and takes the template's 500 as it is, above the 400 that limits a
    // state's own value. State d has the key with null in it, which counts as 0 and is raised to
    // 20.
    const auto templ = withStates ({ stateObject ("a", ", \"tempoBpm\": 5, \"restartAtMeasure\": 300"),
                                     stateObject ("b", ", \"tempoBpm\": 1000, \"restartAtMeasure\": -4"),
                                     stateObject ("c"),
                                     stateObject ("d", ", \"tempoBpm\": null"),
                                     stateObject ("e", ", \"parts\": [5, {\"muted\": true, \"volumeDb\": -150}, {\"volumeDb\": 24}]") },
                                   500);

    const struct { float tempo; int restart; } expected[] { { 20, 256 }, { 400, 0 }, { 500, 0 }, { 20, 0 }, { 100, 0 } };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (templ.states[i].tempoBpm, expected[i].tempo) << i;
        EXPECT_EQ (templ.states[i].restartAtMeasure, expected[i].restart) << i;
    }

    const auto& parts = templ.states[4].parts;
    // The stray 5 still takes up a place as a default part. Dropping it would shift the later
    // entries onto the wrong parts.
    ASSERT_EQ (parts.size(), 3u);
    EXPECT_FALSE (parts[0].muted);
    EXPECT_FLOAT_EQ (parts[0].volumeDb, 0.0f);
    EXPECT_TRUE (parts[1].muted);
    EXPECT_FLOAT_EQ (parts[1].volumeDb, -100.0f);
    EXPECT_FLOAT_EQ (parts[2].volumeDb, 12.0f);
}

TEST (TemplateStates, OnlyKnownStateValuesAreKept)
{
    // Only exact names from the state field table get through: "Pan" fails on its case, and
    // "gainDb" and "lookAheadSyncEnabled" are not rows of that table.
    const auto templ = withStates ({ stateObject ("a", R"(, "parts": [{"values": {"pan": 0.5, "gainDb": 3, "lookAheadSyncEnabled": 1, "Pan": 1, "lookAheadSync": 1}}])") });
    const auto& values = templ.states[0].parts[0].values;
    ASSERT_EQ (values.size(), 2u);
    EXPECT_DOUBLE_EQ (values.at ("pan"), 0.5);
    EXPECT_DOUBLE_EQ (values.at ("lookAheadSync"), 1.0);
}

TEST (TemplateStates, PlanIsReadFromItsObjectWithoutInference)
{
    const auto templ = withStates ({
        stateObject ("string", R"(, "arrangement": "none")"),
        stateObject ("plan", R"(, "arrangement": {"end": "LOOP", "changes": [
            {"measure": 3, "beat": 1, "root": "C", "mode": "Major"},
            {"measure": 0, "beat": 0.5, "root": "D", "mode": "Major"},
            {"measure": 1, "beat": 0.5, "root": "H", "mode": "Major"},
            {"measure": 1, "beat": 1, "root": "E", "mode": "Major"}],
            "loopBackMeasure": -1, "loopRepeat": -3, "outerDuration": 4})"),
        stateObject ("other end", R"(, "arrangement": {"end": "repeat"})"),
    });

    // An arrangement that is text instead of an object leaves the plan at its defaults.
    const auto& plain = templ.states[0].keyScalePlan;
    EXPECT_TRUE (plain.keyScaleChanges.empty());
    EXPECT_EQ (plain.keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);
    EXPECT_FALSE (plain.keyScaleScheduleEnabled);
    EXPECT_EQ (plain.keyScaleLoopBackToMeasure, 1);
    EXPECT_DOUBLE_EQ (plain.keyScaleLoopBackToBeat, 1.0);

    const auto& plan = templ.states[1].keyScalePlan;
    EXPECT_EQ (plan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleLoop);
    EXPECT_FALSE (plan.keyScaleInnerLoopEnabled);
    // Changes, a loop end and an outer duration are all present, yet none of them switches the
    // schedule or the inner loop on.
    EXPECT_FALSE (plan.keyScaleScheduleEnabled);
    // The change with root "H" is dropped and the rest are put in order of time: D, then E, then C
    // from measure 3.
    ASSERT_EQ (plan.keyScaleChanges.size(), 3u);
    EXPECT_EQ (plan.keyScaleChanges[0].root, 2);
    EXPECT_EQ (plan.keyScaleChanges[1].root, 4);
    EXPECT_EQ (plan.keyScaleChanges[2].measure, 3);
    // The loop-back measure of -1 is raised to 1, the first measure, and the repeat count of -3 to
    // 0.
    EXPECT_EQ (plan.keyScaleLoopBackToMeasure, 1);
    EXPECT_EQ (plan.keyScaleLoopRepeatCount, 0);
    EXPECT_DOUBLE_EQ (plan.keyScaleOuterDurationMeasures, 4.0);

    // An end word that is not known falls back to holding.
    EXPECT_EQ (templ.states[2].keyScalePlan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleHold);
}

TEST (TemplateStates, WrittenStatesReadBackTheSame)
{
    GenerativeTemplate templ;
    GenerativeTemplate::TemplateState quiet;
    quiet.name = "Quiet";
    // Lies outside the 12 keys on purpose. It is limited rather than wrapped: 13 becomes 11,
    // written "B", and the -2 below becomes 0, written "C".
    quiet.key = 13;
    quiet.mode = GenerativeTemplate::Dorian;
    quiet.tempoBpm = 87.5f;
    // These loop settings sit in a plan that is neither enabled nor has changes. No arrangement is
    // written for it, so the 3 repeats read back as 0.
    quiet.keyScalePlan.keyScaleInnerLoopEnabled = true;
    quiet.keyScalePlan.keyScaleLoopRepeatCount = 3;
    quiet.parts.resize (2);
    quiet.parts[1].muted = true;
    quiet.parts[1].volumeDb = -6.5f;
    quiet.parts[1].values = { { "pan", 0.25 }, { "chordType", 4 } };

    // The copy carries over the inner loop and its 3 repeats, which do survive here because this
    // plan is enabled.
    auto planned = quiet;
    planned.name = "Planned";
    planned.key = -2;
    planned.restartAtMeasure = 9;
    planned.keyScalePlan.keyScaleScheduleEnabled = true;
    planned.keyScalePlan.keyScaleChanges = { { 2, 1.5, 7, GenerativeTemplate::Minor, GenerativeTemplate::Chorus, 2 } };
    planned.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;
    planned.keyScalePlan.keyScaleLoopBodyEndMeasure = 2;
    planned.keyScalePlan.keyScaleLoopBodyEndBeat = 1.5;
    planned.keyScalePlan.keyScaleLoopFirstPassEndMeasure = 4;
    planned.keyScalePlan.keyScaleLoopFirstPassEndBeat = 3.0;
    planned.keyScalePlan.keyScaleOuterDurationMeasures = 8;

    templ.states = { quiet, planned };

    // The var has to stay in scope, because it owns the object that the raw pointer below refers
    // to.
    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    auto states = written->getProperty ("states");
    EXPECT_EQ (states[0].getProperty ("key", {}).toString(), "B");
    // What is at its default is left out of the file: the unused plan, a restart measure of 0 and
    // an empty set of values.
    EXPECT_FALSE (states[0].getDynamicObject()->hasProperty ("arrangement"));
    EXPECT_FALSE (states[0].getDynamicObject()->hasProperty ("restartAtMeasure"));
    EXPECT_FALSE (states[0][juce::Identifier ("parts")][0].getDynamicObject()->hasProperty ("values"));
    EXPECT_EQ (states[1].getProperty ("key", {}).toString(), "C");

    const auto read = roundTrip (templ);
    ASSERT_EQ (read.states.size(), 2u);

    const auto& q = read.states[0];
    EXPECT_EQ (q.key, 11);
    EXPECT_FALSE (q.keyScalePlan.keyScaleInnerLoopEnabled);
    EXPECT_EQ (q.keyScalePlan.keyScaleLoopRepeatCount, 0);
    EXPECT_FLOAT_EQ (q.tempoBpm, 87.5f);
    ASSERT_EQ (q.parts.size(), 2u);
    EXPECT_TRUE (q.parts[1].muted);
    EXPECT_FLOAT_EQ (q.parts[1].volumeDb, -6.5f);
    EXPECT_EQ (q.parts[1].values, quiet.parts[1].values);

    const auto& p = read.states[1];
    EXPECT_EQ (p.key, 0);
    EXPECT_EQ (p.restartAtMeasure, 9);
    EXPECT_TRUE (p.keyScalePlan.keyScaleScheduleEnabled);
    EXPECT_TRUE (p.keyScalePlan.keyScaleInnerLoopEnabled);
    EXPECT_EQ (p.keyScalePlan.keyScaleLoopRepeatCount, 3);
    EXPECT_EQ (p.keyScalePlan.keyScaleScheduleEnd, GenerativeTemplate::ScheduleEnd);
    EXPECT_EQ (p.keyScalePlan.keyScaleLoopBodyEndMeasure, 2);
    EXPECT_DOUBLE_EQ (p.keyScalePlan.keyScaleLoopBodyEndBeat, 1.5);
    EXPECT_EQ (p.keyScalePlan.keyScaleLoopFirstPassEndMeasure, 4);
    EXPECT_DOUBLE_EQ (p.keyScalePlan.keyScaleLoopFirstPassEndBeat, 3.0);
    EXPECT_DOUBLE_EQ (p.keyScalePlan.keyScaleOuterDurationMeasures, 8.0);
    ASSERT_EQ (p.keyScalePlan.keyScaleChanges.size(), 1u);
    EXPECT_EQ (p.keyScalePlan.keyScaleChanges[0].section, GenerativeTemplate::Chorus);
    EXPECT_EQ (p.keyScalePlan.keyScaleChanges[0].sectionNumber, 2);
    EXPECT_DOUBLE_EQ (p.keyScalePlan.keyScaleChanges[0].beat, 1.5);
}
