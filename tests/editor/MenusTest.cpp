// The product and settings menus: their items as built for one click, and what choosing them does.
#include "EditorFixture.h"

#include "base/OrvoLibrary.h"
#include "editor/AudioMidiSettingsContent.h"
#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace menus_test
{
/** One item as the menu holds it; the submenu items carry the name of their submenu. */
struct Item
{
    int id = 0;
    juce::String text;
    bool enabled = false;
    bool ticked = false;
    juce::String submenu;
};

/** The items of a menu and its submenus, separators and submenu headers left out, in menu order. */
std::vector<Item> itemsOf (const juce::PopupMenu& menu, const juce::String& submenu = {})
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // A submenu's header is never listed itself; its entries take its place, so the order
        // stays the one the user sees. They carry the text of the nearest header only, not a path,
        // when submenus are nested.
        if (item.subMenu != nullptr)
        {
            for (auto& inner : itemsOf (*item.subMenu, item.text))
                items.push_back (inner);
        }
        else if (! item.isSeparator)
        {
            items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, submenu });
        }
    }
    return items;
}

// Keeps menu order and duplicates, so comparing the result with an expected list checks the
// sequence as well as the presence of each item.
std::vector<int> idsOf (const std::vector<Item>& items)
{
    std::vector<int> ids;
    for (const auto& item : items)
        ids.push_back (item.id);
    return ids;
}

// The first item with the id wins. Several tests dereference the result at once, so they must ask
// only for ids that the menu holds in that state.
std::optional<Item> itemWithId (const std::vector<Item>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return item;
    return std::nullopt;
}

/** An editor whose settings menu the test builds and answers, with the library settings put back
    afterwards: every test of the binary shares one settings folder. */
class MenusTest : public EditorTest
{
protected:
    // The order matters. The library root is cleared while the temporary folder, a member, still
    // exists. The editor goes before the skin and help settings are cleared, so no editor of this
    // test is alive when they change. A test that already reset the editor loses nothing by the
    // second reset.
    ~MenusTest() override
    {
        storeLibrarySetting ("orvoLibraryRoot", {});
        editor.reset();
        storeLibrarySetting ("selectedSkin", {});
        storeLibrarySetting ("showControlHelp", {});
    }

    // Builds the menu afresh on each call, so ticks and enabled states are those of this moment.
    // It also refills skinNames, which choose() needs to turn a skin's item id back into a name.
    std::vector<Item> settingsItems()
    {
        return itemsOf (EditorAccess::settingsMenu (*editor, skinNames));
    }

    // Answers the menu without showing it. An id is passed on even if its item is disabled or
    // absent, which lets tests check that the handling itself refuses it.
    void choose (int id) { EditorAccess::chooseSetting (*editor, id, skinNames); }

    // Creates the root and stores it as the library, but makes no Skins folder inside; tests that
    // need one make it themselves.
    void useLibrary (const juce::File& root)
    {
        root.createDirectory();
        storeLibrarySetting ("orvoLibraryRoot", root.getFullPathName());
    }

    // Empty until settingsItems() runs. The name at index n belongs to the item with id 1000 + n.
    juce::StringArray skinNames;
    TemporaryFolder library;
};

/** Pretends that the editor runs in the application rather than in a host, while it lives. */
struct StandaloneApplication
{
    // JUCE takes a non-null createInstance as the sign of a standalone application. Only the
    // pointer counts here; the function exists to be non-null and has no application to give.
    StandaloneApplication() { juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; }; }
    // Goes back to null, not to a saved value, so two of these must not overlap: the end of the
    // inner one would end the pretence for both.
    ~StandaloneApplication() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

TEST_F (MenusTest, ProductMenuOffersTheAboutBox)
{
    const auto items = itemsOf (EditorAccess::orvoMenu (*editor));
    // Stops the test on a wrong count, since the lines below index the first item.
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "About ORVO Sampler...");
    EXPECT_TRUE (items[0].enabled);
}

