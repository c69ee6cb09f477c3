/*
 * The tests write preset files as raw JSON text, or through save, and check what load makes of
 * them. Loading is lenient: broken elements are skipped and weights are clamped. Saving is
 * careful: it takes the file already on disk into account, keeps elements the caller never saw,
 * and refuses to replace a file it cannot understand. The remaining tests cover where the file
 * lives, which depends on the stored library root, and how an Entry changes a part's rules
 * according to its kind.
 */
#include "engine/UserRulePresets.h"

#include "base/AppFolders.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

using namespace UserRulePresets;

namespace
{
// Builds JSON text rather than a value, so a test can put the table under any key or in an element
// where it does not belong. The default weights all differ, which would expose a shifted table.
juce::String twelve (const char* weights = "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12")
{
    return juce::String ("[") + weights + "]";
}

// A valid rhythm table, also used as a scale of the wrong length.
const juce::String nine = "[9, 8, 7, 6, 5, 4, 3, 2, 1]";

// The tables text is appended as it stands, so it must be empty or begin with a comma. The name
// goes through the JSON writer, which escapes tabs and quotes.
juce::String element (const char* kind, const juce::String& name, const juce::String& tables)
{
    return "{\"kind\": \"" + juce::String (kind) + "\", \"name\": " + juce::JSON::toString (name) + tables + "}";
}

// Elements are joined unchecked, which lets tests include entries such as 42 or null that are
// valid JSON but not presets.
juce::File writePresetsFile (const orvo::test::TemporaryFolder& folder, const juce::StringArray& elements)
{
    const auto file = folder.getChildFile ("my_rule_presets.json");
    orvo::test::writeText (file, "{\"presets\": [" + elements.joinIntoString (",\n") + "]}");
    return file;
}

// Raw bytes, because reading as text would hide a byte-order mark.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The setting is stored and outlives the call, so a test that sets a root has to clear it again.
void storeLibraryRoot (const juce::String& path)
{
    orvo::test::storeLibrarySetting ("orvoLibraryRoot", path);
}
} // namespace

TEST (UserRulePresets, ReadingSkipsBrokenElementsAndClampsWeights)
{
    orvo::test::TemporaryFolder folder;
    // Kinds are matched by exact case, so "Scale" is as unknown as "arpeggio". A table of the
    // wrong length or a name of only white space drops the element. Of two names that differ only
    // in case the first is kept, but only within one kind, so the harmony preset Warm stays. A
    // voice needs its next note, harmony and rhythm tables; its scale is optional.
    const auto file = writePresetsFile (folder, {
        element ("Scale", "Capital kind", ", \"scale\": " + twelve()),
        element ("arpeggio", "Unknown kind", ", \"scale\": " + twelve()),
        "42",
        "{\"name\": \"No kind\", \"scale\": " + twelve() + "}",
        element ("rhythm", "Twelve rhythm weights", ", \"rhythm\": " + twelve()),
        element ("scale", "Nine scale weights", ", \"scale\": " + nine),
        element ("scale", "Clamped", ", \"description\": \"edge weights\", \"scale\": [150, -5, 42.9, \"55\", 1e300, -1e300, true, 0, 0, 0, 0, 100]"),
        element ("scale", " \t ", ", \"scale\": " + twelve()),
        element ("nextNote", "  My\tPad  ", ", \"nextNote\": " + twelve()),
        element ("harmony", "012345678901234567890123456789012345678 trailing words", ", \"harmony\": " + twelve()),
        element ("scale", "Warm", ", \"scale\": " + twelve()),
        element ("scale", "warm", ", \"scale\": " + twelve ("0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0")),
        element ("harmony", "Warm", ", \"harmony\": " + twelve()),
        element ("voice", "Voice without scale", ", \"nextNote\": " + twelve() + ", \"harmony\": " + twelve() + ", \"rhythm\": " + nine),
        element ("voice", "Voice without rhythm", ", \"scale\": " + twelve() + ", \"nextNote\": " + twelve() + ", \"harmony\": " + twelve()),
        element ("voice", "Voice with broken scale", ", \"scale\": " + nine + ", \"nextNote\": " + twelve() + ", \"harmony\": " + twelve() + ", \"rhythm\": " + nine),
    });

    const auto entries = load (file);
    juce::StringArray names;

    for (const auto& entry : entries)
        names.add (entry.name);

    // The long name is cut to 40 characters, the last of which is a space, and then trimmed,
    // leaving 39.
    EXPECT_EQ (names.joinIntoString ("|"),
               "Clamped|MyPad|012345678901234567890123456789012345678|Warm|Warm|Voice without scale|Voice with broken scale");

    const auto& clamped = entries[0];
    EXPECT_EQ (clamped.kind, (int) Kind::scale);
    EXPECT_EQ (clamped.description, "edge weights");
    EXPECT_TRUE (clamped.hasScale);
    // 150 becomes 100 and -5 becomes 0; 42.9 loses its fraction, the string "55" is read as a
    // number, and true counts as 1. The values of 1e300 and -1e300 fit no int, so they must be
    // clamped before they are converted.
    EXPECT_EQ (clamped.scale, (std::array<int, 12> { 100, 0, 42, 55, 100, 0, 1, 0, 0, 0, 0, 100 }));

    EXPECT_EQ (entries[3].scale[0], 1);   // the first of Warm and warm
    EXPECT_EQ (entries[4].kind, (int) Kind::harmony);
    EXPECT_FALSE (entries[5].hasScale);
    EXPECT_EQ (entries[5].rhythm, (std::array<int, 9> { 9, 8, 7, 6, 5, 4, 3, 2, 1 }));
    // A nine-weight scale in a voice counts as no scale, where the same table drops an element of
    // kind scale.
    EXPECT_FALSE (entries[6].hasScale);

    // The tab inside the name is removed, not turned into a space.
    EXPECT_EQ (cleanName ("  My\tPad  "), "MyPad");
    EXPECT_EQ (cleanName (juce::String::repeatedString ("ab", 30)).length(), 40);
}

