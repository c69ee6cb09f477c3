#pragma once

#include "ui/Skin.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>

/**
    Owns the skin in use and switches skins by folder name: a skin is the folder
    "Skins"/name of the library root, and the choice is remembered in the library settings
    ("selectedSkin"). While a skin is selected, its folder is watched once a second so that edits
    to its pictures or manifest show without a restart; a folder that goes away returns the editor
    to the built-in look.

    The editor owns one and gives it onSkinChanged, which passes the new skin to the look and feel
    and repaints. Skins are shared through std::shared_ptr and never changed in place, so the look
    and feel may go on drawing a replaced skin until it lets go of it.

    Building it runs the two start-up duties of the editor: the starter skins shipped with the
    application are copied into the library once per library root, then the skin selected in an
    earlier run is selected again (and forgotten when it is unusable).

    A skin name becomes exactly one folder directly in the Skins folder: names with separators,
    "..", a leading "~" (which JUCE would read as the home folder) or control characters are
    refused before any file is touched, and a name that would still resolve elsewhere is too.

    Message thread only.
*/
class SkinManager : public juce::Timer
{
public:
    static constexpr int watchIntervalMs = 1000;

    /** Seeds the bundled starter skins into the library, then restores the saved skin. */
    SkinManager();
    ~SkinManager() override;

    /** Called after every change of the current skin (a selection, a reload, a vanished folder). */
    std::function<void()> onSkinChanged;

    /** The skin in use; null for the built-in look. */
    const std::shared_ptr<Skin>& getCurrentSkin() const noexcept { return current; }

    /** The folder name of the selected skin; empty for the built-in look. */
    const juce::String& getSelectedName() const noexcept { return selectedName; }

    /** Makes the named skin current and remembers it; an empty name chooses the built-in look.
        On failure returns false with a sentence in error, and the previous skin, choice and watch
        stay. On success the warnings (when given) are replaced by the skin's. Selecting the skin
        already selected reads it again from disk. */
    bool selectSkin (const juce::String& name, juce::String& error, juce::StringArray* warnings = nullptr);

    /** The once-a-second watch: reloads the selected skin when its folder signature changed
        (keeping the last good skin when the new state fails to load), and returns to the built-in
        look when the folder is gone. */
    void timerCallback() override;

    /** Copies each starter skin folder of starterSkins into the library's Skins folder, once per
        skin and library root ("seededSkins" in the library settings). An existing folder of the
        same name is never overwritten; a skin whose copy failed is tried again at the next start. */
    static void seedStarterSkins (const juce::File& starterSkins);

    /** Selects the skin saved in the library settings, and clears the setting when the name is
        unsafe or the skin cannot be loaded. */
    void restoreSavedSkin();

    /** The folder of a skin name inside the library's Skins folder, or an empty File when the name
        is not one plain folder name there (or no library is set). */
    static juce::File folderForName (const juce::String& name);

private:
    void returnToBuiltInLook();

    std::shared_ptr<Skin> current;
    juce::String selectedName;
    uint64_t lastSignature = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinManager)
};
