/*
 * Fixes when two JSON values count as the same and which keys a part can reach once its states are
 * counted in. Numbers compare with a tolerance, objects by their keys in any order, arrays item by
 * item in order. The reach test keeps adding states to one template, so its later expectations
 * build on the earlier ones.
 */
#include "ModelTestSupport.h"

using orvo::test::parseJson;

TEST (TemplateComparison, NumbersCompareWithATolerance)
{
    // The allowed gap grows with the values: at 100 a gap of 0.009 passes and 0.02 fails, at 0 the
    // border lies between 0.000001 and 0.00001.
    const struct { juce::var a, b; bool equivalent; } cases[] {
        { 100, 100.009, true },
        { 100, 100.02, false },
        { 0, 0.000001, true },
        { 0, 0.00001, false },
        { 1, 1.0, true },
        { (juce::int64) 5, 5.0, true },
        { 0.3, 0.30000001, true },
        { "abc", "ABC", false },
        { "abc", "abc", true },
        { true, true, true },
        { true, 1, true },
        { juce::var(), juce::var(), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GenerativeTemplate::jsonEquivalent (c.a, c.b), c.equivalent)
            << juce::JSON::toString (c.a) << " vs " << juce::JSON::toString (c.b);
}

TEST (TemplateComparison, ObjectsAndArraysCompareStructurally)
{
    // A key that holds null is not the same as a missing key, yet the text "1" equals the number
    // 1.
    const struct { const char* a; const char* b; bool equivalent; } cases[] {
        { R"({"x": 1})", R"({"x": 1, "y": null})", false },
        { R"({"x": 1})", R"({"y": 1})", false },
        { R"({"x": 1, "y": [1, {"z": 2.00001}]})", R"({"y": [1.0, {"z": 2}], "x": 1.0})", true },
        { R"({})", R"({})", true },
        { R"([1, 2])", R"([2, 1])", false },
        { R"([])", R"([])", true },
        { R"([])", R"({})", false },
        { R"({})", R"([])", false },
        { R"([[1]])", R"([1])", false },
        { R"({"a": "1"})", R"({"a": 1})", true },
        { R"([0])", R"([[]])", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GenerativeTemplate::jsonEquivalent (parseJson (c.a), parseJson (c.b)), c.equivalent) << c.a << " vs " << c.b;
}

TEST (TemplateComparison, PlayableKeyReachWidensOverStates)
{
    GenerativeTemplate templ;
    templ.parts.resize (3);
    templ.parts[0].pitchRangeLow = 48;
    templ.parts[0].pitchRangeHigh = 72;
    templ.parts[1].kind = GenerativePart::Drum;
    templ.parts[2].kind = GenerativePart::MidiImport;

    const auto stateWith = [] (std::map<juce::String, double> values)
    {
        GenerativeTemplate::TemplateState state;
        state.parts.resize (1);
        state.parts[0].values = std::move (values);
        return state;
    };

    // This state has no parts at all, so part 0 must be looked up with a bounds check and keeps
    // its own range there.
    GenerativeTemplate::TemplateState shortState;
    templ.states = { stateWith ({ { "pitchRangeLow", 40 } }), stateWith ({ { "pitchRangeHigh", 70 } }), shortState };

    // The lowest low is 40 and the highest high is 72; the margin of 12 widens them to 28 and 84.
    EXPECT_EQ (templ.playableKeyReach (0, 12), std::make_pair (28, 84));
    // Drum and MidiImport parts, and an index past the last part, report the full range of 0 to
    // 127.
    EXPECT_EQ (templ.playableKeyReach (1, 12), std::make_pair (0, 127));
    EXPECT_EQ (templ.playableKeyReach (2, 0), std::make_pair (0, 127));
    EXPECT_EQ (templ.playableKeyReach (3, 0), std::make_pair (0, 127));

    templ.states.push_back (stateWith ({ { "pitchRangeHigh", 120 } }));
    // 120 plus 12 would be 132, so the top stops at 127.
    EXPECT_EQ (templ.playableKeyReach (0, 12), std::make_pair (28, 127));

    templ.states.push_back (stateWith ({ { "pitchRangeLow", -1.0e300 }, { "pitchRangeHigh", 1.0e300 } }));
    // Neither the huge stored values nor the largest int as margin may overflow on the way to the
    // limits.
    EXPECT_EQ (templ.playableKeyReach (0, std::numeric_limits<int>::max()), std::make_pair (0, 127));
}
