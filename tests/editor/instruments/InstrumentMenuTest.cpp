/*
 * Drives the instrument menu from its items to their effects: loading from the library or the
 * recent list, unloading and deleting. The fixture's prompts collect menus, dialogs and questions
 * instead of showing them, and a test picks an item by id or text, or answers a dialog through its
 * stored callback. Loads finish through the message loop, so tests that start one wait for its
 * result before checking it. Channel state, the recent list and the label on the editor are then
 * compared with what the user should see.
 */
#include "editor/instruments/InstrumentWorkflowFixture.h"

#include "base/FileTrash.h"

using namespace instrument_workflow;

namespace
{
// Adds two helpers to the shared fixture, for a second selected part and for reading the recent
// list as plain paths.
class InstrumentMenuTest : public InstrumentWorkflowTest
{
protected:
    /** Two parts with the second selected, so loads must land on its own channel. */
    int selectSecondOfTwoParts()
    {
        processor().templateEdits.addGenerativePart();
        processor().templateEdits.addGenerativePart();
        // The index counts from 0, so 1 selects the second part. The channel is read back from the
        // selection instead of being assumed.
        processor().parameterMirror.selectGenerativePartAndLoad (1);
        return processor().templateEdits.getSelectedChannel();
    }

    // The paths keep the order of the recent list, newest first, so a comparison checks the order
    // as well as the content.
    juce::StringArray recentPaths()
    {
        auto& recents = processor().liveTemplate.getRecentInstruments();
        juce::StringArray paths;
        for (int i = 0; i < recents.getNumFiles(); ++i)
            paths.add (recents.getFile (i).getFullPathName());
        return paths;
    }
};
} // namespace

TEST_F (InstrumentMenuTest, ItemsInOrderWithADisabledRecentSubmenuWhileNothingIsRecent)
{
    // The return value is the index of the menu that was just shown. Id 0 is what JUCE reports for
    // a menu closed without a choice, so this looks at the items without starting an action.
    const auto& shown = prompts.menus[chooseFromInstrumentMenu (0)];
    EXPECT_EQ (shown.target, &EditorAccess::instrumentButton (*editor));

    const auto lines = menuLines (shown.menu);
    ASSERT_EQ (lines.size(), 5u);
    const std::pair<int, const char*> expected[] { { 1, "Load Instrument..." }, { 2, "Unload Instrument" },
                                                   { 3, "Auto-Map a Folder of Samples..." }, { 4, "Delete Instrument..." } };
    // Covers the first four lines. The fifth, "Recent", is a submenu and is checked separately
    // below.
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (lines[i].id, expected[i].first);
        EXPECT_EQ (lines[i].text, expected[i].second);
        EXPECT_TRUE (lines[i].enabled);
    }
    EXPECT_EQ (lines[4].text, "Recent");
    EXPECT_FALSE (lines[4].enabled);
    // The submenu must exist even while it is disabled, and it is dereferenced on the next line.
    ASSERT_NE (lines[4].subMenu, nullptr);
    EXPECT_TRUE (menuLines (*lines[4].subMenu).empty());
}

TEST_F (InstrumentMenuTest, RecentEntriesAreLabelledAndCanBeCleared)
{
    const auto container = writeContainer (instrumentsFolder, "c0ffee", "Felt Piano");
    orvo::test::writeText (samples.getChildFile ("Nylon/instrument.json"), "{}");
    auto& recents = processor().liveTemplate.getRecentInstruments();
    recents.addFile (samples.getChildFile ("Nylon/instrument.json"));
    recents.addFile (container);   // newest first

    const auto lines = menuLines (prompts.menus[chooseFromInstrumentMenu (0)].menu);
    ASSERT_TRUE (lines[4].enabled);
    const auto recent = menuLines (*lines[4].subMenu);
    // Two files and the clear item. The files are numbered from 1000 in the order of the list,
    // well away from the fixed ids 1 to 5, so a recent file can't be mistaken for a command.
    ASSERT_EQ (recent.size(), 3u);
    EXPECT_EQ (recent[0].id, 1000);
    EXPECT_EQ (recent[0].text, "Felt Piano");
    EXPECT_EQ (recent[1].id, 1001);
    EXPECT_EQ (recent[1].text, "Nylon");
    EXPECT_EQ (recent[2].id, 5);
    EXPECT_EQ (recent[2].text, "Clear Recents");

    chooseFromInstrumentMenu (5);
    EXPECT_EQ (recents.getNumFiles(), 0);
}

