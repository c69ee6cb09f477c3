/*
 * Checks how the text of a skin manifest becomes a SkinManifest, or is refused. Each test passes
 * JSON text through parse or accepted and compares the result with exact wording. A refusal gives
 * no value and one error sentence, while a smaller problem keeps the manifest and adds a line to
 * its warnings. The warnings are compared as whole lists in order, so an extra, missing or moved
 * warning fails a test. Picture names are judged as text here, with no picture files behind them.
 */
#include "ui/SkinManifest.h"

#include <gtest/gtest.h>

namespace skinmanifesttest
{
// Clears the error before passing it on, so that a message left by an earlier call can't be
// mistaken for the result of this one.
std::optional<SkinManifest> parse (const juce::String& text, juce::String& error)
{
    error = {};
    return SkinManifest::parse (text, error);
}

/** The manifest of the text, failing the test when it is refused. */
SkinManifest accepted (const juce::String& text)
{
    juce::String error;
    const auto manifest = parse (text, error);
    EXPECT_TRUE (manifest.has_value()) << text << " refused: " << error;
    // EXPECT_TRUE records a refusal but lets the test go on, so a default manifest stands in and
    // the caller's checks never read an empty optional.
    return manifest.value_or (SkinManifest {});
}

juce::String repeated (const char* piece, int times)
{
    juce::String text;
    for (int i = 0; i < times; ++i)
        text << piece;
    return text;
}
} // namespace skinmanifesttest

using namespace skinmanifesttest;

TEST (SkinManifest, RefusedFilesSayWhyInOneSentence)
{
    // All of these are valid JSON, so the refusal comes from the kind of value or from the
    // version. 1e300 fits no int and is reported as 2147483647, the largest one: a huge version
    // still counts as newer instead of wrapping round to a negative, invalid one.
    const std::pair<juce::String, juce::String> cases[] = {
        { "[1, 2]", "skin.json must contain a single JSON object" },
        { "42", "skin.json must contain a single JSON object" },
        { "\"skin\"", "skin.json must contain a single JSON object" },
        { "{\"formatVersion\": 2}", "This skin was made for a newer version of ORVO (skin format 2, this ORVO reads format 1)" },
        { "{\"formatVersion\": 1e300}", "This skin was made for a newer version of ORVO (skin format 2147483647, this ORVO reads format 1)" },
        { "{\"formatVersion\": 0}", "skin.json has an invalid formatVersion" },
        { "{\"formatVersion\": -1}", "skin.json has an invalid formatVersion" },
        { "{\"formatVersion\": \"one\"}", "skin.json has an invalid formatVersion" },
    };

    for (const auto& [text, expected] : cases)
    {
        juce::String error;
        EXPECT_FALSE (parse (text, error).has_value()) << text;
        EXPECT_EQ (error, expected) << text;
    }

    // Text that is no JSON, and brackets nested deeper than the parser may descend, are syntax errors.
    for (const auto& text : { juce::String ("name: skin"), juce::String ("{\"name\": "), repeated ("[", 5000) })
    {
        juce::String error;
        EXPECT_FALSE (parse (text, error).has_value());
        // Only the start is compared, because the rest of the message depends on where and how the
        // parser stopped.
        EXPECT_TRUE (error.startsWith ("skin.json isn't valid JSON: ")) << error;
    }
}

TEST (SkinManifest, FormatVersionReadsAsATruncatedNumberAndNamesAreCut)
{
    // 1.7 loses its fraction and passes as 1, a number in quotes is read as that number, and a
    // manifest without the field counts as format 1.
    EXPECT_EQ (accepted ("{\"formatVersion\": 1.7}").formatVersion, 1);
    EXPECT_EQ (accepted ("{\"formatVersion\": \"1\"}").formatVersion, 1);
    EXPECT_EQ (accepted ("{}").formatVersion, 1);

    // 100 characters, 20 more than are kept. The cut itself gives no warning: the only one
    // expected below is for the unknown "colour".
    const auto longText = repeated ("abcdefghij", 10);
    const auto manifest = accepted ("{\"name\": \"" + longText + "\", \"author\": \"" + longText + "\", \"colour\": 3}");
    EXPECT_EQ (manifest.name, longText.substring (0, 80));
    EXPECT_EQ (manifest.author, longText.substring (0, 80));
    EXPECT_EQ (manifest.warnings, juce::StringArray ("Unknown setting \"colour\" - ignored"));
}

TEST (SkinManifest, PictureFieldsTakeOnlyPlainPngNamesOfTheSkinFolder)
{
    // The last pair in the first and third columns holds the length limit: 92 letters and ".png"
    // make 96 characters and pass, 93 make 97 and fail. The extension may be in capitals, but a
    // leading dot, two dots in a row and either kind of slash are refused.
    const std::pair<juce::String, bool> names[] = {
        { "bg.PNG", true },      { "my bg_2-x.png", true }, { repeated ("a", 92) + ".png", true },
        { "../bg.png", false },  { "art/bg.png", false },   { ".bg.png", false },
        { "bg.jpg", false },     { "", false },              { "~bg.png", false },
        { "bg..png", false },    { "a\\bg.png", false },     { repeated ("a", 93) + ".png", false },
    };

    for (const auto& [name, valid] : names)
    {
        // JSON::toString adds the quotes and escapes the backslash, so the parser gets back
        // exactly the name in the table.
        const auto manifest = accepted ("{\"background\": " + juce::JSON::toString (name) + "}");
        // A refused name only leaves its field empty; accepted has already checked that the
        // manifest as a whole is kept.
        EXPECT_EQ (manifest.background, valid ? name : juce::String()) << name;

        const auto expectedWarnings = valid ? juce::StringArray()
                                            : juce::StringArray ("background \"" + name + "\" isn't a plain .png file name in the skin folder - ignored");
        EXPECT_EQ (manifest.warnings, expectedWarnings) << name;
    }

    EXPECT_EQ (accepted ("{\"background\": 42}").warnings, juce::StringArray ("background must be a file name - ignored"));
}

