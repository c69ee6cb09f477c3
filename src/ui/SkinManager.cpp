#include "ui/SkinManager.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"

#include <algorithm>

namespace
{
constexpr const char* seededSkinsKey = "seededSkins";
constexpr const char* selectedSkinKey = "selectedSkin";

juce::String librarySetting (const juce::String& key)
{
    return juce::PropertiesFile (AppFolders::settingsOptions ("ORVO Library")).getValue (key);
}

void storeLibrarySetting (const juce::String& key, const juce::String& value)
{
    const std::lock_guard<std::mutex> lock (OrvoLibrary::getSettingsWriteLock());
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.setValue (key, value);
    settings.saveIfNeeded();
}

/** One plain folder name: nothing that could lead out of the Skins folder or be read as a path
    of another kind ("~" is the home folder to JUCE), and no control characters. */
bool isPlainFolderName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name.contains ("..") || name.containsAnyOf ("/\\:") || name.startsWithChar ('~'))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

/** Copies into a hidden sibling first and renames it into place, so that an interrupted copy
    never leaves a half skin under the real name, which would then count as the user's own. */
bool copySkinFolder (const juce::File& source, const juce::File& destination)
{
    const auto partial = destination.getSiblingFile ("." + destination.getFileName() + ".partial");
    partial.deleteRecursively();

    if (source.copyDirectoryTo (partial) && partial.moveFileTo (destination))
        return true;

    partial.deleteRecursively();
    return false;
}
} // namespace

//==============================================================================
SkinManager::SkinManager()
{
    seedStarterSkins (OrvoLibrary::findBundledStarterContentFolder().getChildFile ("Skins"));
    restoreSavedSkin();
}

SkinManager::~SkinManager()
{
    stopTimer();
}

juce::File SkinManager::folderForName (const juce::String& name)
{
    const auto skins = OrvoLibrary::getSkinsFolder();

    if (! isPlainFolderName (name) || skins == juce::File())
        return {};

    const auto folder = skins.getChildFile (name);
    return folder.getParentDirectory() == skins ? folder : juce::File();
}

bool SkinManager::selectSkin (const juce::String& name, juce::String& error, juce::StringArray* warnings)
{
    if (name.isEmpty())
    {
        returnToBuiltInLook();
        return true;
    }

    const auto folder = folderForName (name);

    if (folder == juce::File())
    {
        error = isPlainFolderName (name) && OrvoLibrary::getSkinsFolder() == juce::File() ? "The skin folder doesn't exist"
                                                                                         : "That isn't a valid skin name";
        return false;
    }

    auto skin = Skin::load (folder, error);

    if (skin == nullptr)
        return false;

    current = std::move (skin);
    selectedName = name;
    lastSignature = Skin::computeFolderSignature (folder);
    OrvoLibrary::setSelectedSkinName (name);

    if (warnings != nullptr)
        *warnings = current->warnings;

    startTimer (watchIntervalMs);

    if (onSkinChanged != nullptr)
        onSkinChanged();

    return true;
}

void SkinManager::timerCallback()
{
    if (selectedName.isEmpty())
    {
        stopTimer();
        return;
    }

    const auto folder = folderForName (selectedName);

    // The folder was deleted or moved away (or the library went): back to the built-in look,
    // without a message, and the saved choice is forgotten.
    if (folder == juce::File() || ! folder.isDirectory())
    {
        returnToBuiltInLook();
        return;
    }

    const auto signature = Skin::computeFolderSignature (folder);

    if (signature == lastSignature)
        return;

    // Taken before the load, so a state that fails to load is not read again every second; the
    // next edit of the folder tries again.
    lastSignature = signature;
    juce::String error;

    if (auto skin = Skin::load (folder, error))
    {
        current = std::move (skin);

        if (onSkinChanged != nullptr)
            onSkinChanged();
    }
}

void SkinManager::returnToBuiltInLook()
{
    current = nullptr;
    selectedName = {};
    lastSignature = 0;
    stopTimer();
    OrvoLibrary::setSelectedSkinName ({});

    if (onSkinChanged != nullptr)
        onSkinChanged();
}

//==============================================================================
void SkinManager::seedStarterSkins (const juce::File& starterSkins)
{
    const auto root = OrvoLibrary::getRootFolder();

    if (root == juce::File() || ! starterSkins.isDirectory())
        return;

    auto seeded = OrvoLibrary::parseSeedList (librarySetting (seededSkinsKey));
    const auto skins = root.getChildFile ("Skins");
    bool changed = false;

    auto starters = starterSkins.findChildFiles (juce::File::findDirectories, false, "*");
    std::sort (starters.begin(), starters.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (const auto& starter : starters)
    {
        const auto key = OrvoLibrary::seedKey (starter.getFileName(), root);

        if (seeded.contains (key, false))
            continue;

        // A folder of that name is the user's and stays untouched, but the skin counts as seeded.
        // A copy that failed is not recorded, so the next start tries again.
        const auto destination = skins.getChildFile (starter.getFileName());

        if (! destination.exists() && ! copySkinFolder (starter, destination))
            continue;

        seeded.add (key);
        changed = true;
    }

    if (changed)
        storeLibrarySetting (seededSkinsKey, OrvoLibrary::joinSeedList (seeded));
}

void SkinManager::restoreSavedSkin()
{
    const auto name = librarySetting (selectedSkinKey);

    if (name.isEmpty())
        return;

    juce::String error;

    if (! isPlainFolderName (name) || ! selectSkin (name, error))
        OrvoLibrary::setSelectedSkinName ({});
}