TEST_F (InstrumentMenuTest, PickingALibraryInstrumentLoadsItOnTheSelectedPartsChannel)
{
    // A second instrument from another group, so the picker has to show two submenus and the load
    // has to take the one that was picked.
    writeContainer (instrumentsFolder, "0001", "Celesta");
    const auto strings = writeContainer (instrumentsFolder, "0002", "Warm Strings");
    const int channel = selectSecondOfTwoParts();
    // On channel 1 the test would prove nothing about the selection, and the later check that
    // channel 1 stayed empty would contradict the load.
    ASSERT_NE (channel, 1);

    // Item 1 doesn't load anything itself. It opens a second menu, the picker, which is why two
    // menus have been collected by now.
    chooseFromInstrumentMenu (1);
    ASSERT_EQ (prompts.menus.size(), 2u);
    const auto picker = menuLines (prompts.menus.back().menu);
    ASSERT_EQ (picker.size(), 3u);
    EXPECT_EQ (picker[0].text, "Piano & Keys");
    EXPECT_EQ (picker[1].text, "Strings");
    EXPECT_EQ (picker[2].text, "Browse for File...");
    EXPECT_EQ (picker[2].id, 1);

    // While loading, the label shows the file name, "0002". The stored name "Warm Strings" appears
    // there once the load is done.
    pickInLastMenu ("Warm Strings");
    EXPECT_TRUE (EditorAccess::instrumentLabel (*editor).getText().startsWith ("Loading 0002"));

    // The wait ends as soon as the channel holds an instrument. The short extra run of the loop
    // lets messages that follow the load arrive before the file path, the recent list and the
    // label are checked.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return channelHasInstrument (channel); }, 10000));
    orvo::test::runMessageLoopFor (50);
    EXPECT_FALSE (channelHasInstrument (1));
    EXPECT_EQ (processor().channelInstruments.getInstrumentFile (channel), strings.getFullPathName());
    EXPECT_EQ (recentPaths(), juce::StringArray (strings.getFullPathName()));
    EXPECT_TRUE (EditorAccess::instrumentLabel (*editor).getText().startsWith ("Instrument: Warm Strings"));
    EXPECT_TRUE (prompts.partDialogs.empty());
}

TEST_F (InstrumentMenuTest, AnEmptyLibraryOffersOnlyBrowsingAndNoLibraryAsksForOne)
{
    chooseFromInstrumentMenu (1);
    const auto picker = menuLines (prompts.menus.back().menu);
    ASSERT_EQ (picker.size(), 1u);
    EXPECT_EQ (picker[0].text, "Browse for File...");

    // An empty root means that no library is set.
    useLibraryRoot ({});
    // Both counts are taken before the two choices, so the menu shown above and any earlier prompt
    // don't matter.
    const auto shownBefore = prompts.menus.size();
    const int promptsBefore = libraryPrompts();
    chooseFromInstrumentMenu (1);
    chooseFromInstrumentMenu (3);
    EXPECT_EQ (libraryPrompts(), promptsBefore + 2);
    EXPECT_EQ (prompts.menus.size(), shownBefore + 2);   // the two instrument prompts.menus, nothing after them
    EXPECT_TRUE (prompts.files.empty());
}

TEST_F (InstrumentMenuTest, AMissingRecentFileReportsTheLoadFailure)
{
    // This file is never written. The recent list still accepts it, and the failure only comes up
    // when it is chosen.
    const auto gone = samples.getChildFile ("Gone/instrument.json");
    processor().liveTemplate.getRecentInstruments().addFile (gone);

    chooseFromInstrumentMenu (1000);
    // The failure arrives through the message loop, so the dialog isn't there yet when the menu
    // call returns.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return ! prompts.partDialogs.empty(); }, 10000));
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "Couldn't load instrument");
    EXPECT_EQ (prompts.partDialogs[0].dialog.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (prompts.partDialogs[0].dialog.message.isNotEmpty());
    EXPECT_TRUE (EditorAccess::instrumentLabel (*editor).getText().startsWith ("No instrument loaded"));
}

