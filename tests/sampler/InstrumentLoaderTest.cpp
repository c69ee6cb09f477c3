/*
 * Checks how a JSON description file becomes an instrument: which fields are read, which defaults
 * fill the gaps, and which sentence comes back when loading fails. The fixture puts two small
 * sample files in a temporary folder; description() writes JSON beside them and loadFromJson()
 * turns that file into an instrument. Success gives a non-null instrument, failure a null one with
 * the reason left in the shared error string.
 */
#include "sampler/InstrumentLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
struct InstrumentLoaderTest : ::testing::Test
{
    // Four bytes are not a playable WAV, yet the descriptions naming these files are expected to
    // load. The loader must therefore check only that a sample exists, without decoding it.
    InstrumentLoaderTest()
    {
        writeText (folder.getChildFile ("c4.wav"), "RIFF");
        writeText (folder.getChildFile ("samples/c4.wav"), "RIFF");
    }

    // Writes the JSON into the same folder as the samples, because relative "file" entries are
    // resolved against that folder.
    juce::File description (const juce::String& name, const juce::String& json)
    {
        const auto file = folder.getChildFile (name);
        writeText (file, json);
        return file;
    }

    TemporaryFolder folder;
    juce::String error;
};
} // namespace

TEST_F (InstrumentLoaderTest, MinimalDescriptionTakesItsNameFromTheFileAndZoneDefaults)
{
    auto instrument = InstrumentLoader::loadFromJson (description ("Grand Piano.json", R"({"zones": [{"file": "c4.wav"}]})"), error);

    ASSERT_NE (instrument, nullptr) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (instrument->name, "Grand Piano");
    EXPECT_EQ (instrument->about, "");
    // -1 stands for a range the description did not give; the zone's note and velocity limits
    // default to the full 0 to 127 instead.
    EXPECT_EQ (instrument->rangeLow, -1);
    ASSERT_EQ (instrument->zones.size(), 1u);

    const auto& z = instrument->zones[0];
    EXPECT_EQ (z.sampleFile, folder.getChildFile ("c4.wav"));
    EXPECT_EQ (z.containerLength, 0);
    EXPECT_EQ (z.rootNote, 60);
    EXPECT_EQ (z.loNote, 0);
    EXPECT_EQ (z.hiNote, 127);
    EXPECT_EQ (z.loVelocity, 0);
    EXPECT_EQ (z.hiVelocity, 127);
    EXPECT_FALSE (z.loopEnabled);
    EXPECT_EQ (z.gainDb, 0.0);
    EXPECT_EQ (z.pan, 0.0);
}

TEST_F (InstrumentLoaderTest, ZoneFieldsAndPathsAreRead)
{
    const auto absolute = folder.getChildFile ("samples/c4.wav").getFullPathName();
    // The number and the string at the head of "zones" are skipped without failing the load, so
    // the first object becomes zones[0] and two zones remain out of four entries.
    auto instrument = InstrumentLoader::loadFromJson (description ("i.json", R"({
        "name": "Strings", "about": "ignored", "version": 4, "rangeLow": 1, "rangeHigh": 2,
        "zones": [ 7, "text",
            {"file": "samples/c4.wav", "rootNote": 62, "loNote": 50, "hiNote": 70, "loVelocity": 5, "hiVelocity": 90,
             "roundRobin": -3, "name": "Bow", "gainDb": -6.5, "pan": 0.25,
             "loop": {"enabled": true, "start": 1000.9, "end": 5000}},
            {"file": ")" + absolute + R"(", "roundRobin": 2, "loop": "no"} ]})"), error);

    ASSERT_NE (instrument, nullptr) << error;
    EXPECT_EQ (instrument->name, "Strings");
    // The JSON does give "about", "version" and "rangeHigh", but the loader leaves all three at
    // their defaults.
    EXPECT_EQ (instrument->about, "");
    EXPECT_EQ (instrument->version, 0);
    EXPECT_EQ (instrument->rangeHigh, -1);
    ASSERT_EQ (instrument->zones.size(), 2u);

    const auto& z = instrument->zones[0];
    EXPECT_EQ (z.sampleFile, folder.getChildFile ("samples/c4.wav"));
    EXPECT_EQ (z.rootNote, 62);
    EXPECT_EQ (z.loNote, 50);
    EXPECT_EQ (z.hiNote, 70);
    EXPECT_EQ (z.loVelocity, 5);
    EXPECT_EQ (z.hiVelocity, 90);
    // A negative round robin is raised to 0, while the 2 in the other zone is kept.
    EXPECT_EQ (z.roundRobin, 0);
    EXPECT_EQ (z.name, "Bow");
    EXPECT_DOUBLE_EQ (z.gainDb, -6.5);
    EXPECT_DOUBLE_EQ (z.pan, 0.25);
    EXPECT_TRUE (z.loopEnabled);
    // A fractional loop point is cut, not rounded: 1000.9 becomes 1000.
    EXPECT_EQ (z.loopStart, 1000);
    EXPECT_EQ (z.loopEnd, 5000);

    EXPECT_EQ (instrument->zones[1].sampleFile.getFullPathName(), absolute);
    EXPECT_EQ (instrument->zones[1].roundRobin, 2);
    // A "loop" that is not an object leaves looping off and is no error.
    EXPECT_FALSE (instrument->zones[1].loopEnabled);
}

