// The part actions: their menu items, duplicating, the four moves and naming the selected part.
#include "editor/EditorFixture.h"

#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace partactionstest
{
/** The items of a menu, one line each: its ID, "-" when disabled, "*" when ticked, its text;
    a separator is "--". */
juce::String describeItems (const juce::PopupMenu& menu)
{
    // Submenus are not entered, because the iterator is created without its recursive flag. A
    // disabled item with ID 2 and the text "Move Part Up" reads "2- Move Part Up"; an enabled,
    // unticked one has nothing between the ID and the space.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are told apart before the ID is read, so they never turn up as an item line
        // with a meaningless ID.
        if (item.isSeparator)
            lines.add ("--");
        else
            lines.add (juce::String (item.itemID) + (item.isEnabled ? "" : "-") + (item.isTicked ? "*" : "") + " " + item.text);
    }
    return lines.joinIntoString ("\n");
}

// Opens an editor over parts whose names, notes and instruments encode their starting index, so a
// test can read back where a part and its belongings ended up. Menus and dialogs are recorded by
// the scripted prompts, and the test answers them itself.
class PartActionsTest : public EditorTest
{
protected:
    // Bound as a reference, so dialogs asked later in a test show up here without fetching the
    // list again.
    std::vector<ScriptedPrompts::AskedPartDialog>& asked = prompts.partDialogs;
    TemporaryFolder folder;

    /** Parts named A, B, C... (or left at their default names), each holding an imported note of
        pitch 60 + index and, when asked, playing an instrument of that root note, so every part
        can be told apart after a move. */
    void useParts (const std::vector<GenerativePart::PartKind>& kinds, bool withInstruments = false, bool lettered = true)
    {
        installParts (harness, kinds);

        // The index i counts from 0 while MIDI channels count from 1, hence the i + 1 in the
        // instrument calls below. For i = 2 the part is "C", its import holds note 62 and its
        // instrument sits on channel 3 with root 62.
        for (int i = 0; i < (int) kinds.size(); ++i)
        {
            if (lettered)
                processor().templateEdits.setPartName (i, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            ParsedMidiImport import;
            import.notes.push_back ({ 0.0, 1.0, 60 + i, 100 });
            // Indexing does not grow the list, so the import slot for part i must already exist
            // when this runs.
            processor().generativeEngine.getMidiImports()[(size_t) i] = import;

            if (withInstruments)
            {
                // The index is part of the name, so instruments written to the shared folder
                // within one call do not overwrite each other.
                const auto instrument = writeSineInstrument (folder.getFolder(), "Sine" + juce::String (i), 60 + i);
                juce::String error;
                EXPECT_TRUE (processor().samplerEngine.loadInstrumentForChannel (i + 1, instrument, error)) << error;
                // Loading the sounds and recording which file the channel uses are two separate
                // calls, and a part set up with an instrument gets both.
                processor().channelInstruments.setInstrumentFile (i + 1, instrument.getFullPathName());
            }
        }

        // The editor is opened last, over the finished parts. A test that calls useParts again
        // gets a new editor, so nothing taken from the previous one may be kept across the call.
        editor = openEditor();
    }

    std::vector<ScriptedPrompts::ShownMenu>& shownMenus = prompts.menus;

    // Names are joined by single spaces in template order. A name that itself contains a space,
    // such as "Bass copy", therefore runs into its neighbours in the expected strings.
    juce::String names()
    {
        juce::StringArray result;
        for (const auto& part : processor().generativeEngine.getLiveTemplate().parts)
            result.add (part.name);
        return result.joinIntoString (" ");
    }

    int selected() { return processor().parameterMirror.getSelectedPartIndex(); }


    // An import slot without notes gives -1 instead of being left out, so the position in the
    // result stays the part index.
    std::vector<int> importedNotesByPart()
    {
        std::vector<int> notes;
        for (const auto& import : processor().generativeEngine.getMidiImports())
            notes.push_back (import.notes.empty() ? -1 : import.notes.front().note);
        return notes;
    }
};
} // namespace partactionstest

