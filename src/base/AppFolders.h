#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/**
    Where ORVO keeps its files on this machine.

    Settings files of every kind live in one folder below the user's configuration folder; the
    bundled resources (starter content, images, credits) are found beside the executable unless
    ORVO_RESOURCES names another folder; state that is neither settings nor user content (logs)
    goes below the user's state folder. The file choosers start in folders that exist.
*/
struct AppFolders
{
    /** "$XDG_CONFIG_HOME/ORVO Audio", or "~/.config/ORVO Audio" when that variable is unset or not
        absolute. The folder is not created here. */
    static juce::File settingsFolder();

    /** The file of that name inside settingsFolder(). */
    static juce::File settingsFile (const juce::String& fileName);

    /** "$XDG_STATE_HOME/ORVO", or "~/.local/state/ORVO". */
    static juce::File stateFolder();

    /** The bundled resources: ORVO_RESOURCES when set, else "resources" beside the executable, else
        "../share/orvo" from the executable's folder. Returns the first candidate that is a folder,
        or an empty File when none is. */
    static juce::File resourcesFolder();

    /** The folder when it exists, else its nearest parent that does, else the home folder. The
        file choosers start or propose their files there, so that a proposed save succeeds on a
        machine without the usual Desktop, Documents or Music folder. */
    static juce::File nearestExistingFolder (const juce::File& folder);

    /** The nearest existing folder to the user's folder of that kind (Desktop, Documents, Music). */
    static juce::File nearestExistingFolder (juce::File::SpecialLocationType type);

    /** Settings options for a JUCE PropertiesFile kept in settingsFolder() under the given name,
        as XML, saved 3000 ms after the last change. */
    static juce::PropertiesFile::Options settingsOptions (const juce::String& name);
};