TEST_F (MenusTest, ReturnDismissesTheAboutBoxWithoutTheCredits)
{
    // Windows are counted against this starting number, because the test does not assume that none
    // were open before.
    const int windowsBefore = juce::TopLevelWindow::getNumTopLevelWindows();
    editor->headerMenus().showAboutDialog();
    // The cast gives null both when nothing is modal and when the modal component is something
    // else, so the single assertion below covers both cases.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (box, nullptr);

    auto* focused = dynamic_cast<juce::TextButton*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (focused, nullptr);
    EXPECT_EQ (focused->getButtonText(), "OK");
    // True only if the button has a colour set on itself; a colour that comes from the look and
    // feel would not count.
    EXPECT_TRUE (focused->isColourSpecified (juce::TextButton::buttonColourId));

    // The call goes through Component, where keyPressed is public; virtual dispatch still runs the
    // button's own handling of the key.
    static_cast<juce::Component*> (focused)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The click and the end of the modal state are completed by messages, so the loop has to run
    // before anything is counted.
    runMessageLoopFor (100);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windowsBefore);
}

TEST_F (MenusTest, ItemsInOrderInsideAHostAndInTheApplication)
{
    // The part of the menu that is the same in both settings. Only the items before it differ: 9
    // and 18 appear inside a host, and 1 takes their place in the application.
    const std::vector<int> tail { 10, 2, 3, 11, 4, 13, 14, 15, 16, 17, 999, 5, 8 };
    auto hosted = std::vector<int> { 6, 7, 9, 18 };
    hosted.insert (hosted.end(), tail.begin(), tail.end());
    EXPECT_EQ (idsOf (settingsItems()), hosted);

    // Lives to the end of the test, so the hosted list has to be checked before this line and
    // every menu built below is the application's.
    StandaloneApplication application;
    auto standalone = std::vector<int> { 6, 7, 1 };
    standalone.insert (standalone.end(), tail.begin(), tail.end());
    const auto items = settingsItems();
    EXPECT_EQ (idsOf (items), standalone);

    const std::pair<int, const char*> texts[] { { 1, "Audio/MIDI Settings..." }, { 10, "Show Control Help" }, { 2, "MIDI CC Mappings..." },
                                                { 3, "Reset to CC Defaults" },   { 11, "OSC Mapping..." },
                                                { 4, "Set ORVO Library Location..." }, { 13, "Off" }, { 14, "0.5 seconds" },
                                                { 15, "1 second" }, { 16, "2 seconds" }, { 17, "4 seconds" }, { 999, "Default" },
                                                { 5, "Open Skins Folder" }, { 8, "Export Skin Template..." } };
    for (auto [id, text] : texts)
        EXPECT_EQ (itemWithId (items, id)->text, text) << id;
    EXPECT_EQ (itemWithId (items, 15)->submenu, "Template Change Fade");
    EXPECT_EQ (itemWithId (items, 999)->submenu, "Skin");
}

TEST_F (MenusTest, UndoAndRedoNameTheirStepAndCommitADragFirst)
{
    auto items = settingsItems();
    EXPECT_EQ (itemWithId (items, 6)->text, "Undo");
    EXPECT_FALSE (itemWithId (items, 6)->enabled);
    EXPECT_EQ (itemWithId (items, 7)->text, "Redo");
    EXPECT_FALSE (itemWithId (items, 7)->enabled);

    // One begin, set and end makes one undo step, which takes its name in the menu from the
    // parameter.
    auto* gain = processor().parameters.getParameter (ParamIDs::masterGain);
    const float start = gain->getValue();
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.25f);
    gain->endChangeGesture();

    items = settingsItems();
    EXPECT_EQ (itemWithId (items, 6)->text, "Undo Master Gain");
    EXPECT_TRUE (itemWithId (items, 6)->enabled);

    // A second drag still in progress becomes its own step: Undo takes back only that one.
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.75f);
    // The gesture is still open here. The steps are start to 0.25 and 0.25 to 0.75, so Undo lands
    // on 0.25; had the drag been merged with the first, it would land on the start value.
    choose (6);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.25f);
    // Ends the gesture only after the Undo. That the next Undo reaches the start value shows that
    // this late end added no step of its own.
    gain->endChangeGesture();

    choose (6);
    EXPECT_FLOAT_EQ (gain->getValue(), start);
    items = settingsItems();
    EXPECT_EQ (itemWithId (items, 7)->text, "Redo Master Gain");
    // Two steps can be redone now, and Redo takes the older one first: from the start value to
    // 0.25, not straight to 0.75.
    choose (7);
    EXPECT_FLOAT_EQ (gain->getValue(), 0.25f);
}

