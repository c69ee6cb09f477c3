#pragma once

#include "editor/ControlMenus.h"
#include "editor/EditorPrompts.h"
#include "editor/MidiImportOptionsComponent.h"
#include "editor/SaveOptionsDialog.h"
#include "editor/ToolWindowTracker.h"
#include "editor/ValueTextFormats.h"
#include "editor/effects/EffectBlock.h"
#include "editor/instruments/InstrumentsController.h"
#include "editor/master/MasterDial.h"
#include "editor/pages/PartPages.h"
#include "editor/keyboard/KeyboardBand.h"
#include "editor/recording/RecordingController.h"
#include "editor/skins/SkinsController.h"
#include "sampler/InstrumentContainer.h"
#include "editor/structure/RingMenuPrompts.h"
#include "editor/parts/PartRangeStrip.h"
#include "editor/templates/TemplatesController.h"
#include "model/DrumLane.h"
#include "model/PartRules.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "ui/ArcSlider.h"
#include "ui/CachedPicture.h"
#include "ui/CaptionIconButton.h"
#include "ui/AutomatableKnob.h"
#include "ui/FramePacedTimer.h"
#include "ui/AutomationChanceRingSlider.h"
#include "ui/ControlRegistry.h"
#include "ui/ParameterControls.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/FolderTabButton.h"
#include "ui/FileChooserWithOptions.h"
#include "ui/ImportConfirmationBanner.h"
#include "ui/InfoIconButton.h"
#include "ui/AutomationRecordButton.h"
#include "ui/MeasureCounterDisplay.h"
#include "ui/MetronomeIconButton.h"
#include "ui/OrvoKeyboardComponent.h"
#include "ui/PartReadoutLabel.h"
#include "ui/RecordIconButton.h"
#include "ui/RightClickTextButton.h"
#include "ui/SquareCheckboxButton.h"
#include "ui/WordmarkImageButton.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/SkinManager.h"
#include "ui/VelocityInnerKnobSlider.h"
#include "ui/VelocityRangeKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/**
    The application's one window content: a fixed 1240 x 1000 page that owns every control of the
    window with its parameter attachment, the clipboards, the editor's timers and its look.

    It only talks to the processor: controls move parameters through attachments, requests reach
    the audio thread through the processor's topics, and what the audio thread changes is polled by
    the editor's own timers rather than pushed to it. Tool windows own themselves; the editor only
    tracks them, one of each kind, and deletes those still open when it goes, because their
    contents hold references into the processor and the editor.

    Each bound control owns its parameter link and enters itself in the control registry, so the
    controls need no order among themselves. The look and feel and the skin manager come after
    every control and go first, so the destructor takes the look off the editor before any member
    is destroyed. Every timer and listener of the editor is a member object rather than a base
    class.

    Message thread only.
*/
class OrvoSamplerAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private ControlMenus::Window,
                                         private TemplatesController::Window,
                                         private SkinsController::Library,
                                         private InstrumentsController::Window,
                                         private KeyboardBand::Window,
                                         private PartPages::Window
{
public:
    /** An editor that shows its prompts in the real windows. */
    explicit OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor);
    /** An editor that shows every prompt through prompts, which must outlive it. */
    OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor, EditorPrompts& prompts);
private:
    OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor, std::unique_ptr<EditorPrompts> own, EditorPrompts* given);
