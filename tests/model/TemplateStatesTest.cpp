#include "ModelTestSupport.h"

#include "model/TemplateStates.h"

using orvo::test::loadTemplate;
using orvo::test::roundTrip;

namespace
{
juce::String stateObject (const juce::String& name, const juce::String& extra = {})
{
    return "{\"name\": \"" + name + "\", \"key\": \"D\", \"mode\": \"Minor\"" + extra + "}";
}

GenerativeTemplate withStates (const juce::StringArray& states, double tempo = 90)
{
    return loadTemplate ("{\"tempoBpm\": " + juce::String (tempo) + ", \"states\": [" + states.joinIntoString (",") + "]}");
}
} // namespace

TEST (TemplateStates, AtMost16KeptAndOnlyUsableUniqueNames)
{
    juce::StringArray states;

    for (int i = 1; i <= 20; ++i)
        states.add (i == 3 ? "{\"name\": \"S3\", \"mode\": \"Major\"}" : stateObject ("S" + juce::String (i)));

    const auto templ = withStates (states);
    ASSERT_EQ (templ.states.size(), 16u);
    EXPECT_EQ (templ.states[2].name, "S4");
    EXPECT_EQ (templ.states[15].name, "S17");

    const auto dropped = withStates ({ stateObject (" Calm "), stateObject ("CALM"), stateObject ("   "),
                                       "{\"name\": \"A\", \"key\": \"H\", \"mode\": \"Major\"}",
                                       "{\"name\": \"B\", \"key\": \"C\", \"mode\": \"Majr\"}", "5", stateObject ("Tense") });
    ASSERT_EQ (dropped.states.size(), 2u);
    EXPECT_EQ (dropped.states[0].name, "Calm");
    EXPECT_EQ (dropped.states[0].key, 2);
    EXPECT_EQ (dropped.states[0].mode, GenerativeTemplate::Minor);
    EXPECT_EQ (dropped.states[1].name, "Tense");

    EXPECT_TRUE (loadTemplate (R"({"tempoBpm": 90, "states": {"name": "S"}})").states.empty());
}

TEST (TemplateStates, TempoRestartAndVolumeAreClamped)
{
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
    ASSERT_EQ (parts.size(), 3u);
    EXPECT_FALSE (parts[0].muted);
    EXPECT_FLOAT_EQ (parts[0].volumeDb, 0.0f);
    EXPECT_TRUE (parts[1].muted);
    EXPECT_FLOAT_EQ (parts[1].volumeDb, -100.0f);
    EXPECT_FLOAT_EQ (parts[2].volumeDb, 12.0f);
}

TEST (TemplateStates, OnlyKnownStateValuesAreKept)
{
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

    const auto& plain = templ.states[0];
    EXPECT_TRUE (plain.changes.empty());
    EXPECT_EQ (plain.end, GenerativeTemplate::ScheduleHold);
    EXPECT_FALSE (plain.enabled);
    EXPECT_EQ (plain.loopBackMeasure, 1);
    EXPECT_DOUBLE_EQ (plain.loopBackBeat, 1.0);

    const auto& plan = templ.states[1];
    EXPECT_EQ (plan.end, GenerativeTemplate::ScheduleLoop);
    EXPECT_FALSE (plan.innerLoop);
    EXPECT_FALSE (plan.enabled);
    ASSERT_EQ (plan.changes.size(), 3u);
    EXPECT_EQ (plan.changes[0].root, 2);
    EXPECT_EQ (plan.changes[1].root, 4);
    EXPECT_EQ (plan.changes[2].measure, 3);
    EXPECT_EQ (plan.loopBackMeasure, 1);
    EXPECT_EQ (plan.loopRepeat, 0);
    EXPECT_DOUBLE_EQ (plan.outerDuration, 4.0);

    EXPECT_EQ (templ.states[2].end, GenerativeTemplate::ScheduleHold);
}

TEST (TemplateStates, WrittenStatesReadBackTheSame)
{
    GenerativeTemplate templ;
    GenerativeTemplate::TemplateState quiet;
    quiet.name = "Quiet";
    quiet.key = 13;
    quiet.mode = GenerativeTemplate::Dorian;
    quiet.tempoBpm = 87.5f;
    quiet.innerLoop = true;
    quiet.loopRepeat = 3;
    quiet.parts.resize (2);
    quiet.parts[1].muted = true;
    quiet.parts[1].volumeDb = -6.5f;
    quiet.parts[1].values = { { "pan", 0.25 }, { "chordType", 4 } };

    auto planned = quiet;
    planned.name = "Planned";
    planned.key = -2;
    planned.restartAtMeasure = 9;
    planned.enabled = true;
    planned.changes = { { 2, 1.5, 7, GenerativeTemplate::Minor, GenerativeTemplate::Chorus, 2 } };
    planned.end = GenerativeTemplate::ScheduleEnd;
    planned.bodyEndMeasure = 2;
    planned.bodyEndBeat = 1.5;
    planned.firstPassEndMeasure = 4;
    planned.firstPassEndBeat = 3.0;
    planned.outerDuration = 8;

    templ.states = { quiet, planned };

    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    auto states = written->getProperty ("states");
    EXPECT_EQ (states[0].getProperty ("key", {}).toString(), "B");
    EXPECT_FALSE (states[0].getDynamicObject()->hasProperty ("arrangement"));
    EXPECT_FALSE (states[0].getDynamicObject()->hasProperty ("restartAtMeasure"));
    EXPECT_FALSE (states[0][juce::Identifier ("parts")][0].getDynamicObject()->hasProperty ("values"));
    EXPECT_EQ (states[1].getProperty ("key", {}).toString(), "C");

    const auto read = roundTrip (templ);
    ASSERT_EQ (read.states.size(), 2u);

    const auto& q = read.states[0];
    EXPECT_EQ (q.key, 11);
    EXPECT_FALSE (q.innerLoop);
    EXPECT_EQ (q.loopRepeat, 0);
    EXPECT_FLOAT_EQ (q.tempoBpm, 87.5f);
    ASSERT_EQ (q.parts.size(), 2u);
    EXPECT_TRUE (q.parts[1].muted);
    EXPECT_FLOAT_EQ (q.parts[1].volumeDb, -6.5f);
    EXPECT_EQ (q.parts[1].values, quiet.parts[1].values);

    const auto& p = read.states[1];
    EXPECT_EQ (p.key, 0);
    EXPECT_EQ (p.restartAtMeasure, 9);
    EXPECT_TRUE (p.enabled);
    EXPECT_TRUE (p.innerLoop);
    EXPECT_EQ (p.loopRepeat, 3);
    EXPECT_EQ (p.end, GenerativeTemplate::ScheduleEnd);
    EXPECT_EQ (p.bodyEndMeasure, 2);
    EXPECT_DOUBLE_EQ (p.bodyEndBeat, 1.5);
    EXPECT_EQ (p.firstPassEndMeasure, 4);
    EXPECT_DOUBLE_EQ (p.firstPassEndBeat, 3.0);
    EXPECT_DOUBLE_EQ (p.outerDuration, 8.0);
    ASSERT_EQ (p.changes.size(), 1u);
    EXPECT_EQ (p.changes[0].section, GenerativeTemplate::Chorus);
    EXPECT_EQ (p.changes[0].sectionNumber, 2);
    EXPECT_DOUBLE_EQ (p.changes[0].beat, 1.5);
}