TEST_F (MenusTest, HostTempoItemFollowsWhatTheHostReports)
{
    FakePlayHead head;
    processor().setPlayHead (&head);
    const auto renderWithTempo = [&] (std::optional<double> bpm)
    {
        // Clears the previous report first, so that a call without a tempo really reports none
        // instead of keeping the last one.
        head.info = {};
        if (bpm)
            head.info.setBpm (*bpm);
        // The processor asks its play head while rendering, so a new tempo reaches the menu only
        // after a block has run.
        harness.renderBlock (64);
    };

    renderWithTempo (std::nullopt);
    auto tempo = *itemWithId (settingsItems(), 18);
    EXPECT_FALSE (tempo.enabled);
    EXPECT_FALSE (tempo.ticked);

    renderWithTempo (100.0);
    tempo = *itemWithId (settingsItems(), 18);
    EXPECT_TRUE (tempo.enabled);
    EXPECT_TRUE (tempo.ticked);

    // Choosing it plays the template's tempo until the host moves half a BPM or more.
    choose (18);
    EXPECT_TRUE (processor().transport.isUsingTemplateTempo());
    // The host tempo at the moment of the choice is kept as the reference. 100.4 is 0.4 away and
    // leaves the item unticked; 100.5 is exactly 0.5 away and ticks it again, so the limit itself
    // counts as a move.
    EXPECT_DOUBLE_EQ (processor().transport.getTempoAtChoice(), 100.0);
    renderWithTempo (100.4);
    EXPECT_FALSE (itemWithId (settingsItems(), 18)->ticked);
    renderWithTempo (100.5);
    EXPECT_TRUE (itemWithId (settingsItems(), 18)->ticked);

    // The play head is a local of this test while the processor outlives it, so the pointer has to
    // be taken back before the end.
    processor().setPlayHead (nullptr);
}

TEST_F (MenusTest, HostTransportSwitchToggles)
{
    // Points at the parameter's live value, so each later load sees the effect of the choice
    // before it. As a switch it counts as on from 0.5 upwards.
    const auto* sync = processor().parameters.getRawParameterValue (ParamIDs::syncToHostTransport);
    const bool before = sync->load() >= 0.5f;
    EXPECT_EQ (itemWithId (settingsItems(), 9)->ticked, before);

    choose (9);
    EXPECT_EQ (sync->load() >= 0.5f, ! before);
    EXPECT_EQ (itemWithId (settingsItems(), 9)->ticked, ! before);
    choose (9);
    EXPECT_EQ (sync->load() >= 0.5f, before);
}

TEST_F (MenusTest, FadeTicksTheChoiceWithinAHundredthOfASecond)
{
    // A tickedId of 0 matches none of the ids 13 to 17, so it stands for no tick at all: 1.5 lies
    // between the offered 1 and 2 seconds. 0.009 and -0.005 are both less than a hundredth from
    // zero and tick Off.
    const struct { float fade; int tickedId; } cases[] {
        { 1.0f, 15 }, { 1.005f, 15 }, { 1.5f, 0 }, { 0.0f, 13 }, { 0.009f, 13 }, { -0.005f, 13 }, { 4.0f, 17 },
    };
    for (const auto& c : cases)
    {
        // Set directly rather than through the menu, because the menu cannot produce values
        // between its own choices.
        processor().output.setTemplateFade (c.fade);
        const auto items = settingsItems();
        // Checks all five items each time, so a second tick beside the right one fails too.
        for (int id = 13; id <= 17; ++id)
            EXPECT_EQ (itemWithId (items, id)->ticked, id == c.tickedId) << "fade " << c.fade << ", item " << id;
    }

    choose (14);
    EXPECT_FLOAT_EQ (processor().output.getTemplateFade(), 0.5f);
    choose (17);
    EXPECT_FLOAT_EQ (processor().output.getTemplateFade(), 4.0f);
}