TEST (UserRulePresets, ReadsAtMostAHundredPresetsButKeepsTheRestOnRewrite)
{
    orvo::test::TemporaryFolder folder;
    // Three unreadable elements come first, so a limit that counted elements instead of accepted
    // presets would stop at Rhythm 97.
    juce::StringArray elements { element ("bogus", "x", {}), element ("scale", "", ", \"scale\": " + twelve()), "null" };

    for (int i = 1; i <= 101; ++i)
        elements.add (element ("rhythm", "Rhythm " + juce::String (i), ", \"rhythm\": " + nine));

    const auto file = writePresetsFile (folder, elements);
    auto entries = load (file);
    // Stops the test here if loading fails, since back() and erase below need a filled list.
    ASSERT_EQ (entries.size(), 100u);
    EXPECT_EQ (entries.back().name, "Rhythm 100");

    // The editor deletes one preset and writes its list back: the 101st was never shown, yet
    // survives, and now fits under the limit.
    entries.erase (entries.begin());
    juce::String error;
    ASSERT_TRUE (save (file, entries, error)) << error;

    const auto reread = load (file);
    // 99 presets from the list plus the one beyond the limit make 100 again.
    ASSERT_EQ (reread.size(), 100u);
    EXPECT_EQ (reread.front().name, "Rhythm 2");
    EXPECT_EQ (reread.back().name, "Rhythm 101");
    // Elements of an unknown kind are also carried over when the file is rewritten.
    EXPECT_TRUE (file.loadFileAsString().contains ("\"bogus\""));
}

TEST (UserRulePresets, ADeletedPresetDoesNotComeBackThroughItsSkippedDuplicate)
{
    orvo::test::TemporaryFolder folder;
    const auto file = writePresetsFile (folder, {
        element ("scale", "Warm", ", \"scale\": " + twelve()),
        element ("scale", "warm", ", \"scale\": " + twelve ("0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0")),
        element ("scale", "Broken", ", \"scale\": " + nine),
    });

    ASSERT_EQ (load (file).size(), 1u);

    // The editor deletes Warm, its only preset, and writes the empty list back.
    juce::String error;
    // Keeping everything that load did not return would keep the lower-case "warm" too. With Warm
    // gone it would no longer be a duplicate, and the next load would show it.
    ASSERT_TRUE (save (file, {}, error)) << error;

    EXPECT_TRUE (load (file).empty());
    const auto text = file.loadFileAsString();
    // The quotes limit the search to the whole name, and ignoring case covers both spellings.
    EXPECT_FALSE (text.containsIgnoreCase ("\"warm\""));
    EXPECT_TRUE (text.contains ("\"Broken\"")) << "an element skipped as unreadable is kept";
}

