#pragma once

#include "editor/ControlMenus.h"
#include "editor/EditorPrompts.h"
#include "editor/ToolWindowTracker.h"
#include "editor/effects/EffectBlock.h"
#include "editor/header/HeaderBar.h"
#include "editor/instruments/InstrumentsController.h"
#include "editor/keyboard/KeyboardBand.h"
#include "editor/library/LibrarySetup.h"
#include "editor/master/MasterDial.h"
#include "editor/menus/HeaderMenus.h"
#include "editor/pages/PartPages.h"
#include "editor/parts/PartStrip.h"
#include "editor/parts/PartsController.h"
#include "editor/recording/RecordingController.h"
#include "editor/skins/SkinsController.h"
#include "editor/structure/AutomationKnobs.h"
#include "editor/templates/TemplatesController.h"
#include "ui/CachedPicture.h"
#include "ui/ControlRegistry.h"
#include "ui/FramePacedTimer.h"
#include "ui/ImportConfirmationBanner.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/SkinManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <optional>

class OrvoSamplerAudioProcessor;

/**
    The application's one window content: a fixed 1240 x 1000 page of bands, each a component it
    owns (the header bar, the effect blocks, the master dial with the part strip below it, the part
    pages and the keyboard band), and the controllers of the workflows behind them.

    The window lays the bands out, paints the background behind them, routes the keys and the
    right-clicks, and runs the two timers that keep everything in step with the processor (a 250 ms
    refresh and a 33 ms animation, which call each component's own). What a component or controller
    needs of the window it asks through its own small interface, which one object, Links, implements
    for all of them. Tool windows own themselves; the window tracks them and deletes those still
    open when it goes, as their contents hold references into the processor and the window. The
    look and feel and the skin manager come after every control and go first.

    Message thread only.
*/
class OrvoSamplerAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    /** A window that shows its prompts in the real windows. */
    explicit OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor);
    /** A window that shows every prompt through prompts, which must outlive it. */
    OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor, EditorPrompts& prompts);
    ~OrvoSamplerAudioProcessorEditor() override;

    /** Makes the processor's createEditor return this window. */
    static void installAsEditorOf (OrvoSamplerAudioProcessor& processor);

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

    /** The part page shown; the Arrange view is a separate switch. */
    using TopLevelTab = PartPages::Tab;
    // The knob kinds of the window, each owning its parameter link.
    using KnobControl = RotaryKnob;
    using TickKnobControl = TickKnob;

    /** Which menu a press opens, with what that menu needs to know. */
    struct MouseRoute
    {
        enum class Menu { none, tabSettings, controlValues, replaceMidiFile, partList };
        Menu menu = Menu::none;
        juce::String tabId, title;                        // tabSettings
        juce::Component* control = nullptr;               // controlValues
        std::optional<AutomationTarget> automationTarget; // controlValues of a knob an automation lane drives
    };
    /** Decides which menu a press opens. The window hears a press on its own background twice (as
        itself and as its own nested listener); the second hearing of one press opens nothing. */
    MouseRoute routeMouseDown (const juce::MouseEvent& e);

    //==============================================================================
    // The components.
    HeaderBar& headerBar() noexcept { return header; }
    PartStrip& partStrip() noexcept { return strip; }
    PartPages& partPages() noexcept { return pages; }
    MasterDial& masterDial() noexcept { return centreDial; }
    KeyboardBand& keyboardBand() noexcept { return keyBand; }
    /** The modulation, delay or reverb block of the effects section. */
    EffectBlock& effectBlock (EffectBlock::Kind kind) noexcept;
    /** The knobs an automation lane drives, wherever they sit. */
    AutomationKnobs& automationKnobs() noexcept { return automatable; }
    /** The banner that asks to confirm an auto-mapped instrument. */
    ImportConfirmationBanner& confirmationBanner() noexcept { return importBanner; }
    /** The line naming a non-finite output and, hidden, the reverb readout for development. */
    juce::Label& nonFiniteWarning() noexcept { return nonFiniteLabel; }
    juce::Label& reverbReadout() noexcept { return preloadDiagnosticLabel; }

    // The workflows.
    TemplatesController& templates() noexcept { return templatesController; }
    InstrumentsController& instruments() noexcept { return instrumentsController; }
    PartsController& parts() noexcept { return partsController; }
    RecordingController& recording() noexcept { return recordingController; }
    SkinsController& skins() noexcept { return skinsController; }
    HeaderMenus& headerMenus() noexcept { return globalMenus; }
    LibrarySetup& librarySetup() noexcept { return library; }
    ControlMenus& controlMenus() noexcept { return controlAndTabMenus; }
    ToolWindowTracker& toolWindows() noexcept { return toolWindowTracker; }

    /** The parameter each bound control edits; the controls enter and leave it themselves. */
    ControlRegistry& getControlRegistry() noexcept { return controlRegistry; }
    const std::map<juce::Component*, juce::String>& getControlParameterIds() const noexcept { return controlRegistry.entries(); }
    /** The skin in use, shared with the look and feel. */
    const SkinManager& getSkinManager() const noexcept { return skinManager; }

    TopLevelTab getCurrentTopLevelTab() const noexcept { return pages.currentTab(); }
    bool isArrangeViewShown() const noexcept { return pages.isArrangeShown(); }

    /** Shows the chosen section of the shown page. */
    void updateGenerativePanel();
    /** Follows a change of the parts made outside the window (an undo or redo, a reorder): the
        page of the selected part's kind, its labels and the Master FX switch. The Arrange view
        stays as it was. */
    void refreshStructure();
    /** Gives the controls their help texts, leaving any tooltip a control already has (the bare
        names of the play/stop, metronome and record buttons excepted). */
    void applyControlHelp();
    /** Runs the 250 ms refresh, or the 33 ms animation, now. */
    void refreshNow() { refresh(); }
    void animateNow() { animate(); }