TEST_F (MenusTest, WithoutALibraryTheSkinMenuHoldsOnlyTheBuiltInLook)
{
    ASSERT_FALSE (OrvoLibrary::isConfigured());
    const auto items = settingsItems();
    std::vector<int> skinItems;
    for (const auto& item : items)
        if (item.submenu == "Skin")
            skinItems.push_back (item.id);
    EXPECT_EQ (skinItems, (std::vector<int> { 999, 5, 8 }));
    EXPECT_TRUE (itemWithId (items, 999)->ticked);
    EXPECT_FALSE (itemWithId (items, 5)->enabled);
    EXPECT_FALSE (itemWithId (items, 8)->enabled);
    EXPECT_TRUE (skinNames.isEmpty());

    // Nothing to open without a library.
    choose (5);
    // The item is disabled, but choose() passed its id on regardless, so it is the handling of the
    // choice that must do nothing.
    EXPECT_TRUE (prompts.revealed.empty());
}

TEST_F (MenusTest, SkinsAreListedNaturallyAndChosenByTheirItem)
{
    const auto root = library.getChildFile ("ORVO Library");
    useLibrary (root);
    const auto skins = root.getChildFile ("Skins");
    // Written out of order and in mixed case on purpose. A plain sort would put "Skin 10" before
    // "Skin 2" and "skin 3" last; the natural one ignores case and compares the numbers, giving 2,
    // 3, 10.
    for (auto name : { "Skin 10", "Skin 2", "skin 3" })
        writeText (skins.getChildFile (name).getChildFile ("skin.json"), "{}");
    // The next three must not be listed: a folder without a manifest, one whose skin.json is
    // itself a folder, and a file lying directly in Skins.
    skins.getChildFile ("No Manifest").createDirectory();
    skins.getChildFile ("Manifest Folder").getChildFile ("skin.json").createDirectory();
    writeText (skins.getChildFile ("loose.json"), "{}");
    // A copy of a starter skin under way, or cut short.
    writeText (skins.getChildFile (".Skin 4.partial").getChildFile ("skin.json"), "{}");

    // Building the menu here also refreshes skinNames, so each round of the loop below chooses
    // from a list made after the previous choice.
    const auto skinItems = [this]
    {
        std::vector<int> listed, ticked;
        for (const auto& item : settingsItems())
        {
            if (item.submenu != "Skin")
                continue;
            listed.push_back (item.id);
            if (item.ticked)
                ticked.push_back (item.id);
            EXPECT_TRUE (item.enabled) << item.id;
        }
        return std::pair (listed, ticked);
    };

    EXPECT_EQ (skinItems().first, (std::vector<int> { 999, 1000, 1001, 1002, 5, 8 }));
    EXPECT_EQ (skinNames, (juce::StringArray { "Skin 2", "skin 3", "Skin 10" }));

    // Each choice goes by the names listed when the menu was built; one past them does nothing.
    const struct { int chosen; std::vector<int> ticked; } cases[] {
        { 999, { 999 } }, { 1001, { 1001 } }, { 1002, { 1002 } }, { 1003, { 1002 } }, { 999, { 999 } },
    };
    for (const auto& c : cases)
    {
        choose (c.chosen);
        EXPECT_EQ (skinItems().second, c.ticked) << "after choosing " << c.chosen;
    }
    // Even an empty JSON object is enough for a skin to load without complaint. Any warning fails
    // the test and shows its own text.
    for (const auto& warning : prompts.warnings())
        ADD_FAILURE() << warning.title << ": " << warning.message;
}

