#include "base/OrvoLibrary.h"

#include "base/AppFolders.h"
#include "base/AtomicFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

namespace
{
constexpr const char* rootKey = "orvoLibraryRoot";
constexpr const char* showControlHelpKey = "showControlHelp";
constexpr const char* selectedSkinKey = "selectedSkin";
constexpr const char* seededInstrumentsKey = "seededInstruments";
constexpr const char* seededTemplatesKey = "seededTemplates";

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return std::make_unique<juce::PropertiesFile> (AppFolders::settingsOptions ("ORVO Library"));
}

/** One read-modify-write of the settings file: reopen it (another writer may have saved since),
    set one value and save at once rather than after the file's save delay. */
void storeSetting (const juce::String& key, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock (OrvoLibrary::getSettingsWriteLock());
    auto settings = openSettings();
    settings->setValue (key, value);
    settings->saveIfNeeded();
}

std::atomic<bool>& installationRunning()
{
    static std::atomic<bool> running { false };
    return running;
}

/** A hidden sibling that receives a copy before it is renamed into place, so that an interrupted
    copy never leaves a half-written item under the real name (which would then count as the
    user's own and never be replaced). */
juce::File partialSiblingOf (const juce::File& destination)
{
    return destination.getSiblingFile ("." + destination.getFileName() + ".partial");
}

bool copyTemplateFolder (const juce::File& source, const juce::File& destination)
{
    const auto partial = partialSiblingOf (destination);
    partial.deleteRecursively();

    if (source.copyDirectoryTo (partial) && partial.moveFileTo (destination))
        return true;

    partial.deleteRecursively();
    return false;
}

/** The children of a folder sorted by name, so that a run handles items in a fixed order. */
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind)
{
    auto children = folder.findChildFiles (whatToFind, false, "*");
    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return children;
}

class SeedList
{
public:
    SeedList (const char* settingsKey) : key (settingsKey)
    {
        keys = OrvoLibrary::parseSeedList (openSettings()->getValue (key));
    }

    bool contains (const juce::String& seed) const     { return keys.contains (seed, false); }

    /** Appends the key and saves the list at once, so that a crash loses at most the item in hand. */
    void record (const juce::String& seed)
    {
        keys.add (seed);
        storeSetting (key, OrvoLibrary::joinSeedList (keys));
    }

private:
    const char* key;
    juce::StringArray keys;
};

void installStarterInstruments (const juce::File& root, const juce::File& starter, const juce::File& instruments)
{
    SeedList seeded (seededInstrumentsKey);

    for (const auto* sourceName : { "Instruments", "Extra Instruments" })
    {
        const auto source = starter.getChildFile (sourceName);

        if (! source.isDirectory())
            continue;

        for (const auto& file : sortedChildren (source, juce::File::findFiles))
        {
            if (! file.getFileName().endsWithIgnoreCase (".oin"))
                continue;

            const auto seed = OrvoLibrary::seedKey (file.getFileName(), root);

            if (seeded.contains (seed))
                continue;

            const auto destination = instruments.getChildFile (file.getFileName());

            // The user's own file of that name is never overwritten, but it counts as handled. A
            // folder in the way, or a failed copy, leaves the item to the next installation.
            if (! destination.existsAsFile())
                if (destination.exists() || ! copyFileAtomically (file, destination))
                    continue;

            seeded.record (seed);
        }
    }
}

void installStarterTemplates (const juce::File& root, const juce::File& starter)
{
    const auto source = starter.getChildFile ("Templates");
    const auto templates = root.getChildFile ("Templates");

    if (! source.isDirectory() || ! templates.isDirectory())
        return;

    SeedList seeded (seededTemplatesKey);

    for (const auto& folder : sortedChildren (source, juce::File::findDirectories))
    {
        const auto seed = OrvoLibrary::seedKey (folder.getFileName(), root);

        if (seeded.contains (seed))
            continue;

        const auto destination = templates.getChildFile (folder.getFileName());

        if (! destination.exists() && ! copyTemplateFolder (folder, destination))
            continue;

        seeded.record (seed);
    }
}

/** The file's path with every symbolic link and "." or ".." on the way resolved, as far as the
    path exists: two names of one file give one path. */
std::filesystem::path resolvedPath (const juce::File& file)
{
    const std::filesystem::path path (file.getFullPathName().toStdString());
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical (path, error);
    return error ? path.lexically_normal() : resolved;
}

bool isStrictlyInside (const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const auto [folderEnd, pathAt] = std::mismatch (folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() && pathAt != path.end();
}

/** True for a path below a "StarterContent" folder of the bundled resources of any build, clone
    or installation of the application, which is told by the credits file every resources folder
    carries beside it. */
bool isInsideAnyBundledStarterContent (const std::filesystem::path& path)
{
    for (auto folder = path.parent_path(); folder.has_relative_path(); folder = folder.parent_path())
    {
        std::error_code error;

        if (folder.filename() == "StarterContent"
            && std::filesystem::is_regular_file (folder.parent_path() / "InstrumentCredits.txt", error))
            return true;
    }

    return false;
}

void runInstallation()
{
    const auto root = OrvoLibrary::getRootFolder();
    const auto starter = OrvoLibrary::findBundledStarterContentFolder();
    const auto instruments = OrvoLibrary::getInstrumentsFolder();

    // Library folders are made by the editor's setup, never here: without the instruments
    // folder the library is not set up, and nothing at all is copied.
    if (root != juce::File() && instruments.isDirectory() && starter != juce::File())
    {
        installStarterInstruments (root, starter, instruments);
        installStarterTemplates (root, starter);
    }

    installationRunning() = false;
}
} // namespace

