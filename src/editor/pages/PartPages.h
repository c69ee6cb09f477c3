#pragma once

#include "editor/ControlHelp.h"
#include "editor/EditorPrompts.h"
#include "editor/ToolWindowTracker.h"
#include "editor/parts/DrumPatternPanel.h"
#include "editor/parts/RuleTablePanel.h"
#include "model/AutomationLane.h"
#include "model/GenerativePart.h"
#include "ui/AutomatableKnob.h"
#include "ui/ControlRegistry.h"
#include "ui/FolderTabButton.h"
#include "ui/ParameterControls.h"
#include "ui/VelocityRangeKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AutomationRecording;
class GenerativeEngine;
class LiveTemplateEdits;
class PartColours;
class NamedStates;
class PartListEdits;
class PartParameterMirror;
class ProcessorTransport;
class SamplerEngine;
class UndoHistory;
struct GenerativeTemplate;

/**
    The part pages of the window's right column: the Generative, MIDI and Drums tabs with the
    Arrange view's tab, the section tabs of each page, every control of the selected part's
    settings, the notice a page without a part of its kind shows, and the rule table and the drum
    pattern panel as the Rules and Pattern sections. The Arrange view's buttons open the
    arrangement grid in a tool window and the key/scale plan's editor in a call-out.

    The pages own these controls, their layout (in window coordinates: the pages span the whole
    window and take no clicks of their own, so a press between their controls reaches what lies
    under it), their colours, the automation rings of the volume and pan knobs, and the page
    state: which page is shown, whether the Arrange view is, and the section chosen on each page.
    Every control is bound to the parameter that mirrors one setting of the selected part and
    enters the registry it is given, so help texts, MIDI learn and the control menus find it; no
    control here reads or writes a part itself. What the pages need of the rest of the window goes
    through Window.

    The controls are grouped by page family in plain structs the window's tests reach through the
    accessors; the Drum page's Mix section shows the Generative page's own mix knobs.

    Message thread only.
*/
class PartPages : public juce::Component
{
public:
    /** The part page shown; the Arrange view is a separate switch. */
    enum class Tab { Generative = 0, MIDI = 1, Drum = 2 };

    /** What the pages need back from the window. */
    struct Window
    {
        virtual ~Window() = default;
        /** The shown page or the selected part's label changed: the part strip follows. */
        virtual void pageShown() = 0;
        /** A MIDI import option changed: the selected MIDI part's file is to be read again. */
        virtual void midiImportOptionsChanged() = 0;
        /** The arrangement grid stops playback as the play/stop button would. */
        virtual void stopPlayback() = 0;
        /** The arrangement grid started playback from a measure. */
        virtual void showPlaying() = 0;
    };

    /** The processor topics the pages read and write; all must outlive them. */
    struct Topics
    {
        juce::AudioProcessorValueTreeState& parameters;
        PartParameterMirror& parameterMirror;
        LiveTemplateEdits& templateEdits;
        PartColours& partColours;
        UndoHistory& undoHistory;
        GenerativeEngine& engine;
        ProcessorTransport& transport;
        AutomationRecording& automation;
        NamedStates& namedStates;
        const PartListEdits& partListEdits;
        const SamplerEngine& sampler;
        juce::MidiKeyboardState& keyboardState;
        std::weak_ptr<bool> lifetimeToken;
    };

    /** The Generative page: its Performance, Runs, Chords and Look Ahead sections. */
    struct GenerativeControls
    {
        RotaryKnob restKnob, articulationKnob, microDelayKnob;
        AutomatableKnob volumeKnob, panKnob;
        VelocityRangeKnob velocityRangeKnob;
        RotaryKnob phraseLengthKnob, lengthRangeKnob, runChanceKnob, repeatGapKnob;
        CaptionedComboBox runNoteLengthBox;
        CaptionedToggle randomLengthToggle { "Random Length" };
        ParameterToggle<juce::TextButton> chordsToggle { "Chords: OFF" };
        CaptionedComboBox chordTypeBox, arpStyleBox, holdLengthBox, voicingBox;
        RotaryKnob arpChanceKnob;
        juce::Label watchPartCaption { {}, "Watch Part #" };
        ParameterComboBox watchPartBox;
        CaptionedComboBox lookAheadModeBox;
        ParameterToggle<juce::TextButton> lookAheadSyncToggle { "Sync: OFF" };
        CaptionedComboBox lookAheadMeasuresBox;
        RotaryKnob watchChanceKnob;
        CaptionedComboBox generativePauseBox;
    };

