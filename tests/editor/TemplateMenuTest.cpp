// The "💾" template menu: its items, Browse by Mood from the library's templates, the recent
// templates and what a pick does.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

#include <deque>
#include <optional>

using namespace orvo::test;

namespace template_menu_test
{

/** A loadable template file with the given moods, as written by a save. */
juce::File writeMoodTemplate (const juce::File& file, const juce::StringArray& moods)
{
    GenerativeTemplate t;
    // One part with the mode's default scale rule is enough for the file to load. An empty mood
    // list writes a template that has no moods.
    GenerativePart part;
    part.name = "Part 1";
    part.midiChannel = 1;
    part.scaleRule = GenerativeTemplate::defaultScaleRule (t.mode);
    t.parts.push_back (part);
    for (const auto& mood : moods)
        t.moods.push_back (mood);
    juce::String error;
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (t.writeToJsonFile (file, error)) << error;
    return file;
}

/** The item of that text, searched in submenus too. */
std::optional<juce::PopupMenu::Item> findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    // The first match wins. It is returned by value, so it outlives the iterator, and the caller
    // can use its submenu as long as it keeps the item.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem();
    return std::nullopt;
}

/** The texts and IDs of a submenu's items, separators left out. */
std::vector<std::pair<juce::String, int>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::pair<juce::String, int>> items;
    // Unlike in findItem, the iterator stays at this menu's own level, so a submenu counts as one
    // item.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.emplace_back (it.getItem().text, it.getItem().itemID);
    return items;
}
} // namespace template_menu_test

using namespace template_menu_test;

class TemplateMenuTest : public EditorTest
{
protected:
    TemporaryFolder library;
    // Built from library, so it has to stay declared after it.
    juce::File templates = library.getChildFile ("Templates");
    std::vector<ScriptedPrompts::Question>& alerts = prompts.questions;
    std::deque<int>& answers = prompts.questionAnswers.answers;

    TemplateMenuTest()
    {
        templates.createDirectory();
        // The setting must point at the library before a menu opens, or showTemplateMenu asks for
        // a library and shows no menu.
        storeLibraryRootSetting (library.getFolder());
        // With the template counted as saved, a pick loads at once and asks nothing about unsaved
        // changes.
        processor().liveTemplate.markTemplateSaved();
        prompts.questionAnswers.whenEmpty = 0;
    }

    /** Answers the newest menu with the item. */
    void pick (int itemId) { prompts.choose (itemId); }

    ~TemplateMenuTest() override
    {
        // The editor closes while its library folder still exists. The setting is stored outside
        // the fixture and has to be cleared, or it would go on naming a folder that is gone.
        editor.reset();
        storeLibraryRootSetting ({});
    }

    LiveTemplate& live() { return processor().liveTemplate; }

    const juce::PopupMenu& openMenu()
    {
        // Older menus are dropped, so the last entry is the one just opened. The returned
        // reference points into this list, and the next call makes it invalid.
        prompts.menus.clear();
        editor->templates().showTemplateMenu ();
        EXPECT_FALSE (prompts.menus.empty());
        return prompts.menus.back().menu;
    }
};

TEST_F (TemplateMenuTest, ItemsAndTheirStatesFollowTheParts)
{
    // The flag tells what a template without parts allows; with parts, every item here is enabled.
    // IDs are checked because pick() answers by ID.
    const struct
    {
        const char* text;
        int id;
        bool enabledWithoutParts;
    } items[] {
        { "New Template", 1, true },       { "Load Template...", 2, true },   { "Save Template", 3, false },
        { "Save Template As...", 10, true }, { "Export to ORVO Player...", 6, false }, { "Loudness...", 7, false },
        { "States...", 8, false },         { "Check Template...", 9, false }, { "Reset Template", 5, true },
    };

    for (const bool withParts : { false, true })
    {
        installParts (harness, withParts ? std::vector<GenerativePart::PartKind> { GenerativePart::Generative }
                                         : std::vector<GenerativePart::PartKind> {});
        const auto& menu = openMenu();
        EXPECT_EQ (prompts.menus.back().target, &EditorAccess::templateButton (*editor));
        for (const auto& item : items)
        {
            const auto found = findItem (menu, item.text);
            ASSERT_TRUE (found.has_value()) << item.text;
            EXPECT_EQ (found->itemID, item.id) << item.text;
            EXPECT_EQ (found->isEnabled, withParts || item.enabledWithoutParts) << item.text << " " << withParts;
            EXPECT_FALSE (found->isTicked) << item.text;
        }
        EXPECT_TRUE (findItem (menu, "Save Template")->shortcutKeyDescription.isNotEmpty());
    }

    // Nothing in the library and nothing recent: both submenus are there and disabled.
    EXPECT_FALSE (findItem (prompts.menus.back().menu, "Browse by Mood")->isEnabled);
    EXPECT_FALSE (findItem (prompts.menus.back().menu, "Recent")->isEnabled);
}

