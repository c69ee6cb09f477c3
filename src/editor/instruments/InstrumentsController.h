#pragma once

#include "editor/EditorPrompts.h"
#include "editor/instruments/AutoMapPitchSourceOptionsComponent.h"
#include "sampler/AutoMapper.h"
#include "sampler/InstrumentContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ImportConfirmationBanner;
class InstrumentLibrarySave;
class LibrarySetup;
class ChannelInstruments;
class LiveTemplate;
class LiveTemplateEdits;
class LiveTemplateJobs;
class OrvoKeyboardComponent;
class OutputStages;
class SamplerEngine;

/**
    The instrument workflow of the window: the instrument button's menu (load, unload, auto-map,
    delete and the recent instruments), the instrument picker and file chooser, the about window of
    the selected part's instrument, auto-mapping a folder of samples with its confirmation banner or
    its review window, and saving the auto-mapped instrument into the library.

    It asks and tells the user everything through the prompts, and uses these of the processor's
    topics: the live template (the recent instruments), its jobs (the loads), its edits (the
    selected channel), the channels' instruments, the sampler
    (what a channel plays, the last auto-map), the library save and the output stages (the review's
    audition and reference tones). The loads and saves answer later on the message thread; their
    answers are dropped once the controller is gone. Its tool windows are centred on the given
    window component, and the library commands ask the library set-up first. What it needs of the
    window (the instrument readout, the keyboard, the banner, the button the menus open at) it
    reaches through Window, which the window implements. The review window and the saving notice
    are tracked, never owned: the window deletes those still open when it goes, since their
    callbacks reach this controller.

    Message thread only.
*/
class InstrumentsController
{
public:
    /** What the workflow needs of the window that owns it. */
    struct Window
    {
        virtual ~Window() = default;
        /** The instrument button: the menus and pickers open at it. */
        virtual juce::Component& instrumentMenuAnchor() = 0;
        /** Shows a load or an auto-map in progress in the instrument readout. */
        virtual void showInstrumentActivity (const juce::String& text) = 0;
        /** Shows what the selected part plays now in the instrument readout. */
        virtual void instrumentChanged() = 0;
        /** The on-screen keyboard the review plays and lights. */
        virtual OrvoKeyboardComponent& onScreenKeyboard() = 0;
        /** The confirmation banner of an auto-map; the window places it. */
        virtual ImportConfirmationBanner& autoMapBanner() = 0;
        /** Tells which sample files were left out, for want of a root note or of audio that can
            be decoded; nothing for none. */
        virtual void reportSkippedSamples (const juce::StringArray& files) = 0;
    };

    InstrumentsController (LiveTemplate& liveTemplate, ChannelInstruments& channelInstruments, LiveTemplateEdits& templateEdits,
                           LiveTemplateJobs& templateJobs, SamplerEngine& sampler, InstrumentLibrarySave& librarySave,
                           OutputStages& output, EditorPrompts& prompts, juce::Component& windowComponent, LibrarySetup& library, Window& window);

    //==============================================================================
    // The instrument menu.

    /** The instrument button's menu for the selected part: load, unload, auto-map, delete and the
        recent instruments. */
    void showInstrumentMenu();
    /** The library's instruments grouped by type, then "Browse for File...". */
    void showInstrumentPicker();
    /** Asks for an instrument file (JSON or SFZ) and loads it. */
    void chooseInstrumentFile();
    /** Offers the library's instruments for deletion, each after a confirmation. */
    void deleteInstrument();
    /** Loads an instrument into the selected part, showing the load in the instrument readout and
        a failure in an alert. */
    void loadInstrumentFileWithFeedback (const juce::File& file);
    /** Opens a window about the selected part's instrument; nothing while the channel is empty. */
    void showInstrumentAboutWindow();

    //==============================================================================
    // Auto-mapping a folder and its review.

    /** Asks for a folder of samples, with the mapping options beside the folder list. */
    void chooseInstrumentFolder();
    /** Starts the auto-map of a chosen folder; a cancelled choice or a missing folder does nothing. */
    void autoMapFolderChosen (const juce::File& folder, AutoMapper::PitchSource pitchSource, AutoMapper::MappingMode mappingMode);
    /** Opens the review of the last auto-map of the folder, closing an older review first. */
    void showImportResultsWindow (const juce::File& folder);
    /** Closes the review, stops its audition and gives the keyboard back to the selected part. */
    void closeImportResultsWindow();
    /** Keeps the review above the window while the application is in front (the window's refresh
        asks every tick). */
    void keepImportResultsAboveOrvo();

