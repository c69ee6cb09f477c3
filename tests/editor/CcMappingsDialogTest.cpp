// The MIDI CC mappings window: its lines, what "Clear" and "Clear All" remove and write, the
// reset to the built-in mappings, and a save that fails.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace cc_mappings_dialog_test
{
using Mapping = ExternalControlMap::Mapping;

// The field a source kind doesn't use gets a fixed value, an empty address here and channel 0 and
// CC 0 in oscRow, so a row read back from the file can be compared with the one built here.
Mapping midiRow (int cc, const juce::String& parameterId, int channel = 0)
{
    return { ExternalControlSource { ExternalControlSource::midiCC, channel, cc, {} }, parameterId };
}

Mapping oscRow (const juce::String& address, const juce::String& parameterId)
{
    return { ExternalControlSource { ExternalControlSource::osc, 0, 0, address }, parameterId };
}

// A File is only a path: what it names may be absent, or a folder as in AFailedSaveIsSaid.
juce::File settingsFile() { return ExternalControlMap::openSettings()->getFile(); }

/** The mappings a new map reads from the settings file, as the next start would. */
ExternalControlMap::MappingList savedMappings()
{
    // A separate map, not the processor's, so the result comes from what was written and not from
    // what the processor still holds in memory.
    ExternalControlMap map;
    juce::String error;
    map.load (error);
    return map.getMappings();
}

class CcMappingsDialogTest : public EditorTest
{
protected:
    // The editor goes first, while the fixture's base is still intact, and the file after it. The
    // delete is recursive because AFailedSaveIsSaid leaves a folder at that path. Without it, one
    // test's mappings would be there for the next to load.
    ~CcMappingsDialogTest() override
    {
        editor.reset();
        settingsFile().deleteRecursively();
    }

    /** Gives the processor exactly these mappings, through the settings file it loads them from. */
    void useMappings (const ExternalControlMap::MappingList& rows)
    {
        juce::ValueTree tree ("ExternalControlMappings");
        for (const auto& [source, id] : rows)
        {
            juce::ValueTree row ("Mapping");
            // Both kinds write all four source properties, with the unused ones at zero or empty,
            // and the rows are appended in list order, which the comparison below depends on.
            row.setProperty ("kind", source.kind == ExternalControlSource::midiCC ? "midiCC" : "osc", nullptr);
            row.setProperty ("midiChannel", source.midiChannel, nullptr);
            row.setProperty ("ccNumber", source.ccNumber, nullptr);
            row.setProperty ("oscAddress", source.oscAddress, nullptr);
            row.setProperty ("paramID", id, nullptr);
            tree.appendChild (row, nullptr);
        }
        auto settings = ExternalControlMap::openSettings();
        settings->setValue ("mappings", tree.createXml().get());
        // The map loads from the file, so the new value has to be on disk before load() runs.
        ASSERT_TRUE (settings->saveIfNeeded());
        juce::String error;
        processor().externalControlMap.load (error);
        // Comparing whole lists catches a row that was dropped, changed or moved before a test
        // builds on it. A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_EQ (processor().externalControlMap.getMappings(), rows);
    }

    // Goes through the editor's own menu handler, then asks the tracker for the window. The result
    // is null when the tracker has none, so tests check it before using contentOf(), which
    // dereferences without a check.
    juce::DialogWindow* open()
    {
        editor->headerMenus().showCcMappingsDialog();
        return editor->toolWindows().window (ToolWindowTracker::Kind::ccMappings).getComponent();
    }

    static juce::Component& contentOf (juce::DialogWindow* window) { return *window->getContentComponent(); }

    /** The lines as their labels read, top to bottom. */
    static juce::StringArray lines (juce::DialogWindow* window)
    {
        // Only direct children are looked at, in child order, so index n here and index n in
        // buttons (window, "Clear") belong to the same line.
        juce::StringArray texts;
        for (auto* child : contentOf (window).getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        return texts;
    }

    static std::vector<juce::TextButton*> buttons (juce::DialogWindow* window, const juce::String& text)
    {
        // The whole text has to match, so asking for "Clear" does not also return "Clear All".
        std::vector<juce::TextButton*> found;
        for (auto* child : contentOf (window).getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                found.push_back (button);
        return found;
    }

    /** The warnings as "title: message". */
    juce::StringArray warnings() const
    {
        juce::StringArray lines;
        for (const auto& warning : prompts.warnings())
            lines.add (warning.title + ": " + warning.message);
        return lines;
    }
};

TEST_F (CcMappingsDialogTest, ListsTheBuiltInMappings)
{
    auto* window = open();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "MIDI CC Mappings");
    // The height follows from the eleven lines: 70 + 11 * 28 = 378.
    EXPECT_EQ (contentOf (window).getBounds().getWidth(), 380);
    EXPECT_EQ (contentOf (window).getBounds().getHeight(), 378);

    const auto shown = lines (window);
    ASSERT_EQ (shown.size(), 11);
    EXPECT_EQ (shown[0], "Master Gain - CC 7");
    EXPECT_EQ (buttons (window, "Clear").size(), 11u);
    EXPECT_EQ (buttons (window, "Clear All").size(), 1u);

    // A second request brings the same window forward as it was.
    processor().externalControlMap.clear();
    // The map was emptied behind the window's back, so eleven lines still showing means the window
    // was neither rebuilt nor refreshed.
    EXPECT_EQ (open(), window);
    EXPECT_EQ (lines (window).size(), 11);
}

TEST_F (CcMappingsDialogTest, HeightAndPlacesFollowTheNumberOfLines)
{
    // The height is 70 + 28 per line, held between 90 and 520: no lines give 70, raised to 90; 16
    // give 518; 17 would give 546 and are cut to 520.
    const struct { int rows; int height; } sizes[] { { 0, 90 }, { 1, 98 }, { 16, 518 }, { 17, 520 }, { 20, 520 } };
    for (const auto& s : sizes)
    {
        ExternalControlMap::MappingList rows;
        for (int i = 0; i < s.rows; ++i)
            rows.push_back (midiRow (20 + i, ParamIDs::masterGain));
        useMappings (rows);
        auto* window = open();
        ASSERT_NE (window, nullptr);
        auto& content = contentOf (window);
        EXPECT_EQ (content.getHeight(), s.height) << s.rows << " lines";

        const auto clearAll = buttons (window, "Clear All");
        // The button keeps a margin of 10 on three sides: 360 is 380 - 2 * 10, and a top of height
        // - 38 with 28 of height ends 10 above the bottom edge.
        EXPECT_EQ (clearAll[0]->getBounds(), juce::Rectangle<int> (10, s.height - 38, 360, 28)) << s.rows << " lines";

        if (s.rows == 20)
        {
            // Sixteen whole lines, a cut seventeenth, then nothing: the list does not scroll.
            std::vector<int> heights;
            for (auto* child : content.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    heights.push_back (label->getHeight());
            // Lines start 28 apart from y = 10, so the seventeenth starts at 10 + 16 * 28 = 458.
            // Its 16 pixels end at 474, which is 8 above "Clear All" at 482, and the lines after
            // it get no height at all.
            EXPECT_EQ (heights, (std::vector<int> { 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 16, 0, 0, 0 }));
            const auto clears = buttons (window, "Clear");
            EXPECT_EQ (clears[1]->getBounds(), juce::Rectangle<int> (314, 38, 56, 26));
        }
        // While a window is open, open() returns that same one, so it has to go before the next
        // size can be built.
        delete window;
    }
}

TEST_F (CcMappingsDialogTest, ClearRemovesEveryLineOfItsParameterAndWritesTheFile)
{
    // The two Attack rows differ in channel and CC and have another row between them, so removal
    // has to go by parameter and not by position. The last row names no parameter and is still
    // listed, under its raw ID.
    const ExternalControlMap::MappingList rows { midiRow (7, ParamIDs::masterGain), midiRow (21, ParamIDs::attack, 3),
                                                 oscRow ("/fader/1", ParamIDs::release), midiRow (22, ParamIDs::attack),
                                                 midiRow (23, "noSuchParameter") };
    useMappings (rows);
    auto* window = open();
    ASSERT_NE (window, nullptr);
    const auto shown = lines (window);
    EXPECT_EQ (shown[1], "Attack - CC 21");
    EXPECT_EQ (shown[2], "Release - /fader/1");
    EXPECT_EQ (shown[4], "noSuchParameter - CC 23");

    // Either Attack line takes both with it.
    buttons (window, "Clear")[3]->triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before its effect can be
    // checked.
    runMessageLoopFor (20);
    // Button 3 belongs to the CC 22 line. Clearing it takes rows 1 and 3 and leaves 0, 2 and 4 in
    // their old order.
    const ExternalControlMap::MappingList left { rows[0], rows[2], rows[4] };
    EXPECT_EQ (processor().externalControlMap.getMappings(), left);
    EXPECT_EQ (savedMappings(), left);
    EXPECT_EQ (lines (window), (juce::StringArray { "Master Gain - CC 7", "Release - /fader/1", "noSuchParameter - CC 23" }));

    buttons (window, "Clear All")[0]->triggerClick();
    runMessageLoopFor (20);
    EXPECT_TRUE (processor().externalControlMap.getMappings().empty());
    // An emptied list has to be read back as empty: the built-in mappings must not return on the
    // next load.
    EXPECT_TRUE (savedMappings().empty());
    EXPECT_TRUE (lines (window).isEmpty());
    EXPECT_TRUE (warnings().isEmpty());
}

TEST_F (CcMappingsDialogTest, AFailedSaveIsSaid)
{
    auto* window = open();
    ASSERT_NE (window, nullptr);

    // A folder where the settings file belongs cannot be written over.
    settingsFile().deleteFile();
    // The path has to be free first, hence the delete above. The window is already open, so only
    // the save meets the folder.
    ASSERT_TRUE (settingsFile().createDirectory());

    buttons (window, "Clear All")[0]->triggerClick();
    runMessageLoopFor (20);
    ASSERT_EQ (warnings().size(), 1);
    // warnings() joins title and message, and here the message repeats the title's words, so the
    // phrase appears twice. Only the start is compared, which leaves the text after the path open.
    EXPECT_TRUE (warnings()[0].startsWith ("Couldn't save MIDI CC mappings: Couldn't save MIDI CC mappings to "
                                         + settingsFile().getFullPathName()))
        << warnings()[0];
}

TEST_F (CcMappingsDialogTest, EscapeClosesTheWindowSoTheMenuShowsItAgain)
{
    auto* window = open();
    ASSERT_NE (window, nullptr);
    // Called through Component, which declares keyPressed public whatever the window class does
    // with it.
    EXPECT_TRUE (static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The window may go only once messages have run, so the tracker is polled for up to a second.
    // The pointer must not be used after this.
    EXPECT_TRUE (runMessageLoopUntil ([this] { return editor->toolWindows().window (ToolWindowTracker::Kind::ccMappings) == nullptr; }, 1000));

    juce::StringArray skins;
    EditorAccess::chooseSetting (*editor, 2, skins);
    auto* again = editor->toolWindows().window (ToolWindowTracker::Kind::ccMappings).getComponent();
    ASSERT_NE (again, nullptr);
    EXPECT_TRUE (again->isVisible());
}

TEST_F (CcMappingsDialogTest, ResetAsksThenRestoresTheBuiltInMappings)
{
    useMappings ({ midiRow (21, ParamIDs::attack) });
    // Answers the question on top of the modal stack. The result reaches its callback through the
    // message loop, hence the wait. The ASSERT returns from the lambda only.
    const auto answer = [] (int result)
    {
        auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Reset to CC Defaults?");
        alert->exitModalState (result);
        runMessageLoopFor (50);
    };

    juce::StringArray skins;
    EditorAccess::chooseSetting (*editor, 3, skins);
    // 0 declines and has to leave both the map and the file with the one mapping set above; 1
    // accepts and replaces both.
    answer (0);
    EXPECT_EQ (processor().externalControlMap.getMappings().size(), 1u);
    EXPECT_EQ (savedMappings().size(), 1u);

    EditorAccess::chooseSetting (*editor, 3, skins);
    answer (1);
    EXPECT_EQ (processor().externalControlMap.getMappings(), ExternalControlMap::defaultMappings());
    EXPECT_EQ (savedMappings(), ExternalControlMap::defaultMappings());
}
} // namespace cc_mappings_dialog_test