TEST_F (MenusTest, TheSkinInUseIsTickedByItsExactName)
{
    const auto root = library.getChildFile ("ORVO Library");
    useLibrary (root);
    for (auto name : { "Dark", "dark" })
        writeText (root.getChildFile ("Skins").getChildFile (name).getChildFile ("skin.json"), "{}");

    // Called only for its side effect of filling skinNames.
    settingsItems();
    // The false asks for a case-sensitive search, so "Dark" cannot be taken for "dark", whichever
    // of them is listed first.
    const int index = skinNames.indexOf ("dark", false);
    ASSERT_GE (index, 0);
    choose (1000 + index);

    // Collects every ticked skin instead of looking at one item: a comparison that ignored case
    // would tick both names and show up here.
    juce::StringArray ticked;
    for (const auto& item : settingsItems())
        if (item.ticked && item.submenu == "Skin")
            ticked.add (item.text);
    EXPECT_EQ (ticked, juce::StringArray { "dark" });
}

TEST_F (MenusTest, OpenSkinsFolderMakesTheFolderAndShowsIt)
{
    const auto root = library.getChildFile ("ORVO Library");
    useLibrary (root);
    choose (5);
    ASSERT_EQ (prompts.revealed, std::vector<juce::File> { root.getChildFile ("Skins") });
    // The test made only the library root, so the folder found here was created by the choice.
    EXPECT_TRUE (prompts.revealed[0].isDirectory());
}

TEST_F (MenusTest, ControlHelpSwitchIsSavedAndTicked)
{
    // Help has to be on before anything is chosen. The fixture clears the saved switch after each
    // test, so a choice made in an earlier one does not carry over.
    EXPECT_TRUE (itemWithId (settingsItems(), 10)->ticked);
    choose (10);
    EXPECT_FALSE (OrvoLibrary::getShowControlHelp());
    EXPECT_FALSE (itemWithId (settingsItems(), 10)->ticked);
    choose (10);
    EXPECT_TRUE (OrvoLibrary::getShowControlHelp());
}

TEST_F (MenusTest, ClosingTheEditorClosesTheImportResultsAndSavingWindows)
{
    // Both windows are created with plain new and handed to the editor, which has to delete them;
    // the test never does.
    auto* results = new juce::DialogWindow ("Import Results", juce::Colours::grey, true, true);
    results->setVisible (true);
    editor->instruments().importResultsWindow() = results;
    auto* overlay = new juce::AlertWindow ("Saving Instrument", "", juce::MessageBoxIconType::NoIcon);
    overlay->enterModalState (false);
    editor->instruments().instrumentSavingOverlay() = overlay;

    // A SafePointer turns null when its component is deleted, so it can still be read after the
    // reset, when the raw pointers can no longer be used.
    const juce::Component::SafePointer<juce::Component> watched[] { results, overlay };
    editor.reset();

    for (const auto& window : watched)
        EXPECT_EQ (window.getComponent(), nullptr);
    // Lets messages left over from the closed windows arrive within this test and not during a
    // later one.
    runMessageLoopFor (50);
}

TEST_F (MenusTest, AudioSettingsNeedTheApplicationsWindow)
{
    // Inside a host, or a test, there is no device setup of ours: nothing opens.
    const int before = juce::TopLevelWindow::getNumTopLevelWindows();
    choose (1);
    // A window opened by way of a message would appear only once the loop runs, so the count is
    // read after it.
    runMessageLoopFor (50);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), before);
}