TEST_F (InstrumentLoaderTest, FailuresGiveTheirSentences)
{
    // Takes the expected text from JUCE's own parser, so the test does not depend on its exact
    // wording.
    const auto parseMessage = [] (const juce::String& json)
    {
        juce::var ignored;
        return "Failed to parse JSON: " + juce::JSON::parse (json, ignored).getErrorMessage();
    };

    // One unusable zone object fails the whole load even after a good one, as in nofile.json.
    // Entries that are not objects are passed over, so numbers.json fails only because no zone is
    // left. A folder does not count as a sample file.
    const struct { const char* name; juce::String json; juce::String message; } cases[] {
        { "bad.json", "{\"zones\": [", parseMessage ("{\"zones\": [") },
        { "array.json", "[1, 2]", "Instrument JSON must be an object at the top level." },
        { "nozones.json", R"({"name": "x"})", "Instrument JSON must contain a \"zones\" array." },
        { "zonesobject.json", R"({"zones": {"file": "c4.wav"}})", "Instrument JSON must contain a \"zones\" array." },
        { "nofile.json", R"({"zones": [{"file": "c4.wav"}, {"rootNote": 3}]})", "A zone is missing its \"file\" property." },
        { "emptyfile.json", R"({"zones": [{"file": ""}]})", "A zone is missing its \"file\" property." },
        { "missing.json", R"({"zones": [{"file": "nope.wav"}]})", "Sample file not found: " + folder.getChildFile ("nope.wav").getFullPathName() },
        { "folder.json", R"({"zones": [{"file": "samples"}]})", "Sample file not found: " + folder.getChildFile ("samples").getFullPathName() },
        { "empty.json", R"({"zones": []})", "Instrument JSON contained no valid zones." },
        { "numbers.json", R"({"zones": [1, 2]})", "Instrument JSON contained no valid zones." },
    };

    for (const auto& c : cases)
    {
        // A stale message shows that a failure replaces the text and does not append to it.
        error = "left over";
        EXPECT_EQ (InstrumentLoader::loadFromJson (description (c.name, c.json), error), nullptr) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
    }

    // A folder and an empty juce::File are reported in the same way as a path that does not exist.
    for (const auto& missing : { folder.getChildFile ("absent.json"), folder.getChildFile ("samples"), juce::File() })
    {
        EXPECT_EQ (InstrumentLoader::loadFromJson (missing, error), nullptr);
        EXPECT_EQ (error, "Instrument file not found: " + missing.getFullPathName());
    }

    // Nesting deep enough to exhaust the parser's stack is refused before parsing.
    EXPECT_EQ (InstrumentLoader::loadFromJson (description ("deep.json", juce::String::repeatedString ("[", 200000)), error), nullptr);
    EXPECT_TRUE (error.startsWith ("Failed to parse JSON: ")) << error;
}
