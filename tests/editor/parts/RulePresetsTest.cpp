// The rule table panel's presets menu: built-in and saved presets, applying them as undo steps,
// and saving and deleting the user's presets in the presets file.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/parts/ConfirmationQuestion.h"
#include "editor/parts/RuleTablePanel.h"

namespace rulepresetstest
{
using Table = RuleTablePanel::Table;
using Entry = UserRulePresets::Entry;
using orvo::test::partAt;

/** The menu as lines: "--" a separator, "# " a section header, "> " a submenu followed by its
    items indented; runs of built-in items (IDs 1000..2999) shortened to their first and last ID. */
juce::String describeMenu (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // A start of -1 means that no run of built-in items is open. The end is only read while a run
    // is open, so it needs no reset.
    int runStart = -1, runEnd = -1;
    // Writes out the open run, if there is one. It has to be called before another line is added
    // and once after the loop, or a run would appear too late or be lost.
    const auto endRun = [&]
    {
        if (runStart >= 0)
            lines.add (indent + "[" + juce::String (runStart) + ".." + juce::String (runEnd) + "]");
        runStart = -1;
    };

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A submenu entry is left out even if its ID were in the range, so its contents are always
        // described.
        const bool builtIn = item.itemID >= 1000 && item.itemID < 3000 && item.subMenu == nullptr;
        // Only the directly following ID extends a run. IDs 1000, 1001 and 1003 would read
        // "[1000..1001]" and "[1003..1003]", so a missing item shows up in the expected text.
        if (builtIn && runStart >= 0 && item.itemID == runEnd + 1)
        {
            runEnd = item.itemID;
            continue;
        }
        endRun();

        if (builtIn)
            runStart = runEnd = item.itemID;
        else if (item.isSeparator)
            lines.add (indent + "--");
        else if (item.isSectionHeader)
            lines.add (indent + "# " + item.text);
        else if (item.subMenu != nullptr)
            lines.add (indent + "> " + item.text + "\n" + describeMenu (*item.subMenu, indent + "  "));
        else
            lines.add (indent + juce::String (item.itemID) + " " + item.text);
    }
    endRun();
    return lines.joinIntoString ("\n");
}

/** The text of the item with an ID, searched through the submenus. */
juce::String itemText (const juce::PopupMenu& menu, int itemId)
{
    // The second argument makes the iterator go into submenus, which is how an item such as 1001
    // under "Whole voice" is found. An ID that is nowhere gives "(none)".
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == itemId)
            return it.getItem().text;
    return "(none)";
}

// Fills the tables with one weight, so a single value read back is enough to tell which entry was
// applied. Only a Scale preset is marked as having a scale; a voice made here leaves the part's
// scale alone.
Entry savedEntry (UserRulePresets::Kind kind, const juce::String& name, int weight)
{
    Entry entry;
    entry.kind = (int) kind;
    entry.name = name;
    entry.description = "about " + name;
    entry.scale.fill (weight);
    entry.hasScale = kind == UserRulePresets::Kind::scale;
    entry.nextNote.fill (weight);
    entry.harmony.fill (weight);
    entry.rhythm.fill (weight);
    return entry;
}


/** Two Generative parts and a Drum part, the first selected, a panel whose menus, questions and
    warnings are answered here, and an empty presets file. */
