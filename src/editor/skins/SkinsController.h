#pragma once

#include "editor/EditorPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LibrarySetup;
class OrvoLookAndFeel;
class SkinManager;

/**
    The skin commands of the settings menu: choosing one of the library's skins as the window's
    look, and exporting a skin template, a folder of placeholder art with a labelled picture of
    the window, for the user to make a skin of.

    The window owns the skin manager and the look and feel (its destruction order depends on
    them); the controller only asks the manager to select a skin, which passes the skin on to the
    look, and borrows the look for the layout picture, which shows the built-in look whatever skin
    is in use. The picture is a snapshot of the given window with every skinnable control outlined
    and named by kind.

    Both commands say in alerts over the window what went wrong, or what a skin left out. The
    export needs the library, which the library set-up asks for when none is set up.

    Message thread only.
*/
class SkinsController
{
public:
    /** Everything given must outlive the controller; window is what the layout picture shows and
        what the alerts open over. */
    SkinsController (SkinManager& skinManager, OrvoLookAndFeel& lookAndFeel, EditorPrompts& prompts, juce::Component& window,
                     LibrarySetup& library);

    /** Makes the named skin of the library's Skins folder the window's look (an empty name: the
        built-in look). Says in an alert why a skin could not be loaded, or which of its items were
        left out (at most eight, then how many more). */
    void selectSkinFromMenu (const juce::String& skinName);
    /** The folder name of the library skin in use; empty for the built-in look. */
    const juce::String& selectedSkinName() const noexcept;
    /** Asks for a skin name and writes a skin template, with a labelled picture of the window,
        into a new folder of the library's Skins folder. Asks for the library first when none is
        set up; returns at once. */
    void exportSkinTemplate();
    /** The export after the name dialog's "Export": the typed name is cleaned, a free folder name
        found, the template written, the folder shown and the result reported. */
    void exportSkinTemplateNamed (const juce::String& typedName);
    /** The typed name as a skin name: letters, digits, spaces, "-" and "_" only, trimmed, at most
        60 characters, "My Skin" when nothing is left. */
    static juce::String cleanSkinTemplateName (const juce::String& typedName);
    /** The window in its built-in look with every skinnable control outlined and named by kind,
        above a 34-pixel caption strip. The skin is put back afterwards without a reload. */
    juce::Image createSkinLayoutImage();

private:
    void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    SkinManager& skinManager;
    OrvoLookAndFeel& lookAndFeel;
    EditorPrompts& prompts;
    juce::Component& window;
    LibrarySetup& library;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SkinsController)
    JUCE_DECLARE_NON_COPYABLE (SkinsController)
};
