/*
 * Checks how a single part is read from JSON and written to it. The reading tests go through
 * readPart, which lays the fields of a JSON text over a start part, with /T as the template
 * folder, so a field the text leaves out keeps its start value. The writing tests call
 * partToJsonVar and look at the resulting object: which keys are present, in what order, and how
 * unusual values are written. Two further tests use no JSON and fix the default values and the
 * independence of copies.
 */
#include "ModelTestSupport.h"

#include "model/PartJson.h"

using orvo::test::readPart;

// These defaults carry weight beyond a new part: readPart starts from them, and the writer omits
// some fields that still hold them. Changing one can change what an existing file with a missing
// key means.
TEST (PartJson, DefaultPartHasTheRecordDefaults)
{
    const GenerativePart part;
    EXPECT_EQ (part.midiChannel, 1);
    EXPECT_EQ (part.pitchRangeLow, 48);
    EXPECT_EQ (part.pitchRangeHigh, 84);
    EXPECT_TRUE (part.rangeFollowsInstrument);
    // The flag is what tells an untouched rule from one that a file set to zeros, since the array
    // looks the same in both cases.
    EXPECT_TRUE (part.scaleRuleIsDefault);
    EXPECT_EQ (part.scaleRule, (std::array<int, 12> {}));
    EXPECT_EQ (part.rhythmRule, (std::array<int, 9> {}));
    EXPECT_EQ (part.pauseTargetPart, -1);
    EXPECT_EQ (part.midiVelocityMax, 127);
    EXPECT_FLOAT_EQ (part.filterResonance, 0.7071f);
    EXPECT_EQ (part.runNoteLength, GenerativePart::Run16th);
    EXPECT_EQ (part.drumResolution, GenerativePart::Drum1_16);
    // Index 8 is the division named 1/4.
    EXPECT_EQ (part.effects.delaySyncDivision, 8);
}

// Changing a lane, adding a lane and moving an automation point in the copy must all leave the
// original alone, which holds only while a part owns these containers by value.
TEST (PartJson, CopiesOwnTheirLanesAndPoints)
{
    GenerativePart original;
    original.drumLanes.push_back ({});
    original.automation[AutomationPan].points.push_back ({ 0.0f, 0.25f });

    auto copy = original;
    copy.drumLanes[0].key = 42;
    copy.drumLanes.push_back ({});
    copy.automation[AutomationPan].points[0].value = 0.75f;

    EXPECT_EQ (original.drumLanes.size(), 1u);
    EXPECT_EQ (original.drumLanes[0].key, 0);
    EXPECT_FLOAT_EQ (original.automation[AutomationPan].points[0].value, 0.25f);
}

