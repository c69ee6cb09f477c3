/*
 * Gives tests folders of their own, a message loop to pump and access to the stored library
 * settings. Temporary folders lie under HOME, which the test program's main points at a new
 * directory before the tests run and deletes afterwards. The file writers report failures to
 * GoogleTest themselves.
 */
#include "support/TestSupport.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvo::test
{
juce::File temporaryHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

TemporaryFolder::TemporaryFolder()
{
    folder = temporaryHome().getChildFile ("tmp").getNonexistentChildFile ("folder", {}, false);
    // Created at once, because the name counts as free until the folder exists.
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

// The variable belongs to the whole process and the destructor removes it without restoring an
// earlier value, so these objects must not be nested.
ScopedResourcesFolder::ScopedResourcesFolder (const juce::File& folder)
{
    ::setenv ("ORVO_RESOURCES", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedResourcesFolder::~ScopedResourcesFolder()
{
    ::unsetenv ("ORVO_RESOURCES");
}

// Xlib's default error handler ends the process; the one installed here ignores the error. Without
// libX11 nothing happens.
void ignoreXErrors()
{
    using Handler = int (*) (void* display, void* event);
    using SetHandler = Handler (*) (Handler);

    static juce::DynamicLibrary x11;
    if (x11.getNativeHandle() == nullptr && ! x11.open ("libX11.so.6"))
        return;
    if (auto setHandler = reinterpret_cast<SetHandler> (x11.getFunction ("XSetErrorHandler")))
        setHandler ([] (void*, void*) { return 0; });
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        // Asks once more, as the condition may have come true since the loop tested it.
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (data, size)) << file.getFullPathName();
}

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
}
bool waitUntilLibraryInstallationEnds()
{
    // Waits at most about 30 seconds: 3000 rounds of 10 ms.
    for (int i = 0; i < 3000 && OrvoLibrary::isInstallationRunning(); ++i)
        juce::Thread::sleep (10);

    return ! OrvoLibrary::isInstallationRunning();
}

void storeLibrarySetting (const juce::String& key, const juce::var& value)
{
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));

    if (value.isVoid())
        settings.removeValue (key);
    else
        settings.setValue (key, value);

    EXPECT_TRUE (settings.saveIfNeeded()) << key;
}

juce::String librarySetting (const juce::String& key)
{
    // Opens the file anew, so it sees what was saved; a missing key gives an empty string.
    return juce::PropertiesFile (AppFolders::settingsOptions ("ORVO Library")).getValue (key);
}

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());

    // The order in which a folder lists its files isn't fixed, so the names are sorted,
    // case-sensitively, to be comparable.
    names.sort (false);
    return names;
}
} // namespace orvo::test