private:
    OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& processor, std::unique_ptr<EditorPrompts> own, EditorPrompts* given);

    /** A timer that runs one of the window's periodic steps. */
    struct StepTimer : juce::Timer
    {
        StepTimer (OrvoSamplerAudioProcessorEditor& e, void (OrvoSamplerAudioProcessorEditor::*s)()) : editor (e), step (s) {}
        void timerCallback() override { (editor.*step)(); }
        OrvoSamplerAudioProcessorEditor& editor;
        void (OrvoSamplerAudioProcessorEditor::*step)();
    };
    static constexpr int animationIntervalMs = 33;

    // The 250 ms refresh and the 33 ms animation, step by step (EditorRefresh.cpp).
    void refresh();
    void followSelectedPartKind (int selected);
    void refreshPartStructure (int selected);
    void refreshStatusLines();
    void animate();
    /** The tooltip window exists only while the window shows; its delay follows the help setting. */
    void followWindowForTooltips();
    /** Takes the keyboard focus back while no other component holds it, for the shortcuts. */
    void reclaimKeyboardFocus();

    /** The parts as the window shows them; read on the message thread, where parts are added,
        removed and reordered. */
    const GenerativeTemplate& partList() const;
    /** The selected part's index in the part list, clamped to it; -1 while there are no parts. */
    int selectedPartIndex() const;
    void pickForMidiLearn (const juce::String& parameterId);
    void paintBackground (juce::Graphics& g);

    // What the components and controllers ask of the window (EditorLinks.h); made first and
    // destroyed last, so every component may keep a reference to it.
    class Links;
    std::unique_ptr<Links> links;

    //==============================================================================
    // Only while the window shows: its timer and mouse polls would keep a minimised window awake.
    std::optional<juce::TooltipWindow> tooltipWindow;
    // The last press on the window's own background, to hear it once.
    juce::Time lastOwnPressTime;
    int lastOwnPressSource = -1;

    ControlRegistry controlRegistry;
    ToolWindowTracker toolWindowTracker;
    OrvoSamplerAudioProcessor& audioProcessor;
    std::unique_ptr<EditorPrompts> ownPrompts;
    EditorPrompts& prompts;

    // The controllers before the components whose presses and buttons they answer; the library
    // guard before every controller that asks it.
    LibrarySetup library;
    ControlMenus controlAndTabMenus;
    TemplatesController templatesController;
    InstrumentsController instrumentsController;

    // The components, in the order they stack; the recording drives the header's record controls,
    // the parts workflow opens its menus at the strip.
    HeaderBar header;
    RecordingController recordingController;
    PartStrip strip;
    PartsController partsController;
    MasterDial centreDial;
    PartPages pages;
    EffectBlock modulationBlock, delayBlock, reverbBlock;
    KeyboardBand keyBand;
    AutomationKnobs automatable;
    ImportConfirmationBanner importBanner;
    juce::Label nonFiniteLabel, preloadDiagnosticLabel;

    /** What the 250 ms refresh showed last; the starting values make its first tick update
        everything. */
    struct RefreshCache
    {
        int selectedPart = -1, partCount = -1;
        juce::uint64 partNameHash = 0, partKinds = 0, muteSoloBits = 0;
        int keyScaleChangeCount = -1, keyScaleEnd = -1;
        bool keyScaleOn = false, keyScaleInnerLoopOn = false;
    };
    RefreshCache refreshCache;

    // Timers, then the look: after every control.
    StepTimer refreshTimer { *this, &OrvoSamplerAudioProcessorEditor::refresh };
    StepTimer animationTimer { *this, &OrvoSamplerAudioProcessorEditor::animate };
    OrvoLookAndFeel lookAndFeel;
    // Built after the look and feel, it seeds the starter skins and selects the saved skin; it
    // goes first, so its watch stops before anything it calls back into.
    SkinManager skinManager;
    SkinsController skinsController;
    HeaderMenus globalMenus;

    // What resized() leaves for paint(): the header and body bands, and the background paint()
    // copies (the skin's picture or the painted gradients, the raised body and the header's
    // dividers) with the skin's pictures it was drawn from.
    juce::Rectangle<int> headerBounds, bodyBounds;
    CachedPicture background;
    Skin::Art backgroundArt;

    /** The animation ticks with the window's frames; last, so that none comes once the window
        begins to go. */
    FramePacedTimer animationPacing { *this, animationTimer, animationIntervalMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoSamplerAudioProcessorEditor)
};
