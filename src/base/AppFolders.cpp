/*
 * Works out where the program's settings, state and resources lie. Environment variables come
 * first, then fixed places below the home folder or near the executable. Nothing here creates a
 * folder, so callers may receive a path that does not exist yet. settingsOptions() builds on
 * settingsFolder(), which keeps the properties file beside those settingsFile() names.
 */
#include "base/AppFolders.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
// An unset or relative value falls back to the home folder: XDG_CONFIG_HOME=/data/cfg gives
// /data/cfg, while "cfg" gives .config below home.
juce::File folderFromEnvironment (const char* variable, const char* fallbackBelowHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});

    if (juce::File::isAbsolutePath (value))
        return juce::File (value);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}
} // namespace

juce::File AppFolders::settingsFolder()
{
    return folderFromEnvironment ("XDG_CONFIG_HOME", ".config").getChildFile ("ORVO Audio");
}

juce::File AppFolders::settingsFile (const juce::String& fileName)
{
    return settingsFolder().getChildFile (fileName);
}

juce::File AppFolders::stateFolder()
{
    return folderFromEnvironment ("XDG_STATE_HOME", ".local/state").getChildFile ("ORVO");
}

juce::File AppFolders::resourcesFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("ORVO_RESOURCES", {});

    // An absolute override is final: if it is no folder, the result is an empty File, not one of
    // the places below. A relative one is ignored.
    if (fromEnvironment.isNotEmpty() && juce::File::isAbsolutePath (fromEnvironment))
        return juce::File (fromEnvironment).isDirectory() ? juce::File (fromEnvironment) : juce::File();

    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // The first existing folder wins: a program in /usr/bin tries /usr/bin/resources, then
    // /usr/share/orvo.
    for (const auto& candidate : { executableFolder.getChildFile ("resources"),
                                   executableFolder.getChildFile ("../share/orvo") })
        if (candidate.isDirectory())
            return candidate;

    return {};
}

juce::File AppFolders::nearestExistingFolder (const juce::File& folder)
{
    // A file proposed inside a missing folder cannot be saved, and a chooser started there shows
    // nothing: the closest folder that is there serves both.
    for (auto candidate = folder; candidate.getFullPathName().isNotEmpty();)
    {
        if (candidate.isDirectory())
            return candidate;

        const auto parent = candidate.getParentDirectory();
        // The root is its own parent, so the climb ends here and the home folder is returned, as
        // it is for an empty path.
        if (parent == candidate)
            break;
        candidate = parent;
    }

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File AppFolders::nearestExistingFolder (juce::File::SpecialLocationType type)
{
    return nearestExistingFolder (juce::File::getSpecialLocation (type));
}

juce::PropertiesFile::Options AppFolders::settingsOptions (const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Each change restarts this three-second wait, so a burst of changes shares one write; the
    // application's shutdown() saves whatever is still waiting.
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // An absolute folder name puts the file exactly there on Linux.
    options.folderName = settingsFolder().getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    return options;
}