TEST (SkinManifest, KnobEntriesAreCheckedByNameAndLimitedTo128)
{
    juce::StringArray entries;
    entries.add ("\"bad name\": {\"body\": \"a.png\"}"); // invalid entries before the limit do not count
    entries.add ("\"bad-name\": {\"body\": \"a.png\"}");
    for (int i = 0; i < 130; ++i)
        entries.add ("\"k" + juce::String (i).paddedLeft ('0', 3) + "\": {\"body\": \"k.png\"}");

    // The object holds two invalid names followed by the 130 valid ones k000 to k129.
    const auto manifest = accepted ("{\"knobs\": {" + entries.joinIntoString (", ") + "}}");
    // k000 to k127 fill the 128 places, which shows that the two invalid names took none. k128 and
    // k129 are left out and share a single warning.
    EXPECT_EQ (manifest.knobs.size(), 128u);
    EXPECT_EQ (manifest.knobs.count ("k127"), 1u);
    EXPECT_EQ (manifest.knobs.count ("k128"), 0u);
    EXPECT_EQ (manifest.warnings, juce::StringArray ({ "Knob entry \"bad name\" isn't a valid name - ignored",
                                                       "Knob entry \"bad-name\" isn't a valid name - ignored",
                                                       "Too many knob entries (the limit is 128) - the rest were ignored" }));

    EXPECT_TRUE (SkinManifest::isValidKnobName ("gain"));
    EXPECT_TRUE (SkinManifest::isValidKnobName ("Knob2"));
    // 64 characters is the longest name allowed, 65 is one too many.
    EXPECT_TRUE (SkinManifest::isValidKnobName (repeated ("k", 64)));
    EXPECT_FALSE (SkinManifest::isValidKnobName (repeated ("k", 65)));
    EXPECT_FALSE (SkinManifest::isValidKnobName (""));
}

// A bad field costs an entry only that field: "gain" loses its pointer and keeps its body. The
// second "default" replaces the first without a warning.
TEST (SkinManifest, KnobEntriesKeepTheirUsableFilesAndTheLaterDuplicate)
{
    const auto manifest = accepted (R"({"knobs": {
        "default": {"body": "first.png"},
        "gain": {"body": "gain.png", "pointer": "x/p.png", "shadow": "s.png"},
        "empty": {"body": ""},
        "flat": 3,
        "default": {"body": "second.png", "pointer": "p.png"}
    }, "knobs2": 1})");

    // ASSERT ends the test on a wrong count, before the lookups with at(), which throw when a key
    // is missing.
    ASSERT_EQ (manifest.knobs.size(), 2u); // "empty" kept no file: dropped without a further word
    EXPECT_EQ (manifest.knobs.at ("default").body, "second.png");
    EXPECT_EQ (manifest.knobs.at ("default").pointer, "p.png");
    EXPECT_EQ (manifest.knobs.at ("gain").body, "gain.png");
    EXPECT_EQ (manifest.knobs.at ("gain").pointer, "");
    // The warnings follow the order of the text, from the fields of "gain" to the unknown setting
    // after the knobs.
    EXPECT_EQ (manifest.warnings, juce::StringArray ({
                  "Knob \"gain\" pointer \"x/p.png\" isn't a plain .png file name in the skin folder - ignored",
                  "Knob \"gain\" has an unknown field \"shadow\" - ignored",
                  "Knob \"empty\" body \"\" isn't a plain .png file name in the skin folder - ignored",
                  "Knob entry \"flat\" must be an object - ignored",
                  "Unknown setting \"knobs2\" - ignored" }));

    EXPECT_EQ (accepted ("{\"knobs\": [1]}").warnings, juce::StringArray ("\"knobs\" must be an object - ignored"));
}

TEST (SkinManifest, ControlEntriesClampTheSliceAndDropEntriesWithoutPictures)
{
    const auto manifest = accepted (R"({"controls": {
        "slider": {"normal": "s.png"},
        "button": {"slice": 12},
        "tab": {"normal": "t.png", "slice": 100},
        "dropdown": {"over": "d.png", "slice": -5, "arrow": "a.png"},
        "checkbox": "c.png"
    }})");

    // "button" has a slice but no picture, so it is dropped, and no warning mentions it.
    EXPECT_EQ (manifest.controls.count ("button"), 0u);
    EXPECT_EQ (manifest.controls.at ("tab").normal, "t.png");
    // The slice is held between 0 and 64 without a warning: 100 becomes 64 here, and the -5 of
    // "dropdown" becomes 0 below.
    EXPECT_EQ (manifest.controls.at ("tab").slice, 64);
    EXPECT_EQ (manifest.controls.at ("dropdown").over, "d.png");
    EXPECT_EQ (manifest.controls.at ("dropdown").slice, 0);
    EXPECT_EQ (manifest.warnings, juce::StringArray ({
                  "Control \"slider\" isn't one of button, tab, checkbox, dropdown - ignored",
                  "Control \"dropdown\" has an unknown field \"arrow\" - ignored",
                  "Control \"checkbox\" must be an object - ignored" }));

    EXPECT_EQ (accepted ("{\"controls\": 5}").warnings, juce::StringArray ("\"controls\" must be an object - ignored"));
}