TEST_F (InstrumentMenuTest, SamplesThatCannotBeDecodedAreNamedAsSkippedOrFailTheLoad)
{
    const auto folder = samples.getFolder();
    const auto bad = folder.getChildFile ("Bad.wav");
    // 261.63 Hz is middle C, the same note as the root of 60 that Mixed.json gives this sample.
    orvo::test::writeSineWav (folder.getChildFile ("Good.wav"), 261.63, 44100.0, 0.1);
    orvo::test::writeUndecodableSample (bad, orvo::test::Undecodable::HeaderOnly);
    const auto mixed = folder.getChildFile ("Mixed.json");
    const auto broken = folder.getChildFile ("Broken.json");
    // Mixed has one playable zone and one that isn't, so it loads and names the skipped file.
    // Broken has only the unplayable zone, so nothing is left to load and the whole load fails.
    orvo::test::writeText (mixed, R"({"name":"Mixed","zones":[{"file":"Good.wav","rootNote":60},{"file":"Bad.wav","rootNote":72}]})");
    orvo::test::writeText (broken, R"({"name":"Broken","zones":[{"file":"Bad.wav","rootNote":72}]})");

    processor().liveTemplate.getRecentInstruments().addFile (mixed);
    chooseFromInstrumentMenu (1000);
    // Skipped files are reported among the questions, a failed load among the part dialogs.
    // Waiting on the right list tells the two results apart.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return ! prompts.questions.empty(); }, 10000));
    EXPECT_EQ (prompts.questions[0].title, "Some files were skipped");
    EXPECT_TRUE (prompts.questions[0].message.endsWith ("\n\n" + bad.getFullPathName() + " (couldn't be read as audio)"))
        << prompts.questions[0].message;
    EXPECT_EQ (processor().samplerEngine.getChannel (1).instrumentNames, "Mixed");
    EXPECT_TRUE (prompts.partDialogs.empty());

    // Adding a file puts it at the top of the recent list, so id 1000 now means Broken instead of
    // Mixed.
    processor().liveTemplate.getRecentInstruments().addFile (broken);
    chooseFromInstrumentMenu (1000);
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([&] { return ! prompts.partDialogs.empty(); }, 10000));
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "Couldn't load instrument");
    EXPECT_EQ (prompts.partDialogs[0].dialog.message, "None of the instrument's samples could be played. Couldn't read "
                                                          + bad.getFullPathName() + " as audio.");
    // A failed load must leave the channel as it was: Mixed stays loaded, its path stays recorded,
    // and no second note about skipped files appears.
    EXPECT_EQ (processor().samplerEngine.getChannel (1).instrumentNames, "Mixed");
    EXPECT_EQ (processor().channelInstruments.getInstrumentFile (1), mixed.getFullPathName());
    EXPECT_EQ (prompts.questions.size(), 1u);
}

TEST_F (InstrumentMenuTest, UnloadWithoutPartsClearsChannelOne)
{
    juce::String error;
    const auto sine = orvo::test::writeSineInstrument (samples.getFolder());
    ASSERT_TRUE (processor().samplerEngine.loadInstrumentForChannel (1, sine, error)) << error;
    processor().channelInstruments.setInstrumentFile (1, sine.getFullPathName());
    // Both the loaded and the missing path are set so that the test can see each of them cleared.
    // Clearing just one would leave the channel pointing at a file after the unload.
    processor().channelInstruments.setMissingInstrumentFile (1, "/elsewhere/x.json");

    chooseFromInstrumentMenu (2);

    EXPECT_FALSE (channelHasInstrument (1));
    EXPECT_TRUE (processor().channelInstruments.getInstrumentFile (1).isEmpty());
    EXPECT_TRUE (processor().channelInstruments.getMissingInstrumentFile (1).isEmpty());
    EXPECT_TRUE (EditorAccess::instrumentLabel (*editor).getText().startsWith ("No instrument loaded"));
}

