#include "processor/OrvoLibrary.h"

#include "processor/AppFolders.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
void storeLibraryRoot (const juce::String& path)
{
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.setValue ("orvoLibraryRoot", path);
    ASSERT_TRUE (settings.save());
}
} // namespace

TEST (OrvoLibrary, RootComesFromTheLibrarySettingsFile)
{
    orvo::test::TemporaryFolder library;
    const auto plainFile = library.getChildFile ("not a folder.txt");
    orvo::test::writeText (plainFile, "x");

    const struct { juce::String stored; juce::File root; bool configured; } cases[] {
        { {}, {}, false },
        { library.getFolder().getFullPathName(), library.getFolder(), true },
        { plainFile.getFullPathName(), plainFile, false },
        { library.getChildFile ("gone").getFullPathName(), library.getChildFile ("gone"), false },
        { "relative/library", {}, false },
    };

    for (const auto& c : cases)
    {
        storeLibraryRoot (c.stored);
        EXPECT_EQ (OrvoLibrary::getRootFolder(), c.root) << c.stored;
        EXPECT_EQ (OrvoLibrary::isConfigured(), c.configured) << c.stored;
    }

    // A configured library whose folder is deleted later is no longer configured.
    const auto moved = library.getChildFile ("Library");
    ASSERT_TRUE (moved.createDirectory());
    storeLibraryRoot (moved.getFullPathName());
    EXPECT_TRUE (OrvoLibrary::isConfigured());
    ASSERT_TRUE (moved.deleteRecursively());
    EXPECT_FALSE (OrvoLibrary::isConfigured());

    storeLibraryRoot ({});
    EXPECT_TRUE (AppFolders::settingsFile ("ORVO Library.settings").existsAsFile());
}
