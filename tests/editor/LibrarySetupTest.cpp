// The library guard and setting up a library folder from the editor.
#include "EditorFixture.h"

#include "base/OrvoLibrary.h"

using namespace orvo::test;

class LibrarySetupTest : public EditorTest
{
protected:
    TemporaryFolder place;
    std::vector<Editor::FileRequest> requests;
    juce::File pick;
    std::vector<std::pair<juce::String, juce::String>> warnings, notes;

    LibrarySetupTest()
    {
        storeLibraryRootSetting ({});
        editor->chooseFile = [this] (const Editor::FileRequest& request, std::function<void (const juce::File&)> chosen)
        {
            requests.push_back (request);
            chosen (pick);
        };
        editor->showWarning = [this] (const juce::String& t, const juce::String& m) { warnings.emplace_back (t, m); };
        editor->showInformation = [this] (const juce::String& t, const juce::String& m) { notes.emplace_back (t, m); };
    }

    ~LibrarySetupTest() override
    {
        editor.reset();
        waitUntilLibraryInstallationEnds();
        storeLibraryRootSetting ({});
    }
};

TEST_F (LibrarySetupTest, TheGuardAsksOnceAndOnlyWithoutALibrary)
{
    // The question stays open: a second guarded action is refused without a second question.
    editor->showLibraryPrompt = [this] { ++libraryPrompts; };
    libraryPrompts = 0;
    EXPECT_FALSE (editor->requireOrvoLibrary());
    EXPECT_FALSE (editor->requireOrvoLibrary());
    EXPECT_EQ (libraryPrompts, 1);

    // "Not Now" leaves it unconfigured; the next guarded action asks again.
    editor->libraryPromptClosed (false);
    EXPECT_FALSE (editor->requireOrvoLibrary());
    EXPECT_EQ (libraryPrompts, 2);
    EXPECT_TRUE (requests.empty());

    // "Choose Location..." opens the folder chooser.
    editor->libraryPromptClosed (true);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].kind, Editor::FileRequest::Kind::libraryFolder);

    storeLibraryRootSetting (place.getFolder());
    EXPECT_TRUE (editor->requireOrvoLibrary());
    EXPECT_EQ (libraryPrompts, 2);
}

TEST_F (LibrarySetupTest, SetUpMakesTheTreeFillsOnlyEmptyFoldersAndStoresTheRoot)
{
    // Templates holds only a hidden file: it counts as used and gets no starter templates.
    const auto root = place.getChildFile ("ORVO");
    writeText (root.getChildFile ("Templates/.keep"), "mine");

    pick = place.getFolder();
    editor->chooseOrvoLibraryLocation();

    ASSERT_TRUE (warnings.empty()) << warnings[0].second;
    EXPECT_EQ (OrvoLibrary::getRootFolder(), root);
    EXPECT_TRUE (root.getChildFile ("ORVO Sample Libraries/Instruments").isDirectory());
    EXPECT_EQ (root.getChildFile ("Templates").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (EditorAccess::productButton (*editor).getTooltip(), root.getFullPathName());
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].first, "ORVO Library ready");
    EXPECT_TRUE (notes[0].second.contains (root.getFullPathName()));

    const auto starterInstruments = OrvoLibrary::findBundledStarterContentFolder().getChildFile ("Instruments");
    if (starterInstruments.isDirectory())
    {
        EXPECT_GT (root.getChildFile ("ORVO Sample Libraries/Instruments").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (LibrarySetupTest, ANewLocationStartsBesideTheCurrentLibraryAndLeavesItAlone)
{
    const auto old = place.getChildFile ("Old/ORVO");
    writeText (old.getChildFile ("Templates/Song/Song.otp"), "{}");
    storeLibraryRootSetting (old);

    TemporaryFolder other;
    pick = other.getFolder();
    editor->chooseOrvoLibraryLocation();

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].startFolder, place.getChildFile ("Old"));
    EXPECT_EQ (OrvoLibrary::getRootFolder(), other.getChildFile ("ORVO"));
    EXPECT_TRUE (old.getChildFile ("Templates/Song/Song.otp").existsAsFile());
}

TEST_F (LibrarySetupTest, AFolderThatCannotBeCreatedIsReportedAndTheSettingKept)
{
    const auto old = place.getChildFile ("Old");
    old.createDirectory();
    storeLibraryRootSetting (old);

    // A file where the "ORVO" folder should go.
    TemporaryFolder blocked;
    writeText (blocked.getChildFile ("ORVO"), "a file");
    pick = blocked.getFolder();
    editor->chooseOrvoLibraryLocation();

    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Couldn't set up the ORVO Library");
    EXPECT_TRUE (warnings[0].second.startsWith ("Couldn't create " + blocked.getChildFile ("ORVO").getFullPathName() + ": "));
    EXPECT_EQ (OrvoLibrary::getRootFolder(), old);
    EXPECT_TRUE (notes.empty());

    // A cancelled chooser, or a pick that is no folder, does nothing and says nothing.
    for (const auto& nothing : { juce::File(), blocked.getChildFile ("ORVO") })
    {
        pick = nothing;
        editor->chooseOrvoLibraryLocation();
    }
    EXPECT_EQ (warnings.size(), 1u);
    EXPECT_EQ (OrvoLibrary::getRootFolder(), old);
}