TEST_F (TemplateMenuTest, BrowseByMoodListsEachTemplateUnderEachOfItsMoods)
{
    // Cave covers three cases at once: horror is listed under Horror despite its small letter,
    // Calm as it stands, and Nonsense nowhere, since it is not a known mood.
    const auto cave = writeMoodTemplate (templates.getChildFile ("Games/Cave/Cave.otp"), { "horror", "Calm", "Nonsense" });
    writeMoodTemplate (templates.getChildFile ("Abyss/Abyss.otp"), { "Horror" });
    writeMoodTemplate (templates.getChildFile ("Plain/Plain.otp"), {});
    // The JSON breaks off in the middle, so the scan has to pass over this file and still list the
    // others.
    writeText (templates.getChildFile ("Broken/Broken.otp"), "{ \"moods\": [\"Calm\"");
    // Hidden leftovers: a save that died before its rename, a starter copy cut short.
    writeMoodTemplate (templates.getChildFile ("Abyss/.Abyss_temp5f3e9a1c.otp"), { "Horror" });
    writeMoodTemplate (templates.getChildFile (".Dusk.partial/Dusk.otp"), { "Calm" });

    const auto& menu = openMenu();
    const auto browse = findItem (menu, "Browse by Mood");
    ASSERT_TRUE (browse.has_value());
    ASSERT_TRUE (browse->isEnabled);
    ASSERT_NE (browse->subMenu, nullptr);

    // Moods in their fixed order, templates by name; unreadable and mood-less templates nowhere.
    std::vector<std::pair<juce::String, std::vector<std::pair<juce::String, int>>>> listed;
    for (juce::PopupMenu::MenuItemIterator it (*browse->subMenu); it.next();)
        listed.emplace_back (it.getItem().text, itemsOf (*it.getItem().subMenu));
    using Items = std::vector<std::pair<juce::String, int>>;
    // IDs run on from 5000 across the moods instead of starting again in each. Cave comes up twice
    // and so has two IDs, 5000 under Calm and 5002 under Horror.
    EXPECT_EQ (listed, (std::vector<std::pair<juce::String, Items>> {
                           { "Calm", Items { { "Cave", 5000 } } },
                           { "Horror", Items { { "Abyss", 5001 }, { "Cave", 5002 } } },
                       }));

    // Both of Cave's items load it; an id past the list loads nothing.
    for (const int id : { 5000, 5002, 5003 })
    {
        // A new template clears the current file, so a path left by the previous pick cannot pass
        // for a new load. Marking it saved keeps the unsaved-changes question away.
        live().newGenerativeTemplate();
        live().markTemplateSaved();
        pick (id);
        EXPECT_EQ (live().getCurrentTemplateFile(), id == 5003 ? juce::String() : cave.getFullPathName()) << id;
    }

    // A template saved with other moods shows them the next time the menu opens.
    juce::Thread::sleep (20);
    writeMoodTemplate (cave, { "Action" });
    const auto& again = openMenu();
    const auto moods = findItem (again, "Browse by Mood");
    juce::StringArray moodNames;
    for (juce::PopupMenu::MenuItemIterator it (*moods->subMenu); it.next();)
        moodNames.add (it.getItem().text);
    // Calm disappears with Cave's old moods, as no other readable, visible template has it; Horror
    // stays because of Abyss.
    EXPECT_EQ (moodNames, juce::StringArray ({ "Action", "Horror" }));
}