class RulePresetsTest : public ::testing::Test
{
protected:
    RulePresetsTest()
    {
        // Removes presets left behind by an earlier run before a test reads the file. The file
        // member is set by then, because members are initialised before the constructor body runs.
        file.deleteFile();
        orvo::test::installParts (harness, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Drum });
        harness->undoHistory.clear();
        panel.setBounds (0, 0, 360, 204);

    }

    ~RulePresetsTest() override { file.deleteFile(); }

    // Returns void because ASSERT_TRUE needs that. A failed save ends only this helper, not the
    // test that called it.
    void writePresets (const std::vector<Entry>& entries)
    {
        juce::String error;
        ASSERT_TRUE (UserRulePresets::save (file, entries, error)) << error;
    }

    // Reads the file again on each call, so it shows what is stored and not what the panel holds.
    // The number in brackets is the kind: 0 is scale, 2 harmony, 3 rhythm and 4 voice.
    juce::StringArray savedNames()
    {
        juce::StringArray names;
        for (const auto& entry : UserRulePresets::load (file))
            names.add (entry.name + " (" + juce::String (entry.kind) + ")");
        return names;
    }

    juce::PopupMenu openMenu()
    {
        // Emptied first, so a menu found afterwards must come from this click.
        prompts.menus.clear();
        // triggerClick only posts the click, so the message loop has to run before the menu can
        // appear.
        panel.getButton (4).triggerClick();
        orvo::test::runMessageLoopUntil ([this] { return ! prompts.menus.empty(); }, 300);
        // When no menu turned up, an empty one is returned, which describeMenu turns into an empty
        // string. The test without parts relies on this.
        if (prompts.menus.empty())
            return {};
        EXPECT_EQ (prompts.menus.back().target, &panel.getButton (4)) << "the menu opens at the Presets button";
        return prompts.menus.back().menu;
    }

    /** Answers the newest menu, name question and confirmation. */
    void choose (int itemId) { prompts.choose (itemId); }
    // Uses the newest question, so one must have been asked already. The stored callback can be
    // called again, which lets a test give two answers to one question.
    void typeName (const juce::String& typed) { prompts.names.back().onNamed (typed); }
    void confirm() { prompts.confirmations.back().onConfirm(); }

    /** The warnings as "title: message". */
    juce::StringArray warnings() const
    {
        juce::StringArray lines;
        for (const auto& warning : prompts.warnings())
            lines.add (warning.title + ": " + warning.message);
        return lines;
    }

    OrvoSamplerAudioProcessor& processor() { return *harness; }
    juce::StringArray undoSteps() { return processor().undoHistory.getUndoManager().getUndoDescriptions(); }

    // The order of these members matters: the panel is built from the harness and the prompts, and
    // the file path is then asked from the panel.
    orvo::test::ProcessorHarness harness { false };
    ScriptedPrompts prompts;
    RuleTablePanel panel { harness->templateEdits, harness->parameterMirror, harness->undoHistory, prompts };
    const juce::File file = panel.userPresetsFile();

    std::vector<ScriptedPrompts::AskedName>& nameQuestions = prompts.names;
    std::vector<ScriptedPrompts::AskedConfirmation>& confirmations = prompts.confirmations;
};
} // namespace rulepresetstest

using namespace rulepresetstest;

// Looks at the menu with no saved presets, with three saved ones of different kinds, with another
// table shown and finally without parts.
TEST_F (RulePresetsTest, TheMenuHoldsVoicesTheShownTablesPresetsAndTheSavedOnesUnderTheirIds)
{
    auto menu = openMenu();
    EXPECT_EQ (describeMenu (menu), "> Whole voice: sets all four tables\n"
                                    "  [1000..1009]\n"
                                    "--\n"
                                    "# Scale rule: this table only\n"
                                    "[2000..2008]\n"
                                    "--\n"
                                    "5001 Save this Scale table as a preset...\n"
                                    "5002 Save all four tables as a voice...");
    EXPECT_EQ (itemText (menu, 1001), "Timpani (minor keys) - slow, strong hits on the root, fourth and fifth");
    EXPECT_EQ (itemText (menu, 2005), "Major pentatonic (major keys) - five friendly notes, nothing that clashes");

    // Saved presets get their IDs from their place in the file: 3000 plus the index applies one,
    // 4000 plus the index deletes it. The Walk preset at index 2 is a Rhythm one, so 3002 is
    // absent while the Harmony table shows, yet 4002 is in the delete submenu.
    writePresets ({ savedEntry (UserRulePresets::Kind::voice, "Warm", 40), savedEntry (UserRulePresets::Kind::harmony, "Open", 30),
                    savedEntry (UserRulePresets::Kind::rhythm, "Walk", 20) });
    panel.showTable (Table::harmony);
    menu = openMenu();
    EXPECT_EQ (describeMenu (menu), "> Whole voice: sets all four tables\n"
                                    "  [1000..1009]\n"
                                    "> My voices\n"
                                    "  3000 Warm - about Warm\n"
                                    "--\n"
                                    "# Harmony rule: this table only\n"
                                    "[2000..2002]\n"
                                    "--\n"
                                    "# My Harmony presets\n"
                                    "3001 Open - about Open\n"
                                    "--\n"
                                    "5001 Save this Harmony table as a preset...\n"
                                    "5002 Save all four tables as a voice...\n"
                                    "> Delete a saved preset\n"
                                    "  4000 Warm (voice)\n"
                                    "  4001 Open (harmony)\n"
                                    "  4002 Walk (rhythm)");

    // The saved Harmony preset is in the main menu only while its table shows.
    panel.showTable (Table::nextNote);
    EXPECT_EQ (itemText (openMenu(), 3001), "(none)");

    // Without parts the button does nothing.
    orvo::test::installParts (harness, {});
    EXPECT_EQ (describeMenu (openMenu()), "");
}