//==============================================================================
juce::File OrvoLibrary::getRootFolder()
{
    const auto path = openSettings()->getValue (rootKey);

    // A relative path would be resolved against whatever the working folder happens to be.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}

bool OrvoLibrary::isConfigured()
{
    const auto root = getRootFolder();
    return root != juce::File() && root.isDirectory();
}

juce::File OrvoLibrary::getTemplatesFolder()
{
    const auto root = getRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile ("Templates");
}

juce::File OrvoLibrary::getSkinsFolder()
{
    const auto root = getRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile ("Skins");
}

juce::File OrvoLibrary::getInstrumentsFolder()
{
    const auto root = getRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile ("ORVO Sample Libraries").getChildFile ("Instruments");
}

bool OrvoLibrary::getShowControlHelp()
{
    return openSettings()->getBoolValue (showControlHelpKey, true);
}

void OrvoLibrary::setShowControlHelp (bool shouldShow)
{
    storeSetting (showControlHelpKey, shouldShow);
}

void OrvoLibrary::setSelectedSkinName (const juce::String& skinFolderName)
{
    storeSetting (selectedSkinKey, skinFolderName);
}

void OrvoLibrary::installBundledInstrumentsInBackground()
{
    if (installationRunning().exchange (true))
        return;

    // A detached thread of its own rather than juce::Thread::launch, whose self-deleting thread
    // can destroy its start lock while the launching call still holds it.
    try
    {
        std::thread (runInstallation).detach();
    }
    catch (const std::system_error&)
    {
        installationRunning() = false;
    }
}

bool OrvoLibrary::isInstallationRunning()
{
    return installationRunning().load();
}

juce::File OrvoLibrary::findBundledStarterContentFolder()
{
    const auto resources = AppFolders::resourcesFolder();
    return resources == juce::File() ? juce::File() : resources.getChildFile ("StarterContent");
}

juce::File OrvoLibrary::findStarterTemplate()
{
    const auto starter = findBundledStarterContentFolder();

    if (starter == juce::File())
        return {};

    const auto bundledTemplates = starter.getChildFile ("Templates");
    auto bundled = bundledTemplates.findChildFiles (juce::File::findFiles, true, "*.otp");

    if (bundled.isEmpty())
        return {};

    bundled.sort();
    const auto first = bundled.getReference (0);

    // The installation copies each starter template folder as it is, so the copy sits at the same
    // place below the library's templates; there it refers to the library's own instruments.
    if (isConfigured())
    {
        const auto libraryCopy = getTemplatesFolder().getChildFile (first.getRelativePathFrom (bundledTemplates));

        if (libraryCopy.existsAsFile())
            return libraryCopy;
    }

    return first;
}

bool OrvoLibrary::isBundledStarterContent (const juce::File& file)
{
    if (file == juce::File())
        return false;

    // Judged on the file itself, not on how its path is written: the repository, the build or the
    // resources may be reached through a symbolic link, and a saved session may name the starter
    // content of another build or clone, which belongs to that build just as much.
    const auto path = resolvedPath (file);
    const auto starter = findBundledStarterContentFolder();

    if (starter != juce::File() && isStrictlyInside (path, resolvedPath (starter)))
        return true;

    return isInsideAnyBundledStarterContent (path);
}

juce::File OrvoLibrary::libraryCopyOfStarterInstrument (const juce::File& instrument, juce::String& error)
{
    if (! isBundledStarterContent (instrument))
        return instrument;

    const auto comesWithOrvo = "the instrument " + instrument.getFullPathName() + " comes with ORVO";

    if (! isConfigured())
    {
        error = comesWithOrvo + ", and a saved template finds it only in your ORVO Library, which is not set up.";
        return {};
    }

    const auto instruments = getInstrumentsFolder();
    const auto own = instruments.getChildFile (instrument.getFileName());

    if (own.existsAsFile())
        return own;

    // The first start copies the starter instruments on a thread of its own, and the user may
    // have deleted a copy since: the one this template needs is put there now. A copy the
    // installation makes at the same moment holds the same bytes, and each lands in one rename.
    if (! instrument.hasFileExtension (".oin") || ! instrument.existsAsFile())
    {
        error = comesWithOrvo + " and could not be put into your ORVO Library, where a saved template must find it.";
        return {};
    }

    if (const auto made = instruments.createDirectory(); made.failed() || ! copyFileAtomically (instrument, own))
    {
        error = comesWithOrvo + ", and it could not be copied to " + own.getFullPathName() + ", where a saved template must find it"
              + (made.failed() ? " (" + made.getErrorMessage() + ")." : juce::String ("."));
        return {};
    }

    return own;
}

std::mutex& OrvoLibrary::getSettingsWriteLock()
{
    static std::mutex lock;
    return lock;
}

//==============================================================================
juce::String OrvoLibrary::seedKey (const juce::String& itemName, const juce::File& root)
{
    return itemName + "@" + root.getFullPathName();
}

juce::StringArray OrvoLibrary::parseSeedList (const juce::String& text)
{
    juce::StringArray keys;
    juce::String current;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (escaped)
        {
            current += juce::String::charToString (c);
            escaped = false;
        }
        else if (c == '\\')
            escaped = true;
        else if (c == '|')
        {
            if (current.isNotEmpty())
                keys.add (current);

            current.clear();
        }
        else
            current += juce::String::charToString (c);
    }

    if (current.isNotEmpty())
        keys.add (current);

    return keys;
}

juce::String OrvoLibrary::joinSeedList (const juce::StringArray& keys)
{
    juce::StringArray escaped;

    for (const auto& key : keys)
        escaped.add (key.replace ("\\", "\\\\").replace ("|", "\\|"));

    return escaped.joinIntoString ("|");
}
