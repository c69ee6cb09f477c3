#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/**
    The user's library folder: where templates, skins, rule presets and instruments live, and the
    one-off copy of the bundled starter content into it.

    Everything is kept in the library settings file ("ORVO Library" in the settings folder of
    AppFolders): the library root under "orvoLibraryRoot", two editor preferences and the seed
    lists that record which starter items were already handled for which root. There is no state
    in memory: every call opens that file anew, so a value written by the editor is seen at once by
    every reader, on any thread.

    The file is written by the installation thread and by the message thread. Each write is a
    read-modify-write of the whole file, so every writer, here and in the editor, holds
    getSettingsWriteLock() for the whole sequence; otherwise one writer could save over a key the
    other had just written.
*/
struct OrvoLibrary
{
    /** The library root stored in the settings, or an empty File when none is stored (or what is
        stored is not an absolute path). */
    static juce::File getRootFolder();

    /** True when a root is stored and names an existing folder; false also when the folder was
        deleted after it was chosen. */
    static bool isConfigured();

    /** The root's "Templates", "Skins" and "ORVO Sample Libraries/Instruments" folders. Nothing
        is tested or created: callers ask isConfigured() first. */
    static juce::File getTemplatesFolder();
    static juce::File getSkinsFolder();
    static juce::File getInstrumentsFolder();

    /** Whether the editor shows help texts for its controls; true until the user turns them off. */
    static bool getShowControlHelp();

    /** Stores the help-text preference and saves the file at once. */
    static void setShowControlHelp (bool shouldShow);

    /** Stores the chosen skin's folder name (empty for the built-in look) and saves at once. */
    static void setSelectedSkinName (const juce::String& skinFolderName);

    /** Starts copying the bundled starter instruments and template folders into the library on a
        thread of its own and returns at once. A request made while a copy is still running is
        dropped, not queued: the running job already reads the current root. */
    static void installBundledInstrumentsInBackground();

    /** True while an installation job exists. */
    static bool isInstallationRunning();

    /** The bundled "StarterContent" folder of the resources (it need not exist). The editor uses
        the same folder for its skin seeding and the export's list of starter instruments. */
    static juce::File findBundledStarterContentFolder();

    /** The starter template to open when there is nothing else to play: the first bundled
        starter template in path order, taken from the library's copy of it when the library is
        set up and holds that copy, else the bundled file itself. An empty File when no starter
        template is bundled. */
    static juce::File findStarterTemplate();

    /** True for a file inside the bundled starter content, this build's or another's (a
        "StarterContent" folder beside a resources folder's credits file), however its path is
        written: symbolic links are followed. Such a file belongs to the application: the build
        replaces it, so nothing the user makes may be written there or refer to it. */
    static bool isBundledStarterContent (const juce::File& file);

    /** The library's file of the same name for a bundled starter instrument, copied into the
        library first when it is not there (a template saved now must never name the build's
        file); any other instrument comes back unchanged. An empty File, with a sentence naming
        the instrument in error, when no library is set up or the copy fails. */
    static juce::File libraryCopyOfStarterInstrument (const juce::File& instrument, juce::String& error);

    /** The lock every read-modify-write of the library settings file holds, in any subsystem. */
    static std::mutex& getSettingsWriteLock();

    //==============================================================================
    // Seed lists: which starter items were handled for which library root.

    /** The key of a starter item for a root: its file or folder name, "@", the root's full path. */
    static juce::String seedKey (const juce::String& itemName, const juce::File& root);

    /** The keys of a stored seed list, in stored order. */
    static juce::StringArray parseSeedList (const juce::String& text);

    /** The text to store for a seed list: keys joined with "|". A "|" or "\" inside a key is
        written with a "\" before it, so that a root path holding the separator still reads back
        as one key; keys without either character are stored as they are. */
    static juce::String joinSeedList (const juce::StringArray& keys);
};
