#pragma once

#include <juce_core/juce_core.h>

/**
    The user's library folder: where templates, skins, rule presets and instruments live.

    Its location is kept in the library settings file ("ORVO Library" in the settings folder of
    AppFolders) under "orvoLibraryRoot". Every call opens that file anew, so a location written
    by the editor is seen at once by every reader.
*/
struct OrvoLibrary
{
    /** The library root stored in the settings, or an empty File when none is stored (or what is
        stored is not an absolute path). */
    static juce::File getRootFolder();

    /** True when a root is stored and names an existing folder; false also when the folder was
        deleted after it was chosen. */
    static bool isConfigured();
};