    //==============================================================================
    // Saving the auto-mapped instrument into the library.

    /** "Save as New Instrument..." or "Overwrite Existing Instrument..." for the last auto-map of
        the folder, at the target (the review window, or the banner's "Confirm & Save" when none).
        The banner goes once the instrument is saved; a dismissed menu or a cancelled question
        leaves it up. */
    void showAutoMapSaveOrOverwriteMenu (const juce::File& folder, juce::Component* target);
    /** Asks for the instrument's name, its optional description and the sample conversion; save
        runs only for "Save". */
    void showNameInstrumentDialog (const juce::String& title, const juce::String& defaultName, EditorPrompts::InstrumentNameAnswer save);
    /** The library's instruments grouped by type, one of which the auto-mapped one replaces. */
    void showOverwriteInstrumentPicker (const std::vector<InstrumentContainer::AvailableInstrument>& instruments);
    /** Closes the review and shows the modal "Saving Instrument" notice until the save ends. */
    void showInstrumentSavingOverlay (const juce::String& message);
    void showInstrumentSaveErrorAlert (const juce::String& message);
    void showAutoMapTransposeErrorAlert (const juce::String& text);

    //==============================================================================
    /** The open review window, tracked, never owned. */
    juce::Component::SafePointer<juce::DialogWindow>& importResultsWindow() noexcept { return reviewWindow; }
    /** The "Saving Instrument" notice while a save runs, tracked, never owned. */
    juce::Component::SafePointer<juce::AlertWindow>& instrumentSavingOverlay() noexcept { return savingNotice; }
    /** The mapping options beside the folder list of the last folder chooser. */
    AutoMapPitchSourceOptionsComponent* autoMapOptions() const noexcept { return mappingOptions.get(); }

private:
    void instrumentMenuItemChosen (int itemId, const juce::StringArray& recentPaths);
    void unloadSelectedInstrument();
    /** Shows a menu through the prompts at the target. */
    void showMenuAt (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen);
    void instrumentAlert (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    void autoMapFinished (const juce::File& folder, AutoMapper::MappingMode mappingMode, bool ok,
                          const juce::StringArray& unplaced, const juce::StringArray& notes, const juce::String& error);
    void showAutoMapBanner (const juce::File& folder, AutoMapper::MappingMode mappingMode, const juce::StringArray& unplaced,
                            const juce::StringArray& notes);
    void saveAutoMappedInstrument (const juce::String& name, const juce::String& about, bool convert);
    void overwriteWithAutoMappedInstrument (const InstrumentContainer::AvailableInstrument& entry, const juce::String& name,
                                            const juce::String& about, bool convert);
    void instrumentSaveFinished (bool ok, const juce::String& error);
    /** The keys play the selected part, or channel 16 while the review sounds reference tones. */
    void applyImportKeyboardRule();

    /** The library's instruments, listed afresh; none without a library. */
    static std::vector<InstrumentContainer::AvailableInstrument> libraryInstruments();

    LiveTemplate& liveTemplate;
    ChannelInstruments& channelInstruments;
    LiveTemplateEdits& templateEdits;
    LiveTemplateJobs& templateJobs;
    SamplerEngine& sampler;
    InstrumentLibrarySave& librarySave;
    OutputStages& output;
    EditorPrompts& prompts;
    juce::Component& windowComponent;
    LibrarySetup& library;
    Window& window;

    juce::Component::SafePointer<juce::DialogWindow> reviewWindow;
    // Whether the review was open at the last refresh: closed by its own close button, it leaves
    // the keyboard to be given back by the refresh.
    bool importResultsWereOpen = false;
    int autoMapPitchShift = 0;
    std::unique_ptr<AutoMapPitchSourceOptionsComponent> mappingOptions;
    juce::Component::SafePointer<juce::AlertWindow> savingNotice;
    bool savingOverlayShown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstrumentsController)
    JUCE_DECLARE_NON_COPYABLE (InstrumentsController)
};
