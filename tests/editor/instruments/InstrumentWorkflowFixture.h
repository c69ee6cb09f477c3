// An editor whose menus, alerts, choosers, name dialog, saving notice and tool windows are caught
// by the test instead of shown, with a library of its own, for the instrument workflow's tests.
#pragma once

#include "editor/EditorFixture.h"
#include "sampler/SampleFolderFixtures.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "sampler/InstrumentContainer.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace instrument_workflow
{
inline void useLibraryRoot (const juce::String& path)
{
    orvo::test::storeLibrarySetting ("orvoLibraryRoot", path);
}

/** One line of a popup menu: its ID, text, whether it is enabled, and its submenu if any. */
struct MenuLine
{
    int id = 0;
    juce::String text;
    bool enabled = true;
    const juce::PopupMenu* subMenu = nullptr;
};

inline std::vector<MenuLine> menuLines (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (! item.isSeparator)
            lines.push_back ({ item.itemID, item.text, item.isEnabled, item.subMenu.get() });
    }
    return lines;
}

/** The IDs of a menu's items with their texts, submenus searched too. */
inline int idOfItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return it.getItem().itemID;
    return 0;
}

/** A container in folder whose one zone is a sine written beside it. */
inline juce::File writeContainer (const juce::File& folder, const juce::String& fileStem, const juce::String& displayName)
{
    Zone zone;
    zone.sampleFile = folder.getChildFile (fileStem + ".wav");
    orvo::test::writeSineWav (zone.sampleFile, 440.0, 44100.0, 0.2);
    zone.rootNote = 69;

    Instrument instrument;
    instrument.name = displayName;
    instrument.zones = { zone };

    const auto file = folder.getChildFile (fileStem + InstrumentContainer::fileExtension);
    juce::String error;
    EXPECT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, file, error, {})) << error;
    zone.sampleFile.deleteFile();
    return file;
}

class InstrumentWorkflowTest : public EditorTest
{
protected:
    InstrumentWorkflowTest()
    {
        // The processor starts copying the starter content into whatever library is set when
        // that copy begins; it must not be this test's library, whose contents the tests count.
        EXPECT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
        useLibraryRoot (library.getFolder().getFullPathName());
        instrumentsFolder = OrvoLibrary::getInstrumentsFolder();
        instrumentsFolder.createDirectory();

        // A chooser picks at once: no folder until a test names one.
        prompts.fileAnswers.whenEmpty = juce::File();
    }

    ~InstrumentWorkflowTest() override
    {
        prompts.deleteToolWindows();
        editor.reset();
        harness.processor.reset();
        useLibraryRoot ({});
    }

    /** Shows the instrument menu and picks the item (none for 0); returns the menu's index in
        the prompts' menus, where it stays for a look. */
    size_t chooseFromInstrumentMenu (int itemId)
    {
        editor->instruments().showInstrumentMenu();
        const size_t index = prompts.menus.size() - 1;
        if (itemId != 0)
        {
            auto chosen = prompts.menus[index].chosen;
            chosen (itemId);
        }
        return index;
    }

    /** Answers the newest menu with the item of the given text. */
    void pickInLastMenu (const juce::String& text)
    {
        const int id = idOfItem (prompts.menus.back().menu, text);
        ASSERT_NE (id, 0) << text;
        prompts.choose (id);
    }

    bool channelHasInstrument (int channel)
    {
        return processor().samplerEngine.getChannel (channel).instrumentLoaded;
    }

    orvo::test::TemporaryFolder library, samples;
    juce::File instrumentsFolder;
};
} // namespace instrument_workflow