// Takes one part through a table preset, a voice, a saved preset and an edit from outside,
// checking the rules, the step names and the caption after each.
TEST_F (RulePresetsTest, ApplyingAPresetIsOneNamedStepAndTheCaptionNamesIt)
{
    writePresets ({ savedEntry (UserRulePresets::Kind::harmony, "Open", 30) });
    // Kept as the starting point, both to see which tables a preset left alone and to put the
    // rules back near the end.
    const auto stock = rulesOfPart (partAt (harness, 0));

    // A built-in Rhythm preset changes the rhythm table alone.
    panel.showTable (Table::rhythm);
    openMenu();
    // IDs from 2000 count within the shown table, so the same number means another preset when
    // another table is showing. Here it is the first Rhythm preset.
    choose (2000);
    auto rules = rulesOfPart (partAt (harness, 0));
    EXPECT_EQ (rules.rhythm, (std::array<int, 9> { 100, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (rules.scale, stock.scale);
    EXPECT_EQ (rules.nextNote, stock.nextNote);
    EXPECT_EQ (rules.harmony, stock.harmony);
    EXPECT_EQ (undoSteps(), juce::StringArray { "Rhythm Preset: Whole notes only" });
    EXPECT_EQ (panel.getPresetCaption(), "Whole notes only");
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (rulesOfPart (partAt (harness, 0)).rhythm, stock.rhythm);

    // A voice without a scale table keeps the mode's scale following the key, and is named on
    // every table; its own step name.
    choose (1000);
    rules = rulesOfPart (partAt (harness, 0));
    EXPECT_TRUE (rules.scaleIsDefault);
    EXPECT_EQ (rules.scale, stock.scale);
    // The menu opened for the Rhythm table is answered a second time here; voice IDs from 1000 do
    // not depend on the shown table.
    EXPECT_EQ (rules.rhythm, (std::array<int, 9> { 55, 25, 20, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "Rules Voice: Dark choir");
    for (const auto table : { Table::scale, Table::nextNote, Table::harmony, Table::rhythm })
    {
        panel.showTable (table);
        EXPECT_EQ (panel.getPresetCaption(), "Dark choir") << RulePresets::tableName (table);
    }

    // A saved preset of the shown table, then the same again: no second step, the caption stays.
    panel.showTable (Table::harmony);
    openMenu();
    choose (3000);
    // The saved entry was filled with 30 throughout, so one cell is enough to recognise it.
    EXPECT_EQ (rulesOfPart (partAt (harness, 0)).harmony[5], 30);
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "My Preset: Open");
    // Counted before the preset is chosen again; a choice that changes nothing must not lengthen
    // the history.
    const int steps = undoSteps().size();
    choose (3000);
    EXPECT_EQ (undoSteps().size(), steps);
    EXPECT_EQ (panel.getPresetCaption(), "Open");

    // An edit elsewhere ends the caption; dismissing and IDs that fit nothing change nothing.
    processor().templateEdits.setPartRules (0, stock);
    EXPECT_NE (panel.getPresetCaption(), "Open");
    // Each ID lies just outside a range: 999 and 1010 around the ten voices, 2003 after the last
    // Harmony preset at 2002, 3001 and 4001 past the single saved preset, and 5003 after the two
    // save items. The 0 stands for a dismissed menu.
    for (int id : { 0, 999, 1010, 2003, 3001, 4001, 5003 })
        panel.applyPresetChoice (id);
    // The count also covers the setPartRules call above, which changes the rules without adding an
    // undo step.
    EXPECT_EQ (undoSteps().size(), steps);
    EXPECT_EQ (rulesOfPart (partAt (harness, 0)).harmony, stock.harmony);
}

TEST_F (RulePresetsTest, SavingProposesANameAndReplacesAPresetOfTheSameKindWhatEverItsCase)
{
    processor().templateEdits.setPartName (0, "Lead");
    // Two presets share the name "Bright" but differ in kind, so the replacement has to match on
    // both name and kind to hit the right one.
    writePresets ({ savedEntry (UserRulePresets::Kind::scale, "Bright", 10), savedEntry (UserRulePresets::Kind::rhythm, "Bright", 20),
                    savedEntry (UserRulePresets::Kind::scale, "Other", 30) });

    openMenu();
    choose (5001);
    ASSERT_EQ (nameQuestions.size(), 1u);
    EXPECT_EQ (nameQuestions[0].title, "Save this Scale table as a preset");
    EXPECT_EQ (nameQuestions[0].message, "Name this preset. It will be in the Presets menu, ready for any part.");
    // The proposal joins the part's name and the table's name, which is why the part was named
    // "Lead" first.
    EXPECT_EQ (nameQuestions[0].proposedName, "Lead scale");

    // The part's scale still follows the key, yet a Scale preset stores it.
    typeName ("  BRIGHT\t");
    // The typed text is trimmed and compared without regard to case, so "  BRIGHT\t" matches the
    // saved "Bright" and leads to a question instead of a second entry.
    ASSERT_EQ (confirmations.size(), 1u);
    EXPECT_EQ (confirmations[0].title, "Replace this preset?");
    EXPECT_EQ (confirmations[0].message, "You already have a preset called \"BRIGHT\". Replace it with this one?");
    EXPECT_EQ (confirmations[0].confirmText, "Replace");
    EXPECT_TRUE (confirmations[0].returnConfirms);
    EXPECT_EQ (savedNames(), (juce::StringArray { "Bright (0)", "Bright (3)", "Other (0)" })) << "nothing written before the answer";

    confirm();
    const auto saved = UserRulePresets::load (file);
    ASSERT_EQ (saved.size(), 3u);
    // The replacement keeps its place at index 0 and takes the newly typed spelling.
    EXPECT_EQ (savedNames(), (juce::StringArray { "BRIGHT (0)", "Bright (3)", "Other (0)" }));
    EXPECT_TRUE (saved[0].hasScale);
    EXPECT_EQ (saved[0].scale, partAt (harness, 0).scaleRule);
    EXPECT_EQ (saved[0].description, "saved from Lead, A Major");
    EXPECT_EQ (saved[1].rhythm[0], 20) << "a Rhythm preset of the same name is another preset";
    // Saving changes the presets file and not the template, so it leaves nothing to undo.
    EXPECT_TRUE (undoSteps().isEmpty());

    // A voice from a part whose scale follows the key stores no scale; a default-named part is
    // named by its number. Names are cut to 40 characters; an empty one saves nothing.
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    // Passing true asks for a voice of all four tables, false for a preset of the shown table.
    panel.askToSavePreset (true);
    ASSERT_EQ (nameQuestions.size(), 2u);
    EXPECT_EQ (nameQuestions[1].title, "Save all four tables as a voice");
    EXPECT_EQ (nameQuestions[1].proposedName, "My voice");
    typeName ("   ");
    // Only spaces are left with nothing after trimming. The count stays 3, and the same question
    // is then answered again with a real name.
    EXPECT_EQ (UserRulePresets::load (file).size(), 3u);
    typeName ("A voice whose name runs on past forty   characters");
    const auto voice = UserRulePresets::load (file).back();
    // The first 40 characters are the 37 up to "forty" and three spaces. Those spaces are trimmed
    // after the cut, so the stored name has 37 characters.
    EXPECT_EQ (voice.name, "A voice whose name runs on past forty");
    EXPECT_EQ (voice.kind, (int) UserRulePresets::Kind::voice);
    // A voice leaves the scale out while the part's scale follows the key, unlike the Scale preset
    // saved above, whose hasScale is true.
    EXPECT_FALSE (voice.hasScale);
    EXPECT_EQ (voice.nextNote, partAt (harness, 1).nextNoteRule);
    EXPECT_EQ (voice.description, "saved from part 2, A Major");
    EXPECT_TRUE (warnings().isEmpty());
}

// The limit is met only by an entry that would be added. Replacing keeps the number at 100 and is
// therefore still allowed.
TEST_F (RulePresetsTest, AHundredSavedPresetsRefuseANewNameButStillTakeAReplacement)
{
    std::vector<Entry> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back (savedEntry (UserRulePresets::Kind::rhythm, "Groove " + juce::String (i), i));
    writePresets (hundred);
    panel.showTable (Table::rhythm);
    // The whole text is kept, so a refused save can be shown to have left the file exactly as it
    // was.
    const auto before = file.loadFileAsString();

    panel.askToSavePreset (false);
    typeName ("Groove 100");
    EXPECT_EQ (warnings(), juce::StringArray { "Can't save the preset: You already have 100 saved presets. Delete one from the Presets menu first." });
    EXPECT_EQ (file.loadFileAsString(), before);

    panel.askToSavePreset (false);
    typeName ("groove 7");
    // One confirmation in total: the refused "Groove 100" was turned down with a warning and never
    // got as far as a question.
    ASSERT_EQ (confirmations.size(), 1u);
    confirm();
    // Still the one warning from the refused name; the replacement added none.
    EXPECT_EQ (warnings().size(), 1);
    const auto saved = UserRulePresets::load (file);
    ASSERT_EQ (saved.size(), 100u);
    // The preset at index 7 was replaced where it stood, so the others keep their places and with
    // them their menu IDs.
    EXPECT_EQ (saved[7].name, "groove 7");
    EXPECT_EQ (saved[7].rhythm, partAt (harness, 0).rhythmRule);

    // A replacement left unanswered writes nothing.
    const auto afterReplace = file.loadFileAsString();
    panel.askToSavePreset (false);
    typeName ("GROOVE 8");
    // The second question is asked but its callback is never run, which is what dismissing it
    // amounts to.
    EXPECT_EQ (confirmations.size(), 2u);
    EXPECT_EQ (file.loadFileAsString(), afterReplace);
}

TEST_F (RulePresetsTest, DeletingAsksWithCancelOnReturnAndForgetsTheCaptions)
{
    // Open is at index 0 and Warm at index 1, so below 3001 applies Warm and 4001 deletes it.
    writePresets ({ savedEntry (UserRulePresets::Kind::harmony, "Open", 30), savedEntry (UserRulePresets::Kind::voice, "Warm", 40) });
    panel.showTable (Table::harmony);
    openMenu();
    choose (3001);
    EXPECT_EQ (panel.getPresetCaption(), "Warm");

    openMenu();
    choose (4001);
    ASSERT_EQ (confirmations.size(), 1u);
    EXPECT_EQ (confirmations[0].title, "Delete this preset?");
    EXPECT_EQ (confirmations[0].message, "Delete your saved preset \"Warm\"? This can't be undone.");
    EXPECT_EQ (confirmations[0].confirmText, "Delete");
    EXPECT_FALSE (confirmations[0].returnConfirms);
    // Both presets are still in the file while the question is open; only the confirmation
    // deletes.
    EXPECT_EQ (savedNames(), (juce::StringArray { "Open (2)", "Warm (4)" }));

    confirm();
    EXPECT_EQ (savedNames(), juce::StringArray { "Open (2)" });
    EXPECT_EQ (panel.getUserPresets().size(), 1u);
    // The part keeps the rules it got from Warm, but the caption no longer names a preset that is
    // gone.
    EXPECT_EQ (panel.getPresetCaption(), "");
    EXPECT_TRUE (warnings().isEmpty());

    // The buttons such a question gets: Return and the focus belong to "Cancel".
    struct Case { bool returnConfirms; const char* returnPresses; const char* focused; };
    for (const auto& c : { Case { false, "Cancel", "Cancel" }, Case { true, "Replace", "" } })
    {
        // The texts of matching buttons are joined, so two buttons claiming Return would read
        // "ReplaceCancel" and fail, just as none would.
        juce::String pressedByReturn, focused;
        const auto buttons = ConfirmationQuestion::buttonsFor ("Replace", c.returnConfirms);
        ASSERT_EQ (buttons.size(), 2u);
        // Result 1 confirms and 0 cancels, and Escape belongs to the button with 0 whichever way
        // Return goes.
        EXPECT_EQ (buttons[0].result, 1);
        EXPECT_EQ (buttons[1].text, "Cancel");
        EXPECT_EQ (buttons[1].result, 0);
        EXPECT_TRUE (buttons[1].pressedByEscape);
        for (const auto& button : buttons)
        {
            if (button.pressedByReturn)
                pressedByReturn << button.text;
            if (button.takesFocus)
                focused << button.text;
        }
        EXPECT_EQ (pressedByReturn, c.returnPresses);
        EXPECT_EQ (focused, c.focused);
    }
}

// Lets the deletion fail between the question and its answer, by damaging the file while the
// question is open.
TEST_F (RulePresetsTest, ADeleteTheFileRefusesIsReportedAndTheCaptionIsForgottenAllTheSame)
{
    writePresets ({ savedEntry (UserRulePresets::Kind::harmony, "Open", 30) });
    panel.showTable (Table::harmony);
    openMenu();
    choose (3000);
    ASSERT_EQ (panel.getPresetCaption(), "Open");

    openMenu();
    choose (4000);
    ASSERT_EQ (confirmations.size(), 1u);

    // Meanwhile the file was damaged by hand: the presets file is never written over then.
    orvo::test::writeText (file, "{ \"presets\": [ broken");
    confirm();

    // The failure reaches the user as a warning that names the file's full path.
    EXPECT_EQ (warnings(), juce::StringArray { "Can't delete the preset: ORVO could not write " + file.getFullPathName() });
    // The damaged text must survive unchanged, so whatever can still be rescued from it by hand is
    // not lost.
    EXPECT_EQ (file.loadFileAsString(), "{ \"presets\": [ broken");
    // The caption goes even though the deletion failed, so it does not depend on the file having
    // been written.
    EXPECT_EQ (panel.getPresetCaption(), "");
}