public:
    /** Makes the processor's createEditor return this editor. */
    static void installAsEditorOf (OrvoSamplerAudioProcessor& processor);
    ~OrvoSamplerAudioProcessorEditor() override;

    void parentHierarchyChanged() override;
    /** Space plays or stops; Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, Ctrl+S saves the
        template. False for every other key, which then goes on to the toolkit. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Sees every press in the window, after the pressed component: a right-click opens the menu
        of the tab, control or control caption under it, a press on the part readout lists the
        parts. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** A double-click on the part readout names the selected part. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Nested types.

    /** The part page shown; the Arrange view is a separate switch. */
    using TopLevelTab = PartPages::Tab;

    // The knob kinds of the window, each owning its parameter link.
    using KnobControl = RotaryKnob;
    using TickKnobControl = TickKnob;

    /** The 250 ms refresh of what the editor shows of the processor. */
    struct NonFiniteDiagnosticTimer : juce::Timer
    {
        explicit NonFiniteDiagnosticTimer (OrvoSamplerAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override;
        OrvoSamplerAudioProcessorEditor& editor;
    };

    /** The 33 ms knob and blink animation. */
    struct AutomationKnobAnimationTimer : juce::Timer
    {
        static constexpr int intervalMs = 33;

        explicit AutomationKnobAnimationTimer (OrvoSamplerAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override;
        /** Shows the automation value on the knob while there is one, else the parameter's value
            (the knob's own without the parameter); never moves a knob the mouse holds and never
            writes the parameter. */
        void updateKnobVisual (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                               std::optional<float> automationValue, juce::Slider& slider);
        OrvoSamplerAudioProcessorEditor& editor;
    };

    /** Asks for the library once, a moment after the window first shows. Owned by the editor, so
        an editor closed before it fires takes it along. */
    struct LibraryPromptTimer : juce::Timer
    {
        explicit LibraryPromptTimer (OrvoSamplerAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override { stopTimer(); editor.requireOrvoLibrary(); }
        OrvoSamplerAudioProcessorEditor& editor;
    };

    /** Reads the selected MIDI part's file again once its options have settled. */
    struct MidiReimportTimer : juce::Timer
    {
        explicit MidiReimportTimer (OrvoSamplerAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override { stopTimer(); editor.reimportSelectedMidiFileNow(); }
        OrvoSamplerAudioProcessorEditor& editor;
    };

    /** Which menu a press opens, with what that menu needs to know. */
    struct MouseRoute
    {
        enum class Menu { none, tabSettings, controlValues, replaceMidiFile, partList };
        Menu menu = Menu::none;
        juce::String tabId, title;                        // tabSettings
        juce::Component* control = nullptr;               // controlValues
        std::optional<AutomationTarget> automationTarget; // controlValues of a knob an automation lane drives
    };

    //==============================================================================
    // Mouse routing and the part list.

    /** Decides which menu a press opens. The editor hears a press on its own background twice (as
        itself and as its own nested listener); the second hearing of one press opens nothing. */
    MouseRoute routeMouseDown (const juce::MouseEvent& e);
    /** Where the editor and its panels ask and tell the user things. */
    EditorPrompts& getPrompts() const noexcept { return prompts; }
    /** One item per part, ID 100 + its index, the selected part ticked, then the part actions. */
    juce::PopupMenu buildPartListMenu() const;
    /** Opens the part list at the part readout; nothing without parts. */
    void showPartListMenu();
    /** Offers another file for the selected MIDI part at the MIDI file label. */
    void showReplaceMidiFileMenu();
    /** Selects the part of a chosen part list item, or carries out a chosen part action; a
        dismissed menu, the selected part or a part that is gone change nothing. */
    void partListItemChosen (int itemId);
    /** Asks for the selected part's name; a name that changes becomes the undo step "Part Name". */
    void renameSelectedPart();
    /** Appends the part actions for the selected part: duplicate, the four moves (those that
        would change nothing disabled), naming, and for a MIDI part the file replacement. */
    void addPartActionItems (juce::PopupMenu& menu) const;
    /** The part actions alone, at the mouse; nothing without parts. */
    void showPartActionsMenu();
    /** Carries out part action 1..7 on the selected part (duplicate, move up, down, to top, to
        bottom, name, replace the MIDI file); other IDs do nothing. Duplicating and moving clear
        the undo history; a full template says so instead of duplicating. */
    void doPartAction (int actionId);
    //==============================================================================
    // Copying a tab's settings or one control's value onto another part, and the tool windows.

    /** The control and tab menus with their clipboards. */
    ControlMenus& controlMenus() noexcept { return controlAndTabMenus; }
    /** The open tool windows and the lane editor's call-out, one at most of each kind. */
    ToolWindowTracker& toolWindows() noexcept { return toolWindowTracker; }

    //==============================================================================
    /** How long a knob keeps showing its ring's chance after the ring's drag ended. */
    static constexpr juce::uint32 ringTextRestoreDelayMs = AutomatableKnob::textRestoreDelayMs;
    /** Gives every knob whose ring drag ended at least ringTextRestoreDelayMs before nowMillis its
        own text back, unless its ring has been dragged again since. */
    void restoreRingTextsDue (juce::uint32 nowMillis);

    /** True when the library folder is set up; otherwise asks the user once for a location (no
        second prompt while one is open) and returns false. */
    bool requireOrvoLibrary() override;
    /** Asks for a folder and sets the library up there. */
    void chooseOrvoLibraryLocation();
    void libraryPromptClosed (bool chooseLocation);

    //==============================================================================
    // Templates: the menu, loading, saving and their questions.

    TemplatesController& templates() noexcept { return templatesController; }

    //=======================================================================
    // Skins.

    /** Choosing a skin and exporting the skin template. */
    SkinsController& skins() noexcept { return skinsController; }
    /** The skin in use, shared with the look and feel. */
    const SkinManager& getSkinManager() const noexcept { return skinManager; }


    /** Recording the output from the record button. */
    RecordingController& recording() noexcept { return recordingController; }

    /** Gives the controls their help texts, leaving any tooltip a control already has (the
        bare names of the play/stop, metronome and record buttons excepted). */
    void applyControlHelp();
    /** Creates the tooltip window while this window is shown and drops it while it is minimised
        or hidden; its delay follows the "Show Control Help" setting. */
    void followWindowForTooltips();

    /** The parameter each bound control edits, for help texts, MIDI learn and the control menus. */
    const std::map<juce::Component*, juce::String>& getControlParameterIds() const noexcept { return controlRegistry.entries(); }
    /** The modulation, delay or reverb block of the effects section. */
    EffectBlock& effectBlock (EffectBlock::Kind kind) noexcept;

    /** The master gain knob, its step buttons and the envelope arcs around it. */
    MasterDial& masterDial() noexcept { return centreDial; }

    TopLevelTab getCurrentTopLevelTab() const noexcept { return pages.currentTab(); }
    bool isArrangeViewShown() const noexcept { return pages.isArrangeShown(); }
    /** The tabs, sections and controls of the part pages. */
    PartPages& partPages() noexcept { return pages; }

    //==============================================================================
    // The header and the pages.

    /** Shows the chosen section of the shown page (the pages' own update). */
    void updateGenerativePanel() override;
    /** Shows the live template's name in the header. */
    void updateGenerativeTemplateLabel();
    /** Shows which part is selected in the part readout. */
    void updateGenerativePartLabel();
    /** Shows what the selected part plays under the part readout. */
    void updateInstrumentLabel();
    /** Gives the controls that edit the selected part its colour (the effects their block's colour
        while they edit the master effects). */
    void updateGenerativePartColours();
    /** Shows the round "i" button just right of the instrument name while the selected part's
        channel has an instrument, and hides it otherwise. */
    void layoutInstrumentInfoButton();
    /** Follows a change of the parts made outside the editor (an undo or redo, a reorder): the
        page of the selected part's kind, its labels and the Master FX switch. The Arrange view
        stays as it was. */
    void refreshStructure();
    /** Sets the metronome button's flash from the metronome's count: brightest on each beat,
        white on the first beat of the bar, dark while the tempo blink is off, while the transport
        stands and before an audio block has counted a beat. */
    void updateMetronomeBlink();

    //==============================================================================
    // The product and settings menus and the windows they open.

    /** The mark button's menu; its one item shows the About box. */
    void showOrvoMenu();
    /** The About box; its "Credits" button opens the instrument credits window. */
    void showAboutDialog();
    /** The settings button's menu, built from the current state at every click. */
    void showSettingsMenu();
    /** The audio device, MIDI input and metronome volume window. Only the application's own
        window has a device setup to show: inside a host this does nothing. */
    void showAudioMidiSettingsDialog();
    /** Lists the MIDI CC mappings, each with a "Clear" button; brings the list forward instead
        when it is open already. */
    void showCcMappingsDialog();
    /** The OSC switch and port, the listener's status and the address reference, in a window of
        its own; brings that window forward instead when it is open already. */
    void showOscMappingDialog();
    /** Asks, then replaces every MIDI CC mapping by the built-in defaults. */
    void resetCcMappingsWithConfirmation();
    /** Writes the MIDI CC mappings to the external-control settings file; a failure is said in an
        alert, since the mappings in memory no longer match what the next start would read. */
    void saveCcMappings();

    //==============================================================================
    // The template tool windows and the export for the companion player.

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
        modal progress window; the result is said in an alert. */
    void exportTargetChosen (const juce::File& chosen);

    //==============================================================================
    // The effects section.

    /** Colours the effect controls by block while they edit the master effects, otherwise in the
        selected part's colour. */
    void updateEffectColours();

    //==============================================================================
    // Adding, removing and importing parts.

    using PartDialog = ::PartDialog;

    /** The "+ Part" menu: a generative part, a MIDI part from a file or a drum part. */
    void showAddPartMenu();
    /** Adds the kind of part chosen in the add menu (1 generative, 2 MIDI from a file, 3 drum). */
    void addPartChosen (int itemId);
    /** "- Part": asks which part of the current tab's kind to remove, and removes it. */
    void chooseRemoveGenerativePart();
    /** The number typed into the remove dialog: leading blanks, a sign and the digits up to the
        first other character; 0 without digits. */
    static int parsePartNumber (const juce::String& text);
    /** Chooses a MIDI file with the quantise grid beside the file list and makes a new MIDI part
        of it; melodyOnly is the "Melody Only" switch as it stood when the add menu was used. */
    void chooseImportedMidiFile (bool melodyOnly);
    /** Chooses another file for the selected MIDI part. */
    void replaceSelectedPartMidiFile();

    //==============================================================================
    // The control kit: style the box, add it, bind it to its parameter and record the binding.
    void addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items);
    /** Opens the editor of the selected part's lane for a target in a call-out that points at the
        anchor (the knob, or the ring around it); nothing while the template has no parts. */
    void showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor) override;

    //==============================================================================
    /** The instrument workflow: the instrument menu, the about window, auto-mapping a sample
        folder, its review and saving the mapped instrument into the library. */
    InstrumentsController& instruments() noexcept { return instrumentsController; }

    /** The keyboard, the part range strip and the knobs at either end of the bottom band. */
    KeyboardBand& keyboardBand() noexcept { return keyBand; }

private:
    // What the instrument workflow needs of the window.
    juce::Component& instrumentMenuAnchor() override { return instrumentButton; }
    juce::Component& windowComponent() override { return *this; }
    void showInstrumentActivity (const juce::String& text) override
    {
        instrumentLabel.setColour (juce::Label::textColourId, juce::Colours::red);
        instrumentLabel.setText (text, juce::dontSendNotification);
    }
    void instrumentChanged() override { updateInstrumentLabel(); }
    OrvoKeyboardComponent& onScreenKeyboard() override { return keyBand.keyboard(); }
    ImportConfirmationBanner& autoMapBanner() override { return importBanner; }
    bool libraryReady() override { return requireOrvoLibrary(); }
    void reportSkippedSamples (const juce::StringArray& files) override { templatesController.reportUnmatchedFiles (files); }


private:
    friend struct EditorAccess; // the window tests reach the controls through it
    friend struct HeaderAccess;
    friend struct PartSettingsAccess;
    friend struct EffectsAccess;
    friend struct LayoutAccess;
    friend struct KeyRoutingAccess;

    // What the template workflow needs of the window.
    juce::Component& promptOwner() override { return *this; }
    juce::Component& templateMenuAnchor() override { return templateButton; }
    void showTemplateName() override { updateGenerativeTemplateLabel(); }
    void templateSwitchEnded() override;
    void templateReplaced() override { midiFileImported = false; }
    void showLoadedTemplate() override;
    void showNewTemplate() override;
    void openTemplateTool (Tool tool) override;

    void buildHeaderControls();
    void buildPartStrip();
    void playStopClicked();
    /** The selected part's mute and solo switches: a part is never both muted and soloed. */
    void soloClicked();
    void muteClicked();
    /** Switches the mutes, or the solos, of every part off. */
    void clearPartSwitches (bool mutes);
    /** The right-click menu of Solo or Mute with its one "Clear All" item. */
    void showClearSwitchesMenu (bool mutes);
    /** Shows the switches of the selected part on the Solo and Mute buttons. */
    void updateSoloMuteButtons();
    void addPartClicked();
    /** Selects a part from the part strip and shows the page of its kind. */
    void selectPartAndShowIt (int index);
    /** The remove dialog's answer: positions are the parts of the dialog's kind when it opened,
        generation the part list's number then. */
    void removeDialogAnswered (int result, const juce::String& typed, const std::vector<int>& positions,
                               const juce::String& noun, uint64_t generation);
    void openPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer);
    /** A new MIDI part of the chosen file (nothing for a file that does not exist). */
    void newMidiPartFileChosen (const juce::File& file, int grid, bool melodyOnly);
    /** The import of a new MIDI part ended; partIndex and generation are those of the new part. */
    void newMidiPartImported (int partIndex, uint64_t generation, bool ok, const juce::String& error,
                              const juce::String& notes, int fileKey, bool fileMinor);
    /** Switches "Snap To Scale" on for a part the import made, if the parts have not moved since. */
    void snapImportedPartToScale (int partIndex, uint64_t generation);
    void replacementMidiFileChosen (const juce::File& file, int selectedAtOpen);
    void midiFileReplaced (bool ok, const juce::String& error, const juce::String& notes, int fileKey, bool fileMinor);
    void setKeyFromMidiFile (int fileKey, bool fileMinor);
    void showMidiFileNotes (const juce::String& notes);
    /** Gives the keyboard focus back to the editor of the application's window while no other
        component holds it, so that its shortcuts keep working. */
    void reclaimKeyboardFocus();
    void fadeSoundingKeys();
    void showTempoBlinkMenu();
    void midiLearnClicked();
    void scaleChosen();
    void meterChosen();
    void masterFxClicked();
    void selectNeighbourPart (int step);
    void layoutHeaderRow (juce::Rectangle<int> header);
    void warn (const juce::String& title, const juce::String& message);

    // What the keyboard band needs of the window.
    void stripSelectedPart() override;
    void stripRequestedPartActions() override { showPartActionsMenu(); }
    void stripChangedSelectedPart() override { updateInstrumentLabel(); }

    // What the part pages need of the window.
    void pageShown() override { updateGenerativePartLabel(); }
    void midiImportOptionsChanged() override { reimportSelectedMidiFile(); }
    void stopPlayback() override { playStopButton.triggerClick(); }
    void showPlaying() override { playStopButton.setToggleState (true, juce::dontSendNotification); }

    void pickForMidiLearn (const juce::String& parameterId);
    /** Gives every ring and the control menu of every automatable knob the lane editor, and the
        volume and pan rings a clear that asks where the knob should stay first. */
    void installAutomationRingCommands();
    void updateAutomationRingStates();
    void buildControls();
    /** Imports the selected MIDI part's file again, a moment later, with the options now set. */
    void reimportSelectedMidiFile();
    void reimportSelectedMidiFileNow();
    const GenerativeTemplate& partList() const override;
    juce::Component& asComponent() noexcept override { return *this; }
    /** The selected part's index in the part list, clamped to it; -1 while there are no parts. */
    int selectedPartIndex() const;
    // The 250 ms refresh and the 33 ms animation, step by step.
    void refresh();
    void followSelectedPartKind (int selected);
    void refreshPartStructure (int selected);
    void followHostTempoAndMeter();
    void followEngineKey();
    void refreshStatusLines();
    void animate();
    void pulseTemplateLabelWhileLoading();
    void showAutomationOnKnobs();
    void updateMeasureCounter();
    void storeLibraryPromptedFlag();
    void inform (const juce::String& title, const juce::String& message);
    /** Shows a menu through the prompts, at target unless options places it elsewhere. */
    void showMenuAtComponent (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen,
                              std::optional<juce::PopupMenu::Options> options = std::nullopt);
    /** Says how an export ended: the package ready, or why there is none. */
    void exportFinished (bool succeeded, const juce::String& error, const juce::File& target);

    // The menus as built for one click, and what their items do.
    juce::PopupMenu buildOrvoMenu();
    void orvoMenuChosen (int itemId);
    /** The settings menu; skinNames receives the skin items' folder names, in item order. */
    juce::PopupMenu buildSettingsMenu (juce::StringArray& skinNames);
    /** Carries out a settings menu item; skin items are resolved against the names listed when
        the menu was built, never against a new scan. */
    void settingsMenuChosen (int itemId, const juce::StringArray& skinNames);
    void showCreditsWindow();
    /** Shows the folder in the file manager, through revealFolder when it is set. */
    void showFolder (const juce::File& folder);

    //==============================================================================
    // The tooltip window.
    /** Exists only while the window is shown: its timer and mouse polls would otherwise keep a
        minimised window awake. */
    std::optional<juce::TooltipWindow> tooltipWindow;

    // Listeners and their state.
    // The last press on the editor's own background, to hear it once.
    juce::Time lastOwnPressTime;
    int lastOwnPressSource = -1;

    // Bindings and the library prompt.
    // The parameter of each bound control; the controls enter and leave it themselves.
    ControlRegistry controlRegistry;
    bool libraryPromptOpen = false;

    // Tool windows and the lane editor's call-out: tracked, never owned.
    ToolWindowTracker toolWindowTracker;

    OrvoSamplerAudioProcessor& audioProcessor;
    // The prompts: those given, or the editor's own real windows.
    std::unique_ptr<EditorPrompts> ownPrompts;
    EditorPrompts& prompts;
    // The control and tab menus; before the controls, whose presses it hears.
    ControlMenus controlAndTabMenus { audioProcessor.parameters, audioProcessor.parameterMirror, audioProcessor.generativeEngine,
                                      audioProcessor.liveTemplate, audioProcessor.undoHistory, controlRegistry, prompts, *this };
    TemplatesController templatesController { { audioProcessor.liveTemplate, audioProcessor.templatePreload, audioProcessor.output,
                                                 audioProcessor.transport, audioProcessor.parameterMirror, audioProcessor.undoHistory,
                                                 audioProcessor.namedStates },
                                               prompts, *this };
    InstrumentsController instrumentsController { audioProcessor.liveTemplate, audioProcessor.samplerEngine, audioProcessor.librarySave,
                                                  audioProcessor.output, prompts, *this };
    RingMenuPrompts ringMenus { prompts };

    //==============================================================================
    // Header: menus, transport, metronome, measure and MIDI learn.
    juce::ImageButton productButton;
    CaptionIconButton templateButton { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x92\xbe")) };
    CaptionIconButton instrumentButton { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8")) };
    CaptionIconButton settingsButton { juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\x99\xef\xb8\x8f")) };
    WordmarkImageButton playStopButton { "Generative Engine" };
    ParameterToggle<MetronomeIconButton> metronomeButton;
    MeasureCounterDisplay measureCounter;
    juce::TextButton midiLearnButton { "CC" };
    juce::Label midiLearnStatusLabel;

    // Recording.
    juce::ComboBox recordFormatBox;
    juce::Label preFxCaption { {}, "Pre FX" };
    SquareCheckboxButton preFxBox { "Pre FX" };
    RecordIconButton recordButton;
    RecordingController recordingController { audioProcessor, prompts, { recordButton, recordFormatBox, preFxBox }, *this };
    AutomationRecordButton automationRecordButton;

    // Template name, Master FX, key, scale and meter.
    juce::Label templateNameLabel;
    juce::TextButton masterFxButton { "Master FX" };
    ParameterComboBox keyRootBox;
    juce::ComboBox keyModeBox;
    ParameterComboBox meterBox;

    // The selected part's strip.
    juce::TextButton previousPartButton { "<" }, nextPartButton { ">" };
    PartReadoutLabel partReadout;
    juce::Label instrumentLabel, midiFileLabel;
    InfoIconButton instrumentInfoButton { "Instrument Info" };
    juce::String lastMidiReplaceFolder;
    RightClickTextButton soloButton { "Solo" }, muteButton { "Mute" };
    juce::TextButton addPartButton { "+ Part" }, removePartButton { "- Part" };
    ParameterComboBox clockDivBox;

    //==============================================================================
    // Envelope, filter, master and tempo knobs around the master gain knob.
    MasterDial centreDial { audioProcessor.parameters, controlRegistry };

    // The part pages: tabs, sections, the part setting controls and the two panels.
    PartPages pages { { audioProcessor.parameters, audioProcessor.parameterMirror, audioProcessor.liveTemplate, audioProcessor.undoHistory,
                        audioProcessor.generativeEngine, audioProcessor.transport, audioProcessor.automation, audioProcessor.namedStates,
                        audioProcessor.partListEdits, audioProcessor.samplerEngine, audioProcessor.keyboardState,
                        audioProcessor.getLifetimeToken() },
                      controlRegistry, prompts, toolWindowTracker, *this, *this };
    // The effects section.
    EffectBlock modulationBlock { EffectBlock::Kind::modulation, audioProcessor.parameters, controlRegistry },
                delayBlock { EffectBlock::Kind::delay, audioProcessor.parameters, controlRegistry },
                reverbBlock { EffectBlock::Kind::reverb, audioProcessor.parameters, controlRegistry };

    KeyboardBand keyBand { { audioProcessor.parameters, audioProcessor.keyboardState, audioProcessor.liveTemplate, audioProcessor.parameterMirror,
                             audioProcessor.undoHistory, audioProcessor.generativeEngine, audioProcessor.samplerEngine,
                             audioProcessor.transport, audioProcessor.automation },
                           controlRegistry, *this };

    // The options panels beside the file lists and the state of the MIDI file import.
    std::unique_ptr<MidiImportOptionsComponent> midiImportOptions;
    juce::File lastMidiReplacementFile;
    bool midiFileImported = false;
    ImportConfirmationBanner importBanner;

    /** What the 250 ms refresh showed last; the starting values make its first tick update
        everything. */
    struct RefreshCache
    {
        int selectedPart = -1;
        int partCount = -1;
        juce::uint64 partNameHash = 0;
        juce::uint64 partKinds = 0;
        juce::uint64 muteSoloBits = 0;
        int keyScaleChangeCount = -1;
        int keyScaleEnd = -1;
        bool keyScaleOn = false;
        bool keyScaleInnerLoopOn = false;
        int playState = -1;
        bool followingHostTempo = false;
        bool followingHostMeter = false;
        // The tooltips to give back when following the host ends.
        juce::String tempoOwnTooltip, meterOwnTooltip;
    };
    RefreshCache refreshCache;

    // The refresh's diagnostics.
    juce::Label nonFiniteLabel, preloadDiagnosticLabel;

    // Timers, then the look: after every control.
    NonFiniteDiagnosticTimer refreshTimer { *this };
    AutomationKnobAnimationTimer animationTimer { *this };
    LibraryPromptTimer libraryPromptTimer { *this };
    MidiReimportTimer midiReimportTimer { *this };
    OrvoLookAndFeel lookAndFeel;
    // Built after the look and feel, it seeds the starter skins and selects the saved skin; it
    // goes first, so its watch stops before anything it calls back into.
    SkinManager skinManager;
    SkinsController skinsController { skinManager, lookAndFeel, prompts, *this, *this };

    // What resized() leaves for paint(): the header and body bands and the header's five
    // dividers (none drawn at 0 or less).
    juce::Rectangle<int> headerBounds, bodyBounds;
    std::array<float, 5> headerDividerX {};
    /** The background that paint() copies: the skin's picture or the painted gradients, the
        raised body and the header's dividers; with the skin's pictures it was drawn from, held so
        that they stay the same images while it is kept. */
    CachedPicture background;
    Skin::Art backgroundArt;
    void paintBackground (juce::Graphics& g);

    /** The animation ticks with the window's frames; last, so that none comes once the editor
        begins to go. */
    FramePacedTimer animationPacing { *this, animationTimer, AutomationKnobAnimationTimer::intervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoSamplerAudioProcessorEditor)
};
