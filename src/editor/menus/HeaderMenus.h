#pragma once

#include "editor/EditorPrompts.h"
#include "editor/templates/PlayerExportJob.h"
#include "editor/templates/TemplatesController.h"
#include "model/GenerativeTemplate.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ExternalControlMap;
class GenerativeEngine;
class LibrarySetup;
class LiveTemplate;
class LiveTemplateEdits;
class LiveTemplateJobs;
class NamedStates;
class OrvoSamplerAudioProcessor;
class OutputStages;
class ProcessorTransport;
class SkinsController;
class ToolWindowTracker;
class UndoHistory;

/**
    The header's two global menus and the windows they open: the product (mark) menu with the
    About box and its instrument credits, and the settings menu (undo and redo, the audio device
    window, control help, the MIDI CC mappings list and its reset, the OSC window, the library
    location, the template change fade, the skins); with them the template tool windows the
    template menu opens (Check Template, States, Loudness) and the export for the companion player.

    Each menu is built from the current state at every click and answers later; an answer that
    arrives after the window is gone does nothing. The tool windows own themselves; the controller
    opens at most one of each kind through the window's tool window tracker, and brings an open one
    to the front instead. Skin items go to the skins controller, the library location to the
    library set-up, and the "Show Control Help" switch back to the window, whose tooltips follow it.

    It uses the processor topics named in Topics; the whole processor only for the two window
    contents that read across it, the OSC window and Check Template. Alerts and file choosers go
    through the prompts and open over the given window component.

    Message thread only.
*/
class HeaderMenus
{
public:
    /** What the menus tell the window. */
    struct Window
    {
        virtual ~Window() = default;
        /** "Show Control Help" was switched: the tooltips appear after a delay, or never. */
        virtual void controlHelpSwitched (bool shown) = 0;
    };

    /** The processor topics the menus and their windows read and change. */
    struct Topics
    {
        juce::AudioProcessorValueTreeState& parameters;
        UndoHistory& undoHistory;
        ProcessorTransport& transport;
        OutputStages& output;
        ExternalControlMap& externalControls;
        GenerativeEngine& generativeEngine;
        LiveTemplate& liveTemplate;
        LiveTemplateEdits& templateEdits;
        LiveTemplateJobs& templateJobs;
        NamedStates& namedStates;
        /** Only for the OSC window and the Check Template window, whose contents take it. */
        OrvoSamplerAudioProcessor& processor;
    };

    /** Everything given must outlive the menus. */
    HeaderMenus (Topics topics, EditorPrompts& prompts, juce::Component& windowComponent, ToolWindowTracker& toolWindows,
                 SkinsController& skins, LibrarySetup& library, Window& window);

    //==============================================================================
    // The product menu.

    /** The product menu: its one item shows the About box. */
    juce::PopupMenu buildOrvoMenu() const;
    /** The product menu at the given button. */
    void showOrvoMenu (juce::Component& anchor);
    void orvoMenuChosen (int itemId);
    /** The About box; its "Credits" button opens the instrument credits window. */
    void showAboutDialog();
    void showCreditsWindow();

    //==============================================================================
    // The settings menu.

    /** The settings menu; skinNames receives the skin items' folder names, in item order. */
    juce::PopupMenu buildSettingsMenu (juce::StringArray& skinNames) const;
    /** The settings menu at the given button, built from the current state. */
    void showSettingsMenu (juce::Component& anchor);
    /** Carries out a settings menu item; skin items are resolved against the names listed when
        the menu was built, never against a new scan. */
    void settingsMenuChosen (int itemId, const juce::StringArray& skinNames);

    /** The audio device, MIDI input and metronome volume window. Only the application's own
        window has a device setup to show: inside a host this does nothing. */
    void showAudioMidiSettingsDialog();
    /** Lists the MIDI CC mappings, each with a "Clear" button; brings the list forward instead
        when it is open already. */
    void showCcMappingsDialog();
    /** Asks, then replaces every MIDI CC mapping by the built-in defaults. */
    void resetCcMappingsWithConfirmation();
    /** Writes the MIDI CC mappings to the external-control settings file; a failure is said in an
        alert, since the mappings in memory no longer match what the next start would read. */
    void saveCcMappings();
    /** The OSC switch and port, the listener's status and the address reference, in a window of
        its own; brings that window forward instead when it is open already. */
    void showOscMappingDialog();

    //==============================================================================
    // The template tool windows and the export for the companion player.

    /** Opens the tool the template menu asked for. */
    void openTemplateTool (TemplatesController::Window::Tool tool);
    /** The Check Template window; when it is open already, it checks again and comes to the front.
        Nothing for a template without parts. */
    void showCheckTemplateWindow();
    /** The States window, or the open one brought to the front. Nothing without parts. */
    void showStatesWindow();
    /** The Loudness window, or the open one brought to the front. Nothing without parts. */
    void showLoudnessWindow();
    /** Refuses a game-audio template in an alert; otherwise asks where to write the package. */
    void exportToOrvoPlayer();
    /** Exports the live template to the chosen file, given the package's extension, behind a
        modal progress window; the result is said in an alert. The job's hooks are for tests. */
    void exportTargetChosen (const juce::File& chosen, PlayerExportJob::Hooks jobHooks = {});

private:
    /** Says how an export ended: the package ready, or why there is none. */
    void exportFinished (bool succeeded, const juce::String& error, const juce::File& target);
    /** Shows the folder in the file manager. */
    void showFolder (const juce::File& folder);
    void warn (const juce::String& title, const juce::String& message);
    void inform (const juce::String& title, const juce::String& message);
    /** The parts as the window shows them, read on the message thread. */
    const GenerativeTemplate& partList() const;

    Topics topics;
    EditorPrompts& prompts;
    juce::Component& windowComponent;
    ToolWindowTracker& toolWindows;
    SkinsController& skins;
    LibrarySetup& library;
    Window& window;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HeaderMenus)
    JUCE_DECLARE_NON_COPYABLE (HeaderMenus)
};
