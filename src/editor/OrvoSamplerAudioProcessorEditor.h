#pragma once

#include "editor/ControlMenus.h"
#include "editor/EditorPrompts.h"
#include "editor/MidiImportOptionsComponent.h"
#include "editor/SaveOptionsDialog.h"
#include "editor/ToolWindowTracker.h"
#include "editor/ValueTextFormats.h"
#include "editor/effects/EffectBlock.h"
#include "editor/header/HeaderBar.h"
#include "editor/instruments/InstrumentsController.h"
#include "editor/library/LibrarySetup.h"
#include "editor/menus/HeaderMenus.h"
#include "editor/master/MasterDial.h"
#include "editor/pages/PartPages.h"
#include "editor/keyboard/KeyboardBand.h"
#include "editor/recording/RecordingController.h"
#include "editor/skins/SkinsController.h"
#include "sampler/InstrumentContainer.h"
#include "editor/structure/RingMenuPrompts.h"
#include "editor/parts/PartRangeStrip.h"
#include "editor/parts/PartStrip.h"
#include "editor/parts/PartsController.h"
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
                                         private LibrarySetup::Window,
                                         private HeaderMenus::Window,
                                         private InstrumentsController::Window,
                                         private KeyboardBand::Window,
                                         private HeaderBar::Window,
                                         private PartStrip::Host,
                                         private PartsController::Host,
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

    /** The library guard, its first-show question and the set-up of a library folder. */
    LibrarySetup& librarySetup() noexcept { return library; }
    /** The product and settings menus, the windows they open and the template tool windows. */
    HeaderMenus& headerMenus() noexcept { return globalMenus; }
    /** The parameter each bound control edits; the controls enter and leave it themselves. */
    ControlRegistry& getControlRegistry() noexcept { return controlRegistry; }
    /** Runs the 250 ms refresh, or the 33 ms animation, now. */
    void refreshNow() { refresh(); }
    void animateNow() { animate(); }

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
    /** Follows the selected part: the colours of its controls, the keyboard's channel, the
        part-link choices and the part strip's readout. */
    void updateGenerativePartLabel();
    /** Gives the controls that edit the selected part its colour (the effects their block's colour
        while they edit the master effects). */
    void updateGenerativePartColours();
    /** Follows a change of the parts made outside the editor (an undo or redo, a reorder): the
        page of the selected part's kind, its labels and the Master FX switch. The Arrange view
        stays as it was. */
    void refreshStructure();

    //==============================================================================

    //==============================================================================
    // The effects section.

    /** Colours the effect controls by block while they edit the master effects, otherwise in the
        selected part's colour. */
    void updateEffectColours();

    //==============================================================================
    /** The selected part's strip under the master dial. */
    PartStrip& partStrip() noexcept { return strip; }
    /** The part list, the part actions, adding and removing parts and the MIDI imports. */
    PartsController& parts() noexcept { return partsController; }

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

    /** The header row, the MIDI learn status line, play/stop, the template name and Master FX. */
    HeaderBar& headerBar() noexcept { return header; }

private:
    // What the instrument workflow needs of the window.
    juce::Component& instrumentMenuAnchor() override { return header.instrumentButton(); }
    void showInstrumentActivity (const juce::String& text) override { strip.showInstrumentActivity (text); }
    void instrumentChanged() override { strip.updateInstrumentLabel(); }
    OrvoKeyboardComponent& onScreenKeyboard() override { return keyBand.keyboard(); }
    ImportConfirmationBanner& autoMapBanner() override { return importBanner; }
    void reportSkippedSamples (const juce::StringArray& files) override { templatesController.reportUnmatchedFiles (files); }


