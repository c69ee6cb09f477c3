// The library guard and setting up a library folder from the editor.
#include "EditorFixture.h"

#include "base/OrvoLibrary.h"

using namespace orvo::test;

class LibrarySetupTest : public EditorTest
{
protected:
    TemporaryFolder place;
    std::vector<ScriptedPrompts::AskedFile>& requests = prompts.files;
    std::optional<juce::File>& pick = prompts.fileAnswers.whenEmpty;

    LibrarySetupTest()
    {
        storeLibraryRootSetting ({});
        pick = juce::File();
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
    prompts.alertAnswers.holding = true;
    prompts.alerts.clear();
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_EQ (libraryPrompts(), 1);

    // "Not Now" leaves it unconfigured; the next guarded action asks again.
    editor->librarySetup().promptAnswered (false);
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_EQ (libraryPrompts(), 2);
    EXPECT_TRUE (requests.empty());

    // "Choose Location..." opens the folder chooser, in the documents folder or, where there is
    // none (as in the test's HOME), the nearest folder there is.
    editor->librarySetup().promptAnswered (true);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].kind, FileRequest::Kind::libraryFolder);
    EXPECT_EQ (requests[0].startFolder, temporaryHome());

    storeLibraryRootSetting (place.getFolder());
    EXPECT_TRUE (editor->librarySetup().requireLibrary());
    EXPECT_EQ (libraryPrompts(), 2);
}

TEST_F (LibrarySetupTest, SetUpMakesTheTreeFillsOnlyEmptyFoldersAndStoresTheRoot)
{
    // Templates holds only a hidden file: it counts as used and gets no starter templates.
    const auto root = place.getChildFile ("ORVO");
    writeText (root.getChildFile ("Templates/.keep"), "mine");

    pick = place.getFolder();
    editor->librarySetup().chooseLocation();

    ASSERT_TRUE (prompts.warnings().empty()) << prompts.warnings()[0].message;
    EXPECT_EQ (OrvoLibrary::getRootFolder(), root);
    EXPECT_TRUE (root.getChildFile ("ORVO Sample Libraries/Instruments").isDirectory());
    EXPECT_EQ (root.getChildFile ("Templates").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (EditorAccess::productButton (*editor).getTooltip(), root.getFullPathName());
    ASSERT_EQ (prompts.informations().size(), 1u);
    EXPECT_EQ (prompts.informations()[0].title, "ORVO Library ready");
    EXPECT_TRUE (prompts.informations()[0].message.contains (root.getFullPathName()));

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
    editor->librarySetup().chooseLocation();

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
    editor->librarySetup().chooseLocation();

    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't set up the ORVO Library");
    EXPECT_TRUE (prompts.warnings()[0].message.startsWith ("Couldn't create " + blocked.getChildFile ("ORVO").getFullPathName() + ": "));
    EXPECT_EQ (OrvoLibrary::getRootFolder(), old);
    EXPECT_TRUE (prompts.informations().empty());

    // A cancelled chooser, or a pick that is no folder, does nothing and says nothing.
    for (const auto& nothing : { juce::File(), blocked.getChildFile ("ORVO") })
    {
        pick = nothing;
        editor->librarySetup().chooseLocation();
    }
    EXPECT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (OrvoLibrary::getRootFolder(), old);
}

TEST_F (LibrarySetupTest, AnswersArrivingAfterTheWindowClosedDoNothing)
{
    prompts.alertAnswers.holding = true;
    prompts.fileAnswers.holding = true;
    prompts.alerts.clear();
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    editor->librarySetup().chooseLocation();
    ASSERT_EQ (prompts.alerts.size(), 1u);
    ASSERT_EQ (requests.size(), 1u);

    editor.reset();
    prompts.alerts[0].answer (1); // "Choose Location..."
    requests[0].chosen (place.getFolder());

    EXPECT_EQ (requests.size(), 1u) << "no chooser opens for a window that is gone";
    EXPECT_FALSE (OrvoLibrary::isConfigured());
    EXPECT_FALSE (place.getChildFile ("ORVO").exists());
}