    /** The MIDI page: its Performance and Melody sections. */
    struct MidiControls
    {
        RotaryKnob midiPlayKnob;
        CaptionedComboBox midiSnapBox;
        CaptionedToggle midiTripletsToggle { "Triplets" };
        CaptionedToggle midiSnapToScaleToggle { "Snap To Scale" };
        CaptionedToggle midiMelodyOnlyToggle { "Melody Only" };
        AutomatableKnob midiVolumeKnob;
        VelocityRangeKnob midiVelocityRangeKnob;
        RotaryKnob midiMicroDelayKnob, midiArticulationKnob;
        AutomatableKnob midiPanKnob;
        CaptionedComboBox midiPauseBox;
    };

    /** The Arrange view: when the selected part plays, and the two arrangement editors. */
    struct ArrangeControls
    {
        RotaryKnob arrangeEnterKnob, playLengthKnob, restLengthKnob;
        juce::TextButton keyScaleArrangementButton { "Key/Scale Arrangement..." }, arrangementGridButton { "Arrangement Grid..." };
        juce::Label keyScaleSummaryLabel;
    };

    /** Builds, binds and styles the controls. Menus and call-outs go through prompts; the tool
        windows are tracked in tools; windowComponent is the window the call-outs and tool windows
        belong to. */
    PartPages (Topics topics, ControlRegistry& registry, EditorPrompts& prompts, ToolWindowTracker& tools,
               juce::Component& windowComponent, Window& window);

    /** Places the tabs, the sections and the page grid in the right column, whose left edge is x0
        and whose rows are measured up from frameBottom; the rule table reaches down to
        bodyBottom. */
    void layOut (int x0, int width, int frameBottom, int bodyBottom);

    //==============================================================================
    // The page state.

    Tab currentTab() const noexcept { return currentTopLevelTab; }
    bool isArrangeShown() const noexcept { return arrangeViewShown; }
    /** Chooses a part page and leaves the Arrange view; shows nothing until updateTopLevelTab. */
    void choosePage (Tab tab) noexcept { arrangeViewShown = false; currentTopLevelTab = tab; }
    /** Chooses the part page the Arrange view returns to, leaving the Arrange view as it is. */
    void followPage (Tab tab) noexcept { currentTopLevelTab = tab; }
    /** The first section of the Generative page, outside the Arrange view. */
    void chooseFirstPage() noexcept { generativeSubTab = 0; choosePage (Tab::Generative); }
    /** A page as its tab shows it, and the Arrange view. */
    void showPage (Tab tab);
    void showArrange();
    /** The chosen section of a page; a change shows once updateGenerativePanel runs. */
    int& section (Tab tab) noexcept;
    /** The page that shows parts of a kind. */
    static Tab tabOfPartKind (GenerativePart::PartKind kind) noexcept;
    /** The kind of part a page lists. */
    static GenerativePart::PartKind partKindOfTab (Tab tab) noexcept;

    /** Lights the top-level tab of the shown page and shows that page. */
    void updateTopLevelTab();
    /** Shows the section tabs of the shown page with the chosen one lit, and the controls of the
        chosen section; hides every other page's controls. Never changes a parameter. */
    void updateGenerativePanel();
    /** Gives the watch and pause boxes the parts' names, enabling the parts they may name. */
    void updatePartLinkChoices (int count, int selected);
    /** Gives the controls that edit the selected part its colour. */
    void showPartColour (juce::Colour colour);
    /** The tab settings menu of a section or page tab: its ID and title, or nothing for another
        component. */
    std::optional<std::pair<juce::String, juce::String>> tabSettingsOf (const juce::Component* pressed);
    /** Gives the controls without a parameter ID their help texts through offer. */
    void applyControlHelp (const ControlHelp::Offer& offer);

    //==============================================================================
    // The knobs an automation lane drives, with their targets; the window's automation knob set
    // gives their rings their commands and shows their lanes.
    std::array<std::pair<AutomatableKnob*, AutomationTarget>, 4> automatableKnobs() noexcept;

    //==============================================================================
    // The controls.

