// Where the file choosers start: the folder asked for when it is there, else the closest one that is.
#include "base/AppFolders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

TEST (AppFolders, ChoosersStartInTheNearestFolderThatExists)
{
    TemporaryFolder place;
    ASSERT_TRUE (place.getChildFile ("Samples/Piano").createDirectory());
    ASSERT_TRUE (place.getChildFile ("notes.txt").replaceWithText ("a file, not a folder"));

    // For Gone/Deeper/Still the search passes three missing levels before it reaches the temporary
    // folder. notes.txt/Inside has a parent that exists but is a file, so testing for existence
    // alone would stop too early.
    const struct { juce::File asked, expected; const char* why; } cases[] {
        { place.getChildFile ("Samples/Piano"), place.getChildFile ("Samples/Piano"), "an existing folder is kept" },
        { place.getChildFile ("Samples/Strings"), place.getChildFile ("Samples"), "a missing folder gives its parent" },
        { place.getChildFile ("Gone/Deeper/Still"), place.getFolder(), "the nearest parent that exists" },
        { place.getChildFile ("notes.txt/Inside"), place.getFolder(), "a file in the way is no folder" },
        { juce::File(), temporaryHome(), "no folder at all gives the home folder" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AppFolders::nearestExistingFolder (c.asked).getFullPathName(), c.expected.getFullPathName()) << c.why;
}

TEST (AppFolders, AFileProposedInTheUsersFoldersCanBeSavedOnAMachineWithoutThem)
{
    // The test's HOME is new: no Desktop, Documents or Music folder in it.
    for (const auto type : { juce::File::userDesktopDirectory, juce::File::userDocumentsDirectory, juce::File::userMusicDirectory })
    {
        const auto usual = juce::File::getSpecialLocation (type);
        // Without this the write below could succeed and the test would prove nothing about a
        // missing folder.
        ASSERT_FALSE (usual.exists()) << usual.getFullPathName();
        // Writing text does not make missing parent folders, which is why a file proposed there
        // would be lost.
        EXPECT_FALSE (usual.getChildFile ("ORVO proposal.txt").replaceWithText ("lost"));

        const auto proposed = AppFolders::nearestExistingFolder (type).getChildFile ("ORVO proposal.txt");
        EXPECT_EQ (proposed.getParentDirectory().getFullPathName(), temporaryHome().getFullPathName());
        EXPECT_TRUE (proposed.replaceWithText ("saved")) << proposed.getFullPathName();
        // The text file goes so that the home is bare again for the next folder type.
        EXPECT_TRUE (proposed.deleteFile());

        // Where the folder is there, it stays the place.
        ASSERT_TRUE (usual.createDirectory());
        EXPECT_EQ (AppFolders::nearestExistingFolder (type).getFullPathName(), usual.getFullPathName());
        // The folder made for the second half is removed, or another run in the same home would
        // fail at the check that it is missing.
        EXPECT_TRUE (usual.deleteRecursively());
    }
}
