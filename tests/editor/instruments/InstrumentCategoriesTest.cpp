/*
 * Checks how instruments are sorted into groups by keywords in their names, how those groups
 * become submenus, and how recent files are labelled. The first two tests work on names alone,
 * with no instrument files behind them. The label test writes real files, because a container's
 * label comes from the name stored inside it.
 */
#include "editor/instruments/InstrumentCategories.h"

#include "editor/instruments/InstrumentWorkflowFixture.h"

using namespace instrument_workflow;

TEST (InstrumentCategories, FirstMatchingKeywordDecidesTheGroup)
{
    const struct { const char* name; const char* group; } cases[] {
        { "Jazz Kit", "Percussion" },          // the word kit
        { "Kitchen Sounds", "Other" },         // kit only inside a word, and no keyword
        { "Synth Bass", "Guitars & Bass" },    // bass comes before synth
        { "String Pad", "Strings" },
        { "Contrabass", "Strings" },
        { "Bassoon", "Woodwinds" },
        { "Organ Keys", "Organs" },
        { "Custom Lead", "Percussion" },       // cus-TOM, inside a word
        { "WARM RHODES", "Piano & Keys" },     // case does not matter
        { "Brass Section", "Brass" },
        { "Boys Choir", "Choir & Voices" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (InstrumentCategories::groupName (InstrumentCategories::categoryIndexForName (c.name)), c.group) << c.name;
}

TEST (InstrumentCategories, GroupsAreSubmenusInGroupOrderSortedNaturallyWithIdsFromTheList)
{
    std::vector<InstrumentContainer::AvailableInstrument> list;
    // The position in this list, not in the menu, decides an item's id: "Piano 2" is at index 2
    // and gets 1000 + 2, although it is shown first. A caller can therefore turn an id back into a
    // list entry by subtracting 1000.
    for (const auto* name : { "piano 10", "Violin", "Piano 2", "Mystery" })
        list.push_back ({ juce::File ("/lib/" + juce::String (name) + ".oin"), name });

    juce::PopupMenu menu;
    addInstrumentsGroupedByType (menu, list, 1000);

    const auto groups = menuLines (menu);
    ASSERT_EQ (groups.size(), 3u);   // empty groups get no submenu
    EXPECT_EQ (groups[0].text, "Piano & Keys");
    EXPECT_EQ (groups[1].text, "Strings");
    EXPECT_EQ (groups[2].text, "Other");

    // Numbers inside names compare by value, so 2 comes before 10.
    const auto pianos = menuLines (*groups[0].subMenu);
    ASSERT_EQ (pianos.size(), 2u);
    EXPECT_EQ (pianos[0].text, "Piano 2");
    EXPECT_EQ (pianos[0].id, 1002);
    EXPECT_EQ (pianos[1].text, "piano 10");
    EXPECT_EQ (pianos[1].id, 1000);
    EXPECT_EQ (menuLines (*groups[2].subMenu)[0].id, 1003);
}

TEST (InstrumentCategories, RecentLabelsNameContainersByTheirStoredName)
{
    orvo::test::TemporaryFolder folder;
    const auto container = writeContainer (folder.getFolder(), "a1b2", "Grand Piano");
    // A file called instrument, in either case and with either extension, says nothing about its
    // content, so the folder's name is used. An .oin file that can't be read as a container falls
    // back to its file name. Strings.sfz is not written at all, so a label doesn't depend on the
    // file being there.
    orvo::test::writeText (folder.getChildFile ("Upright/instrument.json"), "{}");
    orvo::test::writeText (folder.getChildFile ("Upright/INSTRUMENT.sfz"), "");
    orvo::test::writeText (folder.getChildFile ("fake.oin"), "not a container");

    EXPECT_EQ (recentInstrumentLabel (container), "Grand Piano");
    EXPECT_EQ (recentInstrumentLabel (folder.getChildFile ("Upright/instrument.json")), "Upright");
    EXPECT_EQ (recentInstrumentLabel (folder.getChildFile ("Upright/INSTRUMENT.sfz")), "Upright");
    EXPECT_EQ (recentInstrumentLabel (folder.getChildFile ("fake.oin")), "fake");
    EXPECT_EQ (recentInstrumentLabel (folder.getChildFile ("Strings.sfz")), "Strings");
}