    GenerativeControls& generative() noexcept { return gen; }
    MidiControls& midiPage() noexcept { return midi; }
    ArrangeControls& arrangeView() noexcept { return arrange; }
    CaptionedComboBox& drumPauseBox() noexcept { return drumPause; }
    FolderTabButton& tabButton (Tab tab) noexcept;
    FolderTabButton& arrangeTabButton() noexcept { return arrangeTab; }
    std::array<juce::TextButton, 5>& generativeSections() noexcept { return generativeSubTabs; }
    std::array<juce::TextButton, 2>& midiSections() noexcept { return midiSubTabs; }
    std::array<juce::TextButton, 2>& drumSections() noexcept { return drumSubTabs; }
    juce::Label& noticeLabelFor (Tab tab) noexcept;
    RuleTablePanel& ruleTable() noexcept { return ruleTablePanel; }
    DrumPatternPanel& drumPattern() noexcept { return drumPatternPanel; }

    /** Opens the arrangement grid in a tool window, or brings the open one forward; nothing for a
        template without parts. */
    void showArrangementGrid();
    /** Opens the key/scale plan's editor in a call-out pointing at its button. */
    void showKeyScaleArrangementEditor();

private:
    const GenerativeTemplate& partList() const;
    int selectedPartIndex() const;
    void buildTabs();
    void buildGenerativeControls();
    void buildChordAndLookAheadControls();
    void buildMidiControls();
    void buildArrangeControls();
    void showPartSettingsControlsForSelection();
    void showPartSettingsControls (bool generativeActive, bool midiActive, bool drumActive, bool partsExist);
    void showDrumPatternPanel (bool shown);
    void layoutPartSettings (int x0, int frameBottom);
    void updateKeyScaleSummary();
    void updateRunNoteLengthLock();

    // The control kits: style the control, add it, bind it to its parameter.
    template <class SliderType>
    void addCaptionedKnob (ParameterKnob<SliderType>& knob, const juce::String& captionText, const juce::String& parameterId);
    void addKnob (RotaryKnob& control, const juce::String& parameterId, const juce::String& caption);
    void addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items);
    void addCaptionedCombo (CaptionedComboBox& box, const juce::String& captionText, const juce::String& parameterId,
                            const juce::StringArray& items);
    void addVelocityRangeKnob (VelocityRangeKnob& knob, const juce::String& minParameterId, const juce::String& maxParameterId,
                               const juce::String& caption);
    void addToggle (CaptionedToggle& button, const juce::String& parameterId, std::function<void()> onClick);
    /** A bound toggle whose text says its state, "Chords: ON" or "Chords: OFF", amber while on. */
    void addStateNamingToggle (ParameterToggle<juce::TextButton>& button, const juce::String& name, const juce::String& parameterId);
    /** Adds the knob's ring, binds it to its target's chance parameter and lets it resume its lane. */
    void addAutomationRing (AutomatableKnob& knob, AutomationTarget target);

    Topics topics;
    ControlRegistry& registry;
    EditorPrompts& prompts;
    ToolWindowTracker& toolWindows;
    juce::Component& windowComponent;
    Window& window;

    int generativeSubTab = 0, midiSubTab = 0, drumSubTab = 0;
    Tab currentTopLevelTab = Tab::Generative;
    bool arrangeViewShown = false;

    GenerativeControls gen;
    MidiControls midi;
    ArrangeControls arrange;
    CaptionedComboBox drumPause;

    juce::Label midiNoticeLabel { {}, "No MIDI parts yet - use + Part to add one" };
    juce::Label drumNoticeLabel { {}, "No Drum parts yet - use + Part to add one" };
    juce::Label generativeNoticeLabel { {}, "No Generative parts yet - use + Part to add one" };

    FolderTabButton generativeTab { "Generative" }, midiTab { "MIDI" }, arrangeTab { "Arrange" }, drumsTab { "Drums" };
    std::array<juce::TextButton, 5> generativeSubTabs { juce::TextButton { "Performance" }, juce::TextButton { "Runs" },
                                                        juce::TextButton { "Chords" }, juce::TextButton { "Look Ahead" },
                                                        juce::TextButton { "Rules" } };
    std::array<juce::TextButton, 2> midiSubTabs { juce::TextButton { "Performance" }, juce::TextButton { "Melody" } };
    std::array<juce::TextButton, 2> drumSubTabs { juce::TextButton { "Pattern" }, juce::TextButton { "Mix" } };

    DrumPatternPanel drumPatternPanel;
    RuleTablePanel ruleTablePanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartPages)
};