TEST_F (TemplateMenuTest, RecentTemplatesAskAboutUnsavedChangesAndLoadTheFileShown)
{
    const auto first = writeMoodTemplate (templates.getChildFile ("First/First.otp"), {});
    const auto second = writeMoodTemplate (templates.getChildFile ("Second/Second.otp"), {});
    // The entry added last comes first, so Second gets 1000 and First 1001.
    live().getRecentTemplates().addFile (first);
    live().getRecentTemplates().addFile (second);

    const auto recent = findItem (openMenu(), "Recent");
    ASSERT_TRUE (recent->isEnabled);
    EXPECT_EQ (itemsOf (*recent->subMenu), (std::vector<std::pair<juce::String, int>> { { "Second", 1000 }, { "First", 1001 }, { "Clear Recents", 4 } }));

    // Unsaved changes: Cancel leaves everything as it was.
    installParts (harness, { GenerativePart::Generative });
    live().markTemplateSaved();
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.tempoBpm = 77.0; });
    answers = { 0 };
    pick (1001);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Unsaved changes");
    EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty());

    // A template loaded while the question is open (over OSC, or opened from the system) moves
    // the list; "Discard Changes" still loads the file that was clicked.
    const auto third = writeMoodTemplate (templates.getChildFile ("Third/Third.otp"), {});
    // The question is held open while Third goes to the top of the list. ID 1001 then stands for
    // Second, so looking it up only after the answer would load the wrong file; the pick has to
    // remember First.
    prompts.questionAnswers.holding = true;
    pick (1001);
    live().getRecentTemplates().addFile (third);
    prompts.questions.back().answer (1);
    prompts.questionAnswers.holding = false;
    EXPECT_EQ (live().getCurrentTemplateFile(), first.getFullPathName());

    pick (4);
    EXPECT_EQ (live().getRecentTemplates().getNumFiles(), 0);
    EXPECT_FALSE (findItem (openMenu(), "Recent")->isEnabled);

    // A recent entry whose file has gone loads nothing.
    live().getRecentTemplates().addFile (templates.getChildFile ("Gone.otp"));
    live().newGenerativeTemplate();
    live().markTemplateSaved();
    openMenu();
    pick (1000);
    EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty());
}

TEST_F (TemplateMenuTest, WithoutALibraryTheMenuAsksForOneInstead)
{
    storeLibraryRootSetting ({});
    prompts.menus.clear();
    editor->templates().showTemplateMenu ();
    EXPECT_TRUE (prompts.menus.empty());
    EXPECT_EQ (libraryPrompts(), 1);

    // These two entry points ask for a library as well, one prompt each on top of the first, and
    // open no file chooser.
    editor->templates().chooseGenerativeTemplate ();
    editor->templates().launchSaveTemplateChooser (true);
    EXPECT_TRUE (prompts.files.empty());
    EXPECT_EQ (libraryPrompts(), 3);
}

TEST_F (TemplateMenuTest, LoadChooserStartsInTheLibraryAndTakesJsonFilesToo)
{
    // The file lies outside Templates, so the chooser's start folder does not limit what can be
    // loaded.
    const auto json = writeMoodTemplate (library.getChildFile ("Elsewhere/Loose.json"), {});
    auto& requests = prompts.files;
    prompts.fileAnswers.answers = { json };

    openMenu();
    pick (2);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Select a Generative Template (.otp)");
    EXPECT_EQ (requests[0].startFolder, templates);
    EXPECT_EQ (requests[0].patterns, "*.otp;*.json");
    EXPECT_EQ (live().getCurrentTemplateFile(), json.getFullPathName());
}

TEST_F (TemplateMenuTest, TheToolWindowItemsOpenTheirWindows)
{
    // Without parts these three items are disabled.
    installParts (harness, { GenerativePart::Generative });

    const std::pair<const char*, ToolWindowTracker::Kind> windows[] {
        { "Loudness...", ToolWindowTracker::Kind::loudness },
        { "States...", ToolWindowTracker::Kind::states },
        { "Check Template...", ToolWindowTracker::Kind::checkTemplate },
    };

    for (const auto& [text, kind] : windows)
    {
        // Each round opens a new menu because pick() answers the newest one, and takes the ID from
        // the item found by its text.
        const auto item = findItem (openMenu(), text);
        ASSERT_TRUE (item.has_value()) << text;
        pick (item->itemID);

        auto& window = editor->toolWindows().window (kind);
        ASSERT_NE (window, nullptr) << text;
        window->closeButtonPressed();
        // Running the message loop for a moment lets the closing finish before the next window
        // opens.
        runMessageLoopFor (50);
    }
}