// Covers three kinds of input: numbers that are clamped, numbers that pass unchanged, and names
// that are matched or replaced by a fallback.
TEST (PartJson, ClampsWhatTheEngineDependsOn)
{
    // Channels end at 15, so 16 and 99 both give 15. An input of 1e12 does not fit an int and must
    // still land on the upper limit, so the range has to be applied before narrowing. Not
    // everything is limited: a velocityMin of 200 is kept, and a low pitch of 90 above a high of
    // 30 is neither swapped nor cut, which leaves the difference of 60.
    const struct
    {
        // Names ignore case but must match whole, so Drums gives Generative and a trailing space
        // turns unison into Harmonize. A number is not taken as an enumeration index: chordType 2
        // gives Triad. The reverse is allowed, as the text 7 is read as channel 7.
        const char* json;
        // Widening each field to double lets one table hold integers, floats and enumerations.
        std::function<double (const GenerativePart&)> field;
        // The lower articulation limit is given as 0.1f because the field is a float; widened to
        // double it differs from 0.1 by more than the comparison allows.
        double expected;
    } cases[] {
        { R"({"midiChannel": 0})", [] (auto& p) { return p.midiChannel; }, 1 },
        { R"({"midiChannel": -3})", [] (auto& p) { return p.midiChannel; }, 1 },
        { R"({"midiChannel": 15})", [] (auto& p) { return p.midiChannel; }, 15 },
        { R"({"midiChannel": 16})", [] (auto& p) { return p.midiChannel; }, 15 },
        { R"({"midiChannel": 99})", [] (auto& p) { return p.midiChannel; }, 15 },
        { R"({"midiChannel": 1e12})", [] (auto& p) { return p.midiChannel; }, 15 },
        { R"({"midiChannel": "7"})", [] (auto& p) { return p.midiChannel; }, 7 },
        { R"({"arrangeEnterMeasure": 0})", [] (auto& p) { return p.arrangeEnterMeasure; }, 1 },
        { R"({"arrangeLengthMeasures": -2})", [] (auto& p) { return p.arrangeLengthMeasures; }, 0 },
        { R"({"arrangeRestMeasures": -1})", [] (auto& p) { return p.arrangeRestMeasures; }, 0 },
        { R"({"midiArticulation": 0.05})", [] (auto& p) { return p.midiArticulation; }, 0.1f },
        { R"({"midiArticulation": 10})", [] (auto& p) { return p.midiArticulation; }, 4.0 },
        { R"({"midiArticulation": 2.5})", [] (auto& p) { return p.midiArticulation; }, 2.5 },
        { R"({"tempoMultiplier": 0.001})", [] (auto& p) { return p.tempoMultiplier; }, 0.25 },
        { R"({"tempoMultiplier": 1e9})", [] (auto& p) { return p.tempoMultiplier; }, 4.0 },
        { R"({"tempoMultiplier": 0.5})", [] (auto& p) { return p.tempoMultiplier; }, 0.5 },
        { R"({"runRoundRobinCount": 0})", [] (auto& p) { return p.runRoundRobinCount; }, 1 },
        { R"({"runRoundRobinCount": 1e12})", [] (auto& p) { return p.runRoundRobinCount; }, 6 },
        { R"({"midiOctaveShift": -2147483648})", [] (auto& p) { return p.midiOctaveShift; }, -4 },
        { R"({"midiOctaveShift": 9})", [] (auto& p) { return p.midiOctaveShift; }, 4 },
        { R"({"midiOctaveShift": -2})", [] (auto& p) { return p.midiOctaveShift; }, -2 },
        { R"({"pitchRangeLow": 90, "pitchRangeHigh": 30})", [] (auto& p) { return p.pitchRangeLow - p.pitchRangeHigh; }, 60 },
        { R"({"velocityMin": 200})", [] (auto& p) { return p.velocityMin; }, 200 },
        { R"({"restProbability": 0.25})", [] (auto& p) { return p.restProbability; }, 0.25 },
        { R"({"kind": "drum"})", [] (auto& p) { return p.kind; }, GenerativePart::Drum },
        { R"({"kind": "Drums"})", [] (auto& p) { return p.kind; }, GenerativePart::Generative },
        { R"({"chordType": "STACKED 5THS"})", [] (auto& p) { return p.chordType; }, GenerativePart::Stacked5ths },
        { R"({"chordType": 2})", [] (auto& p) { return p.chordType; }, GenerativePart::Triad },
        { R"({"voicing": "drop 3"})", [] (auto& p) { return p.voicing; }, GenerativePart::Drop3 },
        { R"({"runNoteLength": "Quarter"})", [] (auto& p) { return p.runNoteLength; }, GenerativePart::RunQuarter },
        { R"({"midiNoteLengthQuantize": "Quarter"})", [] (auto& p) { return p.midiNoteLengthQuantize; }, GenerativePart::QuantizeQuarter },
        { R"({"lookAheadMode": "unison "})", [] (auto& p) { return p.lookAheadMode; }, GenerativePart::Harmonize },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.field (readPart (c.json)), c.expected) << c.json;
}