private:
    friend struct EditorAccess; // the window tests reach the controls through it
    friend struct HeaderAccess;
    friend struct PartSettingsAccess;
    friend struct EffectsAccess;
    friend struct LayoutAccess;
    friend struct KeyRoutingAccess;

    // What the template workflow needs of the window.
    juce::Component& templateMenuAnchor() override { return header.templateButton(); }
    void showTemplateName() override { header.updateGenerativeTemplateLabel(); }
    void templateSwitchEnded() override;
    void templateReplaced() override { partsController.templateReplaced(); }
    void showLoadedTemplate() override;
    void showNewTemplate() override;
    void openTemplateTool (Tool tool) override { globalMenus.openTemplateTool (tool); }
    // What the library set-up and the header menus tell the window.
    void libraryMoved() override;
    void controlHelpSwitched (bool shown) override;

    /** Selects a part from the part strip and shows the page of its kind. */
    void selectPartAndShowIt (int index) override;
    // What the part strip and the parts workflow need of the window.
    GenerativePart::PartKind shownPartKind() const override;
    void showAddedPart (GenerativePart::PartKind kind) override;
    void showChangedParts() override;
    void showSelectedPart() override { updateGenerativePartLabel(); }
    /** Gives the keyboard focus back to the editor of the application's window while no other
        component holds it, so that its shortcuts keep working. */
    void reclaimKeyboardFocus();
    void warn (const juce::String& title, const juce::String& message);

    // What the keyboard band needs of the window.
    void stripSelectedPart() override;
    void stripRequestedPartActions() override { partsController.showPartActionsMenu(); }
    void stripChangedSelectedPart() override { strip.updateInstrumentLabel(); }

    // What the header bar needs of the window.
    juce::String loadingTemplateName() override { return templatesController.loadingTemplateName(); }
    void masterFxSwitched() override { updateEffectColours(); }
    void fadeKeyCutByStop (int note, int part, double fadeMs) override { keyBand.keyboard().addFadingNote (note, part, fadeMs); }

    // What the part pages need of the window.
    void pageShown() override { updateGenerativePartLabel(); }
    void midiImportOptionsChanged() override { reimportSelectedMidiFile(); }
    void stopPlayback() override { header.playStopButton().triggerClick(); }
    void showPlaying() override { header.playStopButton().setToggleState (true, juce::dontSendNotification); }

    void pickForMidiLearn (const juce::String& parameterId);
    /** Gives every ring and the control menu of every automatable knob the lane editor, and the
        volume and pan rings a clear that asks where the knob should stay first. */
    void installAutomationRingCommands();
    void updateAutomationRingStates();
    void buildControls();
    /** Imports the selected MIDI part's file again, a moment later, with the options now set. */
    void reimportSelectedMidiFile() { partsController.reimportSelectedMidiFile(); }
    const GenerativeTemplate& partList() const override;
    /** The selected part's index in the part list, clamped to it; -1 while there are no parts. */
    int selectedPartIndex() const;
    // The 250 ms refresh and the 33 ms animation, step by step.
    void refresh();
    void followSelectedPartKind (int selected);
    void refreshPartStructure (int selected);
    void followHostTempoAndMeter();
    void refreshStatusLines();
    void animate();
    void showAutomationOnKnobs();
    /** Shows a menu through the prompts, at target unless options places it elsewhere. */
    void showMenuAtComponent (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> chosen,
                              std::optional<juce::PopupMenu::Options> options = std::nullopt);

    //==============================================================================
    // The tooltip window.
    /** Exists only while the window is shown: its timer and mouse polls would otherwise keep a
        minimised window awake. */
    std::optional<juce::TooltipWindow> tooltipWindow;

    // Listeners and their state.
    // The last press on the editor's own background, to hear it once.
    juce::Time lastOwnPressTime;
    int lastOwnPressSource = -1;

    // Bindings.
    // The parameter of each bound control; the controls enter and leave it themselves.
    ControlRegistry controlRegistry;

    // Tool windows and the lane editor's call-out: tracked, never owned.
    ToolWindowTracker toolWindowTracker;

    OrvoSamplerAudioProcessor& audioProcessor;
    // The prompts: those given, or the editor's own real windows.
    std::unique_ptr<EditorPrompts> ownPrompts;
    EditorPrompts& prompts;
    // The library guard, before every controller that asks it.
    LibrarySetup library { prompts, *this, *this };
    // The control and tab menus; before the controls, whose presses it hears.
    ControlMenus controlAndTabMenus { audioProcessor.parameters, audioProcessor.parameterMirror, audioProcessor.generativeEngine,
                                      audioProcessor.liveTemplate, audioProcessor.undoHistory, controlRegistry, prompts, *this, *this };
    TemplatesController templatesController { { audioProcessor.liveTemplate, audioProcessor.templatePreload, audioProcessor.output,
                                                 audioProcessor.transport, audioProcessor.parameterMirror, audioProcessor.undoHistory,
                                                 audioProcessor.namedStates },
                                               prompts, *this, library, *this };
    InstrumentsController instrumentsController { audioProcessor.liveTemplate, audioProcessor.samplerEngine, audioProcessor.librarySave,
                                                  audioProcessor.output, prompts, *this, library, *this };
    RingMenuPrompts ringMenus { prompts };

    //==============================================================================
    // The header bar, then the recording that drives its record controls.
    HeaderBar header { { audioProcessor.parameters, audioProcessor.transport, audioProcessor.parameterMirror, audioProcessor.liveTemplate,
                         audioProcessor.namedStates, audioProcessor.undoHistory, audioProcessor.generativeEngine, audioProcessor.output,
                         audioProcessor.externalControlMap, audioProcessor.automation, audioProcessor.keyboardState },
                       controlRegistry, prompts, *this, *this };
    RecordingController recordingController { audioProcessor, prompts, { header.recordButton(), header.recordFormatBox(), header.preFxBox() }, *this };

    // The selected part's strip and the parts workflow.
    PartStrip strip { { audioProcessor.parameters, audioProcessor.liveTemplate, audioProcessor.parameterMirror, audioProcessor.generativeEngine,
                        audioProcessor.samplerEngine },
                      controlRegistry, *this };
    PartsController partsController { { audioProcessor.liveTemplate, audioProcessor.partListEdits, audioProcessor.generativeEngine,
                                        audioProcessor.parameterMirror, audioProcessor.undoHistory },
                                      strip, prompts, *this, *this };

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
        bool followingHostTempo = false;
        // The tooltip to give back when following the host ends.
        juce::String tempoOwnTooltip;
    };
    RefreshCache refreshCache;

    // The refresh's diagnostics.
    juce::Label nonFiniteLabel, preloadDiagnosticLabel;

    // Timers, then the look: after every control.
    NonFiniteDiagnosticTimer refreshTimer { *this };
    AutomationKnobAnimationTimer animationTimer { *this };
    OrvoLookAndFeel lookAndFeel;
    // Built after the look and feel, it seeds the starter skins and selects the saved skin; it
    // goes first, so its watch stops before anything it calls back into.
    SkinManager skinManager;
    SkinsController skinsController { skinManager, lookAndFeel, prompts, *this, library };
    HeaderMenus globalMenus { { audioProcessor.parameters, audioProcessor.undoHistory, audioProcessor.transport, audioProcessor.output,
                                audioProcessor.externalControlMap, audioProcessor.generativeEngine, audioProcessor.liveTemplate,
                                audioProcessor.namedStates, audioProcessor },
                              prompts, *this, toolWindowTracker, skinsController, library, *this };

    // What resized() leaves for paint(): the header and body bands.
    juce::Rectangle<int> headerBounds, bodyBounds;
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