TEST_F (InstrumentMenuTest, DeletingAsksFirstAndPrunesEveryMissingRecentFile)
{
    // With nothing in the library the item leads straight to a notice. That notice stays in the
    // list, so the dialogs further down are counted from index 1.
    chooseFromInstrumentMenu (4);
    ASSERT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "No Instruments");
    EXPECT_EQ (prompts.partDialogs[0].dialog.message, "Your ORVO Library has no instruments to delete.");

    const auto doomed = writeContainer (instrumentsFolder, "dead", "Old Organ");
    const auto kept = writeContainer (instrumentsFolder, "live", "Harp");
    auto& recents = processor().liveTemplate.getRecentInstruments();
    // This file never existed and isn't the one being deleted. It shows that the pruning covers
    // the other missing entries too, while Harp, whose file is there, stays.
    recents.addFile (samples.getChildFile ("vanished.sfz"));
    recents.addFile (kept);
    recents.addFile (doomed);

    chooseFromInstrumentMenu (4);
    pickInLastMenu ("Old Organ");
    ASSERT_EQ (prompts.partDialogs.size(), 2u);
    EXPECT_EQ (prompts.partDialogs[1].dialog.title, "Delete Instrument?");
    EXPECT_EQ (prompts.partDialogs[1].dialog.message, "This moves \"Old Organ\" out of your ORVO Library and into the trash.");
    EXPECT_EQ (prompts.partDialogs[1].dialog.buttons, juce::StringArray ({ "Delete", "Cancel" }));

    // Answer 0 is the last button, Cancel, and 1 is the first, Delete. Cancelling must leave both
    // the file and all three recent entries alone.
    prompts.partDialogs[1].answer (0, {});
    EXPECT_TRUE (doomed.existsAsFile());
    EXPECT_EQ (recents.getNumFiles(), 3);

    // The file goes to the trash, where a file manager can put it back.
    const auto size = doomed.getSize();
    // The stored callback of the same dialog is answered a second time. This works only after the
    // cancel, while the file is still in place.
    prompts.partDialogs[1].answer (1, {});
    EXPECT_FALSE (doomed.exists());
    const auto trashed = homeTrashFolder().getChildFile ("files/dead.oin");
    EXPECT_EQ (trashed.getSize(), size);
    // The trash keeps a moved file under "files" and a record with its old path and deletion date
    // under "info", with the same base name. A file manager needs that record to restore the file.
    const auto record = homeTrashFolder().getChildFile ("info/dead.oin.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=/") && record.contains ("/dead.oin\nDeletionDate=")) << record;
    EXPECT_EQ (recentPaths(), juce::StringArray (kept.getFullPathName()));
    EXPECT_EQ (prompts.partDialogs.size(), 2u);   // no failure to report
}

TEST_F (InstrumentMenuTest, TheChosenFileIsCheckedAgainWhenTheDeletionIsConfirmed)
{
    orvo::test::TemporaryFolder otherLibrary;
    const auto organ = instrumentsFolder.getChildFile (juce::String ("organ") + InstrumentContainer::fileExtension);

    // One thing that can happen between the question and its answer. The function runs while the
    // dialog is open, and the text is the end of the message expected afterwards.
    struct Case
    {
        const char* meanwhile;
        std::function<void()> change;
        const char* says; // empty: deleted without a word
    };
    // A file that has already gone counts as deleted, because the result is what the user asked
    // for. A new instrument under the same path is refused, so comparing paths isn't enough. A
    // file outside the current library is refused even though it still exists.
    const Case cases[] {
        { "nothing", [] {}, "" },
        { "the file was deleted elsewhere", [&] { organ.deleteFile(); }, "" },
        { "another instrument took its name", [&] { writeContainer (instrumentsFolder, "organ", "Church Organ"); },
          " has changed since the list was shown, so it may hold another instrument now." },
        { "the library moved", [&] { useLibraryRoot (otherLibrary.getFolder().getFullPathName()); },
          " is no longer in your ORVO Library's instruments folder." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.meanwhile);
        // The last case moves the library, so the root is set again on each pass. Together with a
        // freshly written file and an empty dialog list this lets every case start alike, with its
        // question at index 0.
        useLibraryRoot (library.getFolder().getFullPathName());
        writeContainer (instrumentsFolder, "organ", "Old Organ");
        prompts.partDialogs.clear();

        chooseFromInstrumentMenu (4);
        pickInLastMenu ("Old Organ");
        ASSERT_EQ (prompts.partDialogs.size(), 1u);
        // The order matters: the question is already open and the file already chosen when the
        // change happens, and only then comes the confirmation.
        c.change();
        prompts.partDialogs[0].answer (1, {});

        // An empty text means success: the file is gone and no second dialog has appeared.
        if (juce::String (c.says).isEmpty())
        {
            EXPECT_FALSE (organ.exists());
            EXPECT_EQ (prompts.partDialogs.size(), 1u);
            continue;
        }

        EXPECT_TRUE (organ.existsAsFile()) << "left where it is";
        ASSERT_EQ (prompts.partDialogs.size(), 2u);
        EXPECT_EQ (prompts.partDialogs[1].dialog.title, "Couldn't delete instrument");
        EXPECT_EQ (prompts.partDialogs[1].dialog.message, "\"Old Organ\" was not deleted: " + organ.getFullPathName() + c.says);
        // The refused deletion left the file behind, so the test removes it before the next pass.
        organ.deleteFile();
    }
}