using namespace partactionstest;

// Builds the items for a lone part, then for the first, middle and last of three. After the loop
// the state of the last case stays in place: parts A, B and C with the MIDI part C selected, which
// the menu checks below rely on.
TEST_F (PartActionsTest, TheActionItemsFollowTheSelectedPartsPlaceAndKind)
{
    struct Case
    {
        std::vector<GenerativePart::PartKind> kinds;
        int selected;
        const char* items;
    };
    const auto G = GenerativePart::Generative;
    const auto M = GenerativePart::MidiImport;

    // A lone part has all four moves disabled. The first of three loses only up and top, the last
    // only down and bottom. A MIDI part gets item 7 after an extra separator.
    const Case cases[] {
        { { G }, 0, "1 Duplicate Part\n--\n2- Move Part Up\n3- Move Part Down\n4- Move Part to Top\n5- Move Part to Bottom\n--\n6 Name Part..." },
        { { G, G, G }, 0, "1 Duplicate Part\n--\n2- Move Part Up\n3 Move Part Down\n4- Move Part to Top\n5 Move Part to Bottom\n--\n6 Name Part..." },
        { { G, G, G }, 1, "1 Duplicate Part\n--\n2 Move Part Up\n3 Move Part Down\n4 Move Part to Top\n5 Move Part to Bottom\n--\n6 Name Part..." },
        { { G, G, M }, 2, "1 Duplicate Part\n--\n2 Move Part Up\n3- Move Part Down\n4 Move Part to Top\n5- Move Part to Bottom\n--\n6 Name Part...\n--\n7 Replace MIDI File..." },
    };

    for (const auto& c : cases)
    {
        useParts (c.kinds);
        processor().parameterMirror.selectGenerativePartAndLoad (c.selected);

        juce::PopupMenu actions;
        // This fills a local menu and shows nothing, so the loop adds no entry to shownMenus and
        // the count below starts from zero.
        editor->parts().addPartActionItems (actions);
        EXPECT_EQ (describeItems (actions), c.items) << c.kinds.size() << " parts, part " << c.selected + 1 << " selected";
    }

    // The part list ends in the same items; the part actions menu holds them alone.
    editor->parts().showPartListMenu();
    editor->parts().showPartActionsMenu();
    // An ASSERT, because the next lines index both entries and must not run when one is missing.
    ASSERT_EQ (shownMenus.size(), 2u);
    // Part rows carry ID 100 plus the part index, well clear of the action IDs 1 to 7. The tick on
    // 102 marks the selected part.
    EXPECT_EQ (describeItems (shownMenus[0].menu), juce::String ("100 1   Generative - A\n101 2   Generative - B\n102* 3   MIDI - C\n--\n") + cases[3].items);
    EXPECT_EQ (describeItems (shownMenus[1].menu), cases[3].items);

    // A result of the actions menu acts; a dismissed one does not.
    prompts.choose (0);
    EXPECT_EQ (names(), "A B C");
    // The same recorded menu is answered a second time. Item 4 takes C from index 2 to index 0,
    // and the selection follows it there.
    prompts.choose (4);
    EXPECT_EQ (names(), "C A B");
    EXPECT_EQ (selected(), 0);

    // A popup click on a row of the range strip above the keyboard opens the actions alone.
    EditorAccess::partRangeStrip (*editor).onPartMenuRequested();
    ASSERT_EQ (shownMenus.size(), 3u);
    // The part list menu would start with a row such as "100 1   Generative", so this beginning
    // tells the two menus apart.
    EXPECT_TRUE (describeItems (shownMenus[2].menu).startsWith ("1 Duplicate Part\n"));

    // Without parts there is no actions menu.
    useParts ({});
    editor->parts().showPartActionsMenu();
    EXPECT_EQ (shownMenus.size(), 3u);
}