TEST_F (MenusTest, TheRefreshKeepsTheWheelOffEveryKnob)
{
    // Sliders answer the wheel by default, and this one joins after the editor was built, so only
    // the refresh can have switched it off.
    juce::Slider added;
    editor->addAndMakeVisible (added);
    EditorAccess::refreshTick (*editor);
    EXPECT_FALSE (added.isScrollWheelEnabled());
    EXPECT_FALSE (EditorAccess::tempoKnob (*editor).slider.isScrollWheelEnabled());
    // The editor does not own the slider, which is a local here, so it is taken out again before
    // it goes.
    editor->removeChildComponent (&added);
}

TEST (AudioMidiSettingsContent, VolumeTextsAndLayout)
{
    // From -100 down, one fixed text is used. Above that, values round to whole dB with halves
    // going to the even number: 2.5 gives 2, 3.5 gives 4 and -99.5 gives -100, which is still
    // written as a number.
    const struct { double value; const char* text; } texts[] {
        { -100.0, "-\xe2\x88\x9e dB" }, { -120.0, "-\xe2\x88\x9e dB" }, { -99.5, "-100 dB" }, { -6.2, "-6 dB" },
        { 2.5, "2 dB" }, { 3.5, "4 dB" }, { 0.0, "0 dB" },
    };
    // The expected text holds characters outside ASCII, so it has to be read explicitly as UTF-8.
    for (const auto& t : texts)
        EXPECT_EQ (AudioMidiSettingsContent::volumeText (t.value), juce::String (juce::CharPointer_UTF8 (t.text))) << t.value;

    // The unit and the blanks around the number are optional, and text without a number counts as
    // 0 dB.
    const std::pair<const char*, double> values[] { { "-12 dB", -12.0 }, { "-12", -12.0 }, { "  4.5dB", 4.5 }, { "loud", 0.0 } };
    for (auto [text, value] : values)
        EXPECT_DOUBLE_EQ (AudioMidiSettingsContent::volumeFromText (text), value) << text;

    ProcessorHarness harness { false };
    juce::AudioDeviceManager devices;
    AudioMidiSettingsContent content (harness->parameters, devices);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 500, 620));

    std::vector<juce::Rectangle<int>> bounds;
    juce::Slider* volume = nullptr;
    for (auto* child : content.getChildren())
    {
        bounds.push_back (child->getBounds());
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            volume = slider;
    }
    // The device selector fits its own height to the rows it shows; it starts at the margin.
    ASSERT_EQ (bounds.size(), 3u);
    // Height is set to zero on both sides so that only position and width are compared: 500 less
    // two margins of 10 leaves 480.
    EXPECT_EQ (bounds[0].withHeight (0), juce::Rectangle<int> (10, 10, 480, 0));
    // The bottom row is 30 high and ends at the margin: 620 - 10 - 30 = 580. Its two parts, 130
    // and 350 wide, share the 480 between them.
    EXPECT_EQ (bounds[1], juce::Rectangle<int> (10, 580, 130, 30));
    EXPECT_EQ (bounds[2], juce::Rectangle<int> (140, 580, 350, 30));

    // The slider is the parameter's, and its box uses the texts above.
    ASSERT_NE (volume, nullptr);
    auto* gain = harness->parameters.getParameter (ParamIDs::metronomeGain);
    // The host side takes values from 0 to 1, so the dB value has to be converted first.
    gain->setValueNotifyingHost (gain->convertTo0to1 (-100.0f));
    EXPECT_EQ (volume->getTextFromValue (volume->getValue()), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB")));
    // Notifying synchronously makes the parameter follow before the next line reads it. The value
    // passes through the 0 to 1 range on the way, hence the small tolerance there.
    volume->setValue (volume->getValueFromText ("-12 dB"), juce::sendNotificationSync);
    EXPECT_NEAR (harness->parameters.getRawParameterValue (ParamIDs::metronomeGain)->load(), -12.0f, 0.01f);

    // Smaller than its margins: every child shrinks to nothing rather than to a negative size.
    content.setSize (12, 8);
    // Two margins of 10 taken from 12 by 8 would leave -8 by -12 if nothing stopped at zero.
    for (auto* child : content.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }
}
} // namespace menus_test
