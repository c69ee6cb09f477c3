// Helpers shared by every ORVO test: fresh folders, the outside test data and a message loop.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace orvo::test
{
/** The repository's root folder. */
juce::File sourceFolder();

/** The folder of real-world files from outside the project (SFZ corpus, MIDI corpus). */
juce::File testdataFolder();

/** The bundled resources as the build made them, starter instruments included. */
juce::File builtResourcesFolder();

/** The temporary HOME the test run uses; XDG_CONFIG_HOME and XDG_STATE_HOME lie inside it. */
juce::File temporaryHome();

/** A new empty folder below the temporary HOME, removed when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

/** Points the application at a resources folder (ORVO_RESOURCES) for as long as it lives. */
struct ScopedResourcesFolder
{
    explicit ScopedResourcesFolder (const juce::File& folder);
    ~ScopedResourcesFolder();

    JUCE_DECLARE_NON_COPYABLE (ScopedResourcesFolder)
};

/** Lets X errors pass unremarked, as JUCE arranges for an application but not for a test program,
    where Xlib's default handler would end the process. A window put on a display without a window
    manager draws such errors: JUCE names window-manager properties that nobody has created. */
void ignoreXErrors();

/** Runs the message loop of the test process for the given time. */
void runMessageLoopFor (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition's last value. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

/** Waits up to 30 s for the library's background installation to end; true when it has. */
bool waitUntilLibraryInstallationEnds();

/** Stores a value in the library settings, or removes the key for a void value; fails the calling
    test when the settings cannot be written. */
void storeLibrarySetting (const juce::String& key, const juce::var& value);

/** A value of the library settings as text, empty when it is not stored. */
juce::String librarySetting (const juce::String& key);

/** The names of the files directly inside a folder, sorted. */
juce::StringArray fileNamesIn (const juce::File& folder);

/** Writes bytes to a file, creating its folder; fails the calling test when it cannot. */
void writeBytes (const juce::File& file, const void* data, size_t size);
void writeText (const juce::File& file, const juce::String& text);
} // namespace orvo::test