// Starts one below the limit, so the first duplicate succeeds and the second meets the limit with
// the state the first one left.
TEST_F (PartActionsTest, DuplicatingAtFourteenPartsMakesAFifteenthAndAtFifteenSaysTheLimit)
{
    useParts (std::vector<GenerativePart::PartKind> (14, GenerativePart::Generative), false, false);
    processor().templateEdits.setPartName (1, "Bass");
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    // Puts a step into the history, so that the canUndo check after duplicating can show that the
    // history was emptied.
    processor().undoHistory.pushCustomAction ("Step", [] {}, [] {});

    editor->parts().doPartAction (1);
    EXPECT_TRUE (asked.empty());
    // The copy goes in right after its source. The parts behind it move back by one and their
    // default names follow the new position: the former "Part 3" now reads "Part 4".
    EXPECT_EQ (names(), "Part 1 Bass Bass copy Part 4 Part 5 Part 6 Part 7 Part 8 Part 9 Part 10 Part 11 Part 12 Part 13 Part 14 Part 15");
    EXPECT_EQ (selected(), 2);
    // Note 61 is 60 plus index 1, the import of "Bass", so the copy took its source's import
    // along.
    EXPECT_EQ (importedNotesByPart()[2], 61);
    EXPECT_EQ (EditorAccess::readoutText (*editor), "Generative Part 3 / 15 - Bass copy");
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());

    editor->parts().doPartAction (1);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].dialog.title, "Can't duplicate");
    EXPECT_EQ (asked[0].dialog.message, "A template holds up to 15 parts.");
    EXPECT_EQ (asked[0].dialog.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (asked[0].dialog.buttons, juce::StringArray { "OK" });
    // The refused attempt leaves the part count and the selection as the first duplicate set them.
    EXPECT_EQ (processor().generativeEngine.getLiveTemplate().parts.size(), 15u);
    EXPECT_EQ (selected(), 2);
}

// Each case starts again from A B C D with B muted and D soloed, performs one action and then
// checks each position for the belongings of the part that is now there.
TEST_F (PartActionsTest, MovesCarryInstrumentsImportsAndSwitchesWithTheirPart)
{
    struct Case { int selectedBefore; int action; const char* order; int selectedAfter; };
    const Case cases[] {
        { 1, 2, "B A C D", 0 },   // up
        { 1, 3, "A C B D", 2 },   // down
        { 2, 4, "C A B D", 0 },   // to top
        { 0, 5, "B C D A", 3 },   // to bottom
        { 0, 2, "A B C D", 0 },   // the first cannot go up
        { 3, 5, "A B C D", 3 },   // the last cannot go down
    };

    for (const auto& c : cases)
    {
        useParts (std::vector<GenerativePart::PartKind> (4, GenerativePart::Generative), true);
        auto& engine = processor().generativeEngine;
        engine.setPartMuted (1, true);
        engine.setPartSoloed (3, true);
        processor().parameterMirror.selectGenerativePartAndLoad (c.selectedBefore);
        // This step tells an actual move from a refused one: a move empties the history, a refused
        // move leaves the step undoable.
        processor().undoHistory.pushCustomAction ("Step", [] {}, [] {});

        editor->parts().doPartAction (c.action);

        const auto label = juce::String ("action ") + juce::String (c.action) + " on part " + juce::String (c.selectedBefore + 1);
        EXPECT_EQ (names(), c.order) << label;
        EXPECT_EQ (selected(), c.selectedAfter) << label;

        // Whether something moved is read from the resulting order, so the two refused cases in
        // the table need no flag of their own.
        const bool moved = names() != "A B C D";
        EXPECT_EQ (processor().undoHistory.getUndoManager().canUndo(), ! moved) << label;

        const auto notes = importedNotesByPart();
        for (int k = 0; k < 4; ++k)
        {
            const auto& part = partAt (harness, k);
            // The letter gives back the index the part started at. After moving B up, position 0
            // holds B, so letter is 1: channel 1 must then play root 61, the import there must be
            // note 61, and position 0 must be the muted one.
            const int letter = part.name[0] - 'A';
            // The channel belongs to the position, not the part, so the instrument has to change
            // channel when its part moves.
            EXPECT_EQ (part.midiChannel, k + 1) << label;
            EXPECT_EQ (rootsOnChannel (harness, k + 1), std::vector<int> { 60 + letter }) << label << ", part " << part.name;
            EXPECT_EQ (notes[(size_t) k], 60 + letter) << label << ", part " << part.name;
            EXPECT_EQ (engine.isPartMuted (k), letter == 1) << label << ", part " << part.name;
            EXPECT_EQ (engine.isPartSoloed (k), letter == 3) << label << ", part " << part.name;
        }
    }
}

