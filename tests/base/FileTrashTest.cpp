// Moving files into the home trash, with the record a file manager restores them from.
#include "base/FileTrash.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvo::test;

namespace
{
/** Points XDG_DATA_HOME somewhere else while it lives (an empty text unsets it). */
class ScopedDataHome
{
public:
    explicit ScopedDataHome (const juce::String& value)
        : previous (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
        if (value.isEmpty())
            ::unsetenv ("XDG_DATA_HOME");
        else
            ::setenv ("XDG_DATA_HOME", value.toRawUTF8(), 1);
    }

    ~ScopedDataHome() { ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1); }

private:
    juce::String previous;
};

juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}
} // namespace

TEST (FileTrash, TheHomeTrashFollowsXdgDataHomeWhenItIsAnAbsolutePath)
{
    TemporaryFolder data;
    {
        const ScopedDataHome home (data.getFolder().getFullPathName());
        EXPECT_EQ (homeTrashFolder(), data.getChildFile ("Trash"));
    }
    for (const auto* ignored : { "", "relative/share" })
    {
        const ScopedDataHome home (ignored);
        EXPECT_EQ (homeTrashFolder(), temporaryHome().getChildFile (".local/share/Trash")) << ignored;
    }
}

TEST (FileTrash, FilesGoIntoAPrivateTrashUnderFreeNamesWithARecordOfWhereTheyWere)
{
    TemporaryFolder data, library;
    const ScopedDataHome home (data.getFolder().getFullPathName());
    const auto trash = data.getChildFile ("Trash");

    // Two files of one name, from two folders; the second gets a name of its own.
    const auto first = writeFile (library.getChildFile ("Keys/Grand Piano.oin"), "first");
    const auto second = writeFile (library.getChildFile ("Old Keys/Grand Piano.oin"), "second");
    EXPECT_EQ (moveFileToTrash (first), juce::String());
    const auto dayBefore = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT");
    EXPECT_EQ (moveFileToTrash (second), juce::String());
    const auto dayAfter = juce::Time::getCurrentTime().formatted ("%Y-%m-%dT");

    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (trash.getChildFile ("files/Grand Piano.oin").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/Grand Piano 2.oin").loadFileAsString(), "second");

    // The trash is the user's alone, as it was made here.
    struct stat info {};
    ASSERT_EQ (::stat (trash.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    // The record names the old place, escaped as a URL path, and the local time of the move: the
    // day it began or, across midnight, the day it ended.
    const auto lines = juce::StringArray::fromLines (trash.getChildFile ("info/Grand Piano 2.oin.trashinfo").loadFileAsString());
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    EXPECT_EQ (lines[1], "Path=" + library.getFolder().getFullPathName() + "/Old%20Keys/Grand%20Piano.oin");
    EXPECT_TRUE (lines[2].startsWith ("DeletionDate=" + dayBefore) || lines[2].startsWith ("DeletionDate=" + dayAfter)) << lines[2];

    // What is not there, or is no file, is not moved and says so.
    const auto gone = library.getChildFile ("Gone.oin");
    EXPECT_EQ (moveFileToTrash (gone), "Couldn't move " + gone.getFullPathName() + " to the trash: it is not a file, or it no longer exists.");
    EXPECT_EQ (moveFileToTrash (library.getChildFile ("Keys")),
               "Couldn't move " + library.getChildFile ("Keys").getFullPathName() + " to the trash: it is not a file, or it no longer exists.");
    EXPECT_TRUE (library.getChildFile ("Keys").isDirectory());
}

TEST (FileTrash, ATrashThatCannotBeMadeLeavesTheFileWhereItIs)
{
    TemporaryFolder data, library;
    const auto blocked = writeFile (data.getChildFile ("share"), "a file where the data folder should be");
    const ScopedDataHome home (blocked.getFullPathName());
    const auto file = writeFile (library.getChildFile ("Harp.oin"), "harp");

    EXPECT_EQ (moveFileToTrash (file), "Couldn't move " + file.getFullPathName() + " to the trash: the trash folder "
                                           + blocked.getChildFile ("Trash").getFullPathName() + " could not be made.");
    EXPECT_EQ (file.loadFileAsString(), "harp");
}