TEST (UserRulePresets, SavedFileReadsBackWithTheSameEntries)
{
    orvo::test::TemporaryFolder folder;
    // Neither of the parent folders exists yet; save has to create them.
    const auto file = folder.getChildFile ("deeper/folder/my_rule_presets.json");
    juce::String error;

    // Saving an empty list still writes a complete file, with a version and an empty presets
    // array.
    ASSERT_TRUE (save (file, {}, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (load (file).empty());
    const auto emptyRoot = juce::JSON::parse (file.loadFileAsString());
    EXPECT_EQ ((int) emptyRoot["version"], 1);
    ASSERT_TRUE (emptyRoot["presets"].isArray());
    EXPECT_EQ (emptyRoot["presets"].size(), 0);

    // hasScale is left unset, so this voice must come back without a scale.
    Entry voice;
    voice.kind = (int) Kind::voice;
    voice.name = "Choir";
    voice.description = "slow and close";
    voice.nextNote.fill (11);
    voice.harmony.fill (22);
    voice.rhythm.fill (33);

    Entry scale;
    scale.kind = (int) Kind::scale;
    scale.name = "Open";
    scale.scale = { 100, 0, 0, 0, 0, 50, 0, 90, 0, 0, 0, 0 };
    scale.hasScale = true;

    Entry strange = scale;
    // 17 matches no Kind. The copy keeps the scale table and hasScale from the entry above, so it
    // is a complete scale preset when read back.
    strange.kind = 17;   // written as a scale preset
    strange.name = "Strange";

    ASSERT_TRUE (save (file, { voice, scale, strange }, error)) << error;

    const auto text = file.loadFileAsString();
    const auto written = juce::JSON::parse (text);
    EXPECT_FALSE (written["presets"][0].hasProperty ("scale")) << "a voice without scale writes none";
    EXPECT_TRUE (text.contains ("\r\n"));
    // With every CR LF pair removed, any line feed left over would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    // 0xef is the first byte of a UTF-8 byte-order mark.
    EXPECT_NE ((juce::uint8) bytesOf (file)[0], 0xef) << "no byte-order mark";
    EXPECT_LT (text.indexOf ("\"version\""), text.indexOf ("\"presets\""));
    // indexOf finds the first occurrence, which for these keys lies in the first entry, the voice.
    // It carries every table except a scale.
    EXPECT_LT (text.indexOf ("\"kind\""), text.indexOf ("\"name\""));
    EXPECT_LT (text.indexOf ("\"description\""), text.indexOf ("\"nextNote\""));
    EXPECT_LT (text.indexOf ("\"nextNote\""), text.indexOf ("\"harmony\""));
    EXPECT_LT (text.indexOf ("\"harmony\""), text.indexOf ("\"rhythm\""));

    const auto entries = load (file);
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].kind, (int) Kind::voice);
    EXPECT_FALSE (entries[0].hasScale);
    EXPECT_EQ (entries[0].description, "slow and close");
    EXPECT_EQ (entries[0].rhythm, voice.rhythm);
    EXPECT_EQ (entries[1].scale, scale.scale);
    EXPECT_EQ (entries[2].kind, (int) Kind::scale);
}

TEST (UserRulePresets, AFileThatCannotBeReadIsNeverOverwritten)
{
    orvo::test::TemporaryFolder folder;
    Entry entry;
    entry.name = "New";
    entry.hasScale = true;

    // 65 nested lists are well-formed JSON, but deep enough that the file is treated as damaged.
    const auto deep = juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65);
    const char* damaged[] {
        "{\"presets\": [ {\"kind\": \"scale\", ",     // cut off while the user edited it
        "[1, 2, 3]",                                  // JSON, but not a presets file
        "{\"presets\": {\"kind\": \"scale\"}}",      // a presets member that is no list
    };

    juce::StringArray texts (damaged, (int) std::size (damaged));
    texts.add ("{\"presets\": " + deep + "}");

    for (const auto& text : texts)
    {
        const auto file = folder.getChildFile ("my_rule_presets.json");
        orvo::test::writeText (file, text);
        // Taken before load and save, so a change made by either would be noticed.
        const auto before = bytesOf (file);

        // load reports no error: a damaged file looks just like one without presets. So save must
        // check the file itself, or an editor that started from this empty list would wipe out
        // what the user had.
        EXPECT_TRUE (load (file).empty());

        juce::String error;
        EXPECT_FALSE (save (file, { entry }, error)) << text;
        EXPECT_EQ (error, "The rule presets file is damaged, so it was left as it is: " + file.getFullPathName());
        EXPECT_EQ (bytesOf (file), before) << text;
    }

    // A folder where the file should be cannot be read either.
    const auto blocked = folder.getChildFile ("blocked.json");
    ASSERT_TRUE (blocked.createDirectory());
    juce::String error;
    // A path that cannot be read gets a different message from a file that can be read but not
    // understood.
    EXPECT_FALSE (save (blocked, { entry }, error));
    EXPECT_EQ (error, "Couldn't read the rule presets file, so it was left as it is: " + blocked.getFullPathName());
    EXPECT_TRUE (blocked.isDirectory());

    // An empty file holds nothing to lose.
    const auto empty = folder.getChildFile ("empty.json");
    // A file of zero bytes is not valid JSON either, yet it is accepted as holding no presets and
    // gets written.
    ASSERT_TRUE (empty.create());
    EXPECT_TRUE (save (empty, { entry }, error)) << error;
    EXPECT_EQ (load (empty).size(), 1u);
}