// An array in the file replaces the whole rule: missing entries become 0, surplus ones are
// dropped, and for the scale rule the default flag is cleared.
TEST (PartJson, RuleArraysAreFilledWithZerosAndCutToLength)
{
    const auto twoEntries = readPart (R"({"scaleRule": [100, 50]})");
    EXPECT_EQ (twoEntries.scaleRule, (std::array<int, 12> { 100, 50 }));
    EXPECT_FALSE (twoEntries.scaleRuleIsDefault);

    // Even an array with no entries counts as a rule that was set, so the flag is cleared although
    // the values equal the defaults.
    const auto empty = readPart (R"({"scaleRule": []})");
    EXPECT_EQ (empty.scaleRule, (std::array<int, 12> {}));
    EXPECT_FALSE (empty.scaleRuleIsDefault);

    // Filling the start rule with 7 makes a rule left alone distinguishable from one reset to
    // zeros. Text is not an array, so both the rule and its flag stay as they were.
    GenerativePart start;
    start.scaleRule.fill (7);
    const auto text = readPart (R"({"scaleRule": "100, 50"})", start);
    EXPECT_EQ (text.scaleRule, start.scaleRule);
    EXPECT_TRUE (text.scaleRuleIsDefault);

    const auto long14 = readPart (R"({"scaleRule": [1,2,3,4,5,6,7,8,9,10,11,12,13,14]})");
    EXPECT_EQ (long14.scaleRule, (std::array<int, 12> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));

    // A flag given in the file wins over the clearing that the array alone would cause.
    const auto keepsFlag = readPart (R"({"scaleRule": [1], "scaleRuleIsDefault": true})");
    EXPECT_TRUE (keepsFlag.scaleRuleIsDefault);

    const auto rhythm = readPart (R"({"rhythmRule": [1,2,3,4,5,6,7,8,9,10,11,12]})");
    EXPECT_EQ (rhythm.rhythmRule, (std::array<int, 9> { 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}

// The arpeggio is kept only when chords and the arpeggio switch are both on. Otherwise the
// probability is dropped as well, so 0.7 reads as 0 and no stale value stays behind a disabled
// switch.
TEST (PartJson, ArpeggioSettingsNeedChords)
{
    const struct { const char* json; bool arpeggiate; float probability; } cases[] {
        { R"({"chordMode": false, "chordArpeggiate": true, "chordArpeggiateProbability": 0.7})", false, 0.0f },
        { R"({"chordMode": true, "chordArpeggiate": false, "chordArpeggiateProbability": 0.7})", false, 0.0f },
        { R"({"chordMode": true, "chordArpeggiate": true, "chordArpeggiateProbability": 0.7})", true, 0.7f },
        { R"({})", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto part = readPart (c.json);
        EXPECT_EQ (part.chordArpeggiate, c.arpeggiate) << c.json;
        EXPECT_FLOAT_EQ (part.chordArpeggiateProbability, c.probability) << c.json;
    }
}

// Relative paths start at the folder given to readPart, and dot segments are resolved:
// ../Lib/a.oin climbs from /T to the root and gives /Lib/a.oin. Absolute paths ignore the folder.
TEST (PartJson, PathsResolveAgainstTheTemplateFolder)
{
    const struct { const char* text; const char* expected; } cases[] {
        { "Strings/Cello.oin", "/T/Strings/Cello.oin" },
        { "./Strings/Cello.oin", "/T/Strings/Cello.oin" },
        { "../Lib/a.oin", "/Lib/a.oin" },
        { "/abs/b.oin", "/abs/b.oin" },
    };

    for (const auto& c : cases)
    {
        // The path is pasted into the JSON unescaped, so the table may hold no quotes or
        // backslashes. Both file fields get the same text because they must follow the same rule.
        const auto part = readPart (juce::String (R"({"instrument": ")") + c.text + R"(", "importedMidi": ")" + c.text + "\"}");
        EXPECT_EQ (part.instrument.getFullPathName(), c.expected) << c.text;
        EXPECT_EQ (part.importedMidi.getFullPathName(), c.expected) << c.text;
    }

    // The start part already has a file, so a kept value can be told from a cleared one.
    GenerativePart start;
    start.instrument = juce::File ("/kept.oin");
    EXPECT_EQ (readPart (R"({"instrument": ""})", start).instrument, juce::File ("/kept.oin"));
}

TEST (PartJson, WriterLeavesOutDefaultsThatReadBackTheSame)
{
    GenerativePart part;
    part.name = "Lead";
    const auto json = partToJsonVar (part);
    auto* object = json.getDynamicObject();
    // Stops the test before the pointer is used.
    ASSERT_NE (object, nullptr);

    for (const auto* key : { "instrument", "importedMidi", "rangeFollowsInstrument", "muted", "drumSteps", "drumLanes", "automation" })
        EXPECT_FALSE (object->hasProperty (key)) << key;

    // Following the instrument is the default, so false has to be written; a missing key would
    // read back as true.
    part.rangeFollowsInstrument = false;
    part.muted = true;
    part.instrument = juce::File ("/lib/Cello.oin");
    const auto writtenJson = partToJsonVar (part);
    auto* written = writtenJson.getDynamicObject();
    EXPECT_EQ (written->getProperty ("rangeFollowsInstrument"), juce::var (false));
    EXPECT_EQ (written->getProperty ("muted"), juce::var (true));
    // The writer is given no template folder, so an absolute path is written as it stands.
    EXPECT_EQ (written->getProperty ("instrument").toString(), "/lib/Cello.oin");
}

// Fixes the order in which the writer adds its keys, so that a saved file keeps a stable layout.
TEST (PartJson, KeysStandInTheFixedOrder)
{
    // Sets what is needed to bring out the keys a default part leaves out: the drum kind brings
    // the drum steps and lanes, and a lane mode of Loop brings the automation.
    GenerativePart part;
    part.kind = GenerativePart::Drum;
    part.instrument = juce::File ("/i.oin");
    part.importedMidi = juce::File ("/m.mid");
    part.muted = true;
    part.rangeFollowsInstrument = false;
    part.automation[AutomationVolume].mode = AutomationLane::Loop;

    juce::StringArray keys;

    const auto json = partToJsonVar (part);

    // The property set keeps insertion order, so this list is the order of writing. The var stays
    // in a local because the properties belong to its object.
    for (const auto& property : json.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    // A key added to the writer must be entered here at the place where it is written.
    const juce::StringArray expected {
        "name", "midiChannel", "instrument", "kind", "importedMidi", "midiPlayPercent", "midiArticulation",
        "midiNoteLengthQuantize", "midiMelodyOnly", "midiSnapTriplets", "midiSnapToScale", "midiOctaveShift",
        "midiVelocityMin", "midiVelocityMax", "pitchRangeLow", "pitchRangeHigh", "rangeFollowsInstrument", "muted",
        "restProbability", "phraseLength", "phraseLengthRange", "runProbability", "runNoteLength",
        "randomizeRunNoteLength", "runRoundRobinCount", "arrangeEnterMeasure", "arrangeLengthMeasures",
        "arrangeRestMeasures", "drumSteps", "drumResolution", "drumSwing", "drumSwingUnit", "drumLanes",
        "lookAheadEnabled", "lookAheadWatchPart", "lookAheadSyncEnabled", "lookAheadMode", "lookAheadMeasures",
        "lookAheadProbability", "pauseTargetPart", "articulation", "microDelayMs", "filterCutoff", "filterResonance",
        "automation", "glideAmount", "attack", "decay", "sustain", "release", "gainDb", "pan", "velocityMin",
        "velocityMax", "tempoMultiplier", "chordMode", "chordArpeggiate", "chordArpeggiateProbability", "chordType",
        "arpStyle", "voicing", "chordRate", "reverbEnabled", "reverbType", "reverbRoomSize", "reverbDamping",
        "reverbMix", "reverbDiffuseSharp", "reverbBeforeDelay", "delayEnabled", "delayType", "delayTimeMs",
        "delayFeedback", "delayMix", "delaySyncEnabled", "delaySyncDivision", "chorusEnabled", "chorusType",
        "chorusRate", "chorusDepth", "chorusMix", "chorusSyncEnabled", "chorusSyncDivision", "scaleRule",
        "scaleRuleIsDefault", "nextNoteRule", "harmonyRule", "rhythmRule",
    };

    // The comparison covers order, spelling and length, so a missing or extra key fails too.
    EXPECT_EQ (keys, expected);
}

// A value cast in from outside the enumeration is moved to the nearest end before its name is
// looked up: 99 gives the last chord type, 13th, and -1 the first voicing, Close. The file thus
// holds a name from the table, never an index past its end.
TEST (PartJson, EnumerationsSetByStatesAreWrittenClamped)
{
    GenerativePart part;
    part.chordType = (GenerativePart::ChordType) 99;
    part.voicing = (GenerativePart::Voicing) -1;
    part.kind = (GenerativePart::PartKind) 7;

    const auto objectJson = partToJsonVar (part);
    auto* object = objectJson.getDynamicObject();
    EXPECT_EQ (object->getProperty ("chordType").toString(), "13th");
    EXPECT_EQ (object->getProperty ("voicing").toString(), "Close");
    EXPECT_EQ (object->getProperty ("kind").toString(), "Drum");
}