// Renaming is an undoable step, unlike duplicating and moving, which empty the history.
TEST_F (PartActionsTest, NamingAsksForTheSelectedPartAndAnEmptyNameIsTheDefaultOne)
{
    useParts ({ GenerativePart::Generative, GenerativePart::Generative });
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    // Clears what the setup may have left, so that canUndo below speaks for the naming alone.
    processor().undoHistory.clear();

    // A question left unanswered (cancelled) changes nothing.
    editor->parts().doPartAction (6);
    ASSERT_EQ (prompts.names.size(), 1u);
    EXPECT_TRUE (prompts.names[0].message.startsWith ("Give part 2 a name")) << prompts.names[0].message;
    EXPECT_EQ (prompts.names[0].proposedName, "B");
    // Copied out of the record, so the question can be answered after checking that merely asking
    // changed nothing.
    const auto answer = prompts.names[0].onNamed;
    EXPECT_EQ (partAt (harness, 1).name, "B");
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());

    answer ("");
    EXPECT_EQ (partAt (harness, 1).name, "Part 2");
    // A default name is left out of the readout, while a given one is appended after a dash.
    EXPECT_EQ (EditorAccess::readoutText (*editor), "Generative Part 2 / 2");
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "Part Name");

    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 1).name, "B");
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());
}

TEST_F (PartActionsTest, AnswersThatArriveAfterThePartsMovedChangeNothing)
{
    // Each question is asked for part C, then the parts move (as a reorder elsewhere or another
    // template would) before the answer arrives: an index taken at the question names another
    // part by then.
    const auto askForC = [&]
    {
        useParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
        processor().parameterMirror.selectGenerativePartAndLoad (2);
    };
    const auto moveCToTheTop = [&]
    {
        processor().partListEdits.movePart (2, 0); // "C A B", C still selected
        // Emptied after the move, so an undoable step found later can only come from the late
        // answer.
        processor().undoHistory.clear();
    };

    askForC();
    prompts.names.clear();
    editor->parts().doPartAction (6);
    ASSERT_EQ (prompts.names.size(), 1u);
    moveCToTheTop();
    prompts.names[0].onNamed ("New");
    EXPECT_EQ (names(), "C A B") << "naming";
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());

    // The open functions capture by reference and look up the editor when called. That matters
    // because askForC replaces the editor for each case.
    struct MenuCase { const char* label; std::function<void()> open; int item; };
    const MenuCase menus[] {
        { "part actions, to the bottom", [&] { editor->parts().showPartActionsMenu(); }, 5 },
        { "part list, to the bottom", [&] { editor->parts().showPartListMenu(); }, 5 },
        { "part list, the second part", [&] { editor->parts().showPartListMenu(); }, 101 },
    };
    for (const auto& menu : menus)
    {
        askForC();
        // Menus pile up over the cases; without clearing, the check below could be satisfied by
        // the menu of an earlier case.
        shownMenus.clear();
        menu.open();
        ASSERT_FALSE (shownMenus.empty()) << menu.label;
        moveCToTheTop();
        prompts.choose (menu.item);
        // Acting on C after all would read "A B C" here, and taking row 101 would move the
        // selection away from 0.
        EXPECT_EQ (names(), "C A B") << menu.label;
        EXPECT_EQ (selected(), 0) << menu.label;
    }
}
