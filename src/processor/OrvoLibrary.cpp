#include "processor/OrvoLibrary.h"

#include "processor/AppFolders.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace
{
std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return std::make_unique<juce::PropertiesFile> (AppFolders::settingsOptions ("ORVO Library"));
}
} // namespace

juce::File OrvoLibrary::getRootFolder()
{
    const auto path = openSettings()->getValue ("orvoLibraryRoot");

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