TEST (UserRulePresets, FileLivesInTheLibraryOnceOneIsConfigured)
{
    // Without a library root the file belongs in the settings folder.
    storeLibraryRoot ({});
    EXPECT_EQ (userPresetsFile(), AppFolders::settingsFolder().getChildFile ("my_rule_presets.json"));

    orvo::test::TemporaryFolder library;
    // The new root takes effect on the next call of userPresetsFile, so the path is not held from
    // the call above.
    storeLibraryRoot (library.getFolder().getFullPathName());
    const auto inLibrary = library.getChildFile ("Rule Presets/my_rule_presets.json");
    EXPECT_EQ (userPresetsFile(), inLibrary);

    Entry entry;
    entry.kind = (int) Kind::rhythm;
    entry.name = "Pulse";
    juce::String error;
    // The Rule Presets folder does not exist in the new library; saving creates it.
    ASSERT_TRUE (save (userPresetsFile(), { entry }, error)) << error;
    EXPECT_TRUE (inLibrary.existsAsFile());
    ASSERT_EQ (loadUserPresets().size(), 1u);

    // Clearing the root switches back to the settings folder, where Pulse was never written, and
    // leaves no library set for the tests that follow.
    storeLibraryRoot ({});
    EXPECT_TRUE (loadUserPresets().empty());
}

TEST (UserRulePresets, ApplyingAPresetFollowsItsKind)
{
    // Every table of every source has its own number: 1 to 4 for the current rules, 50 to 80 for
    // the defaults, 91 to 94 for the preset. The value in a result thus tells where it came from.
    PartRules current;
    current.scale.fill (1);
    current.nextNote.fill (2);
    current.harmony.fill (3);
    current.rhythm.fill (4);

    PartRules defaults;
    defaults.scale.fill (50);
    defaults.nextNote.fill (60);
    defaults.harmony.fill (70);
    defaults.rhythm.fill (80);

    Entry preset;
    preset.scale.fill (91);
    preset.nextNote.fill (92);
    preset.harmony.fill (93);
    preset.rhythm.fill (94);

    // A voice starts from the defaults, not from the current rules, so without a scale it gives 50
    // rather than 1. An unknown kind returns the current rules unchanged. The true flags rest on
    // PartRules starting out with scaleIsDefault set, since neither set of rules above assigns it.
    const struct { Kind kind; bool hasScale; int scale, nextNote, harmony, rhythm; bool scaleIsDefault; } cases[] {
        { Kind::scale, true, 91, 2, 3, 4, false },
        { Kind::scale, false, 1, 2, 3, 4, true },       // a scale preset without a table changes nothing
        { Kind::nextNote, true, 1, 92, 3, 4, true },
        { Kind::harmony, true, 1, 2, 93, 4, true },
        { Kind::rhythm, true, 1, 2, 3, 94, true },
        { Kind::voice, true, 91, 92, 93, 94, false },
        { Kind::voice, false, 50, 92, 93, 94, true },   // the mode's scale stays and keeps following it
        { (Kind) 9, true, 1, 2, 3, 4, true },
    };

    for (const auto& c : cases)
    {
        preset.kind = (int) c.kind;
        preset.hasScale = c.hasScale;
        const auto rules = apply (preset, current, defaults);
        // One index is enough, because every table was filled with a single number.
        EXPECT_EQ (rules.scale[5], c.scale) << (int) c.kind;
        EXPECT_EQ (rules.nextNote[5], c.nextNote) << (int) c.kind;
        EXPECT_EQ (rules.harmony[5], c.harmony) << (int) c.kind;
        EXPECT_EQ (rules.rhythm[5], c.rhythm) << (int) c.kind;
        EXPECT_EQ (rules.scaleIsDefault, c.scaleIsDefault) << (int) c.kind;
    }
}
