#pragma once

#include "editor/EditorPrompts.h"
#include "model/AutomationLane.h"
#include "model/DrumLane.h"
#include "model/GenerativeTemplate.h"
#include "model/PartRules.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class ControlRegistry;
class GenerativeEngine;
class LiveTemplateEdits;
class PartParameterMirror;
class UndoHistory;

/**
    The window's right-click menus for copying settings from one part to another: the menu of a
    bound control (copy its value, paste it into the same parameter, clear the copy, and the
    automation items of a knob an automation lane drives) and the menu of a settings tab (copy
    every setting the tab shows, paste them as one undo step, clear the copy), with the two
    clipboards they fill.

    Only values of what the window shows travel: the selected part's, or the master effects' while
    they show. A copy says where it came from ("Part 4 (Strings)", "Master FX"), and stays for
    further pastes until cleared or replaced. A control paste is one parameter gesture, so the
    undo history names its step after the parameter; a tab paste runs inside one named gesture
    that also holds the rules or drum pattern it carried, so one undo takes the whole paste back.

    It reads the bindings from the window's control registry, changes parameters through the
    parameter tree and part records through the live template, and shows its menus through the
    prompts. What it needs of the window itself (the part list, the lane editor, the page update
    after a paste) it asks through Window. Owned by value by the window, so it lives exactly as
    long as the window; a menu answered after the window went does nothing.

    Message thread only.
*/
class ControlMenus
{
public:
    /** What the menus need of the window they belong to. */
    struct Window
    {
        virtual ~Window() = default;
        /** The parts as the window shows them, read on the message thread. */
        virtual const GenerativeTemplate& partList() const = 0;
        /** Opens the selected part's lane editor for a target, pointing at anchor. */
        virtual void showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor) = 0;
        /** Shows the pages again after a paste changed what they show. */
        virtual void updateGenerativePanel() = 0;
    };

    /** The copied value of one control. */
    struct ControlClipboard
    {
        bool hasValue = false;
        juce::String parameterId;
        juce::String valueText;
        juce::String sourceName;
        float value = 0.0f; // normalised
    };

    /** The copied settings of one settings tab, with the drum step settings that go with lanes. */
    struct TabClipboard
    {
        bool hasContent = false;
        juce::String tabId;
        juce::String sourceDescription;
        std::vector<std::pair<juce::String, float>> parameterValues;
        bool hasRules = false;
        PartRules rules;
        bool hasDrumPattern = false;
        std::vector<DrumLane> drumLanes;
        int drumSteps = 16;
        int drumResolution = 0;
        int drumSwingUnit = 1;
        float drumSwing = 0.0f;
    };

    /** windowComponent is the window the tab menu belongs to: no answer arrives once it is gone. */
    ControlMenus (juce::AudioProcessorValueTreeState& parameters, PartParameterMirror& mirror, GenerativeEngine& engine,
                  LiveTemplateEdits& templateEdits, UndoHistory& undoHistory, const ControlRegistry& registry, EditorPrompts& prompts,
                  juce::Component& windowComponent, Window& window);

    /** The menu of a bound control: its value copied, pasted into the same parameter or cleared,
        offered only for values of what the editor shows; with a target, the automation items of
        that knob too. Opens nothing when no item applies. */
    void showControlMenu (juce::Component& control, std::optional<AutomationTarget> target);
    /** A control's value as it shows it: a knob's text, a box's item, "On" or "Off" for a button,
        else the parameter's own text. */
    static juce::String controlValueText (juce::Component* control, juce::RangedAudioParameter* parameter);

    /** Lets each of these knobs open its control menu, with the automation items of its target,
        on a right-click on the knob itself. The window's own routing leaves presses on them here.
        The knobs must outlive the menus, or be gone before the window is. */
    void openOnRightClick (const std::map<juce::Component*, AutomationTarget>& knobs);
    /** What hears the presses on those knobs. */
    juce::MouseListener& automationKnobListener() noexcept { return automationRightClickListener; }

    /** The copy, paste and clear menu of a settings tab, at the mouse. No menu opens while there
        is nothing the tab shows: without parts, or for a part tab while the master effects show. */
    void showTabMenu (const juce::String& tabId, const juce::String& title);
    /** Replaces the tab clipboard with what the tab shows now: its parameter values, and the
        selected part's rules or drum pattern when the tab shows them. */
    void copyTabSettings (const juce::String& tabId);
    /** Puts a copy of the same tab onto the selected part (or the master effects) as the one undo
        step "Paste <title> Settings"; the clipboard stays for further pastes. */
    void pasteTabSettings (const juce::String& tabId, const juce::String& title);
    /** Where a copy comes from: "Master FX", "Part 2", or "Part 4 (Strings)" for a named part. */
    juce::String describeSelectedPart() const;

private:
    /** Opens the control menu of the knob pressed, with its target. */
    struct AutomationRightClickListener : juce::MouseListener
    {
        explicit AutomationRightClickListener (ControlMenus& m) : menus (m) {}
        void mouseDown (const juce::MouseEvent& e) override;
        ControlMenus& menus;
        std::map<juce::Component*, AutomationTarget> knobs;
    };

    bool tabSettingsAvailable (const juce::String& tabId) const;
    /** True for a parameter that shows the selected part, or the master effects while they show. */
    bool isValueOfShownView (const juce::String& parameterId) const;
    juce::RangedAudioParameter* controlMenuParameter (juce::Component& control) const;
    void controlMenuItemChosen (int result, juce::Component* control, std::optional<AutomationTarget> target,
                                const juce::String& parameterId, int partIndex);
    /** Shows the menu through the prompts; chosen runs only while the window is still there. */
    void showMenu (juce::PopupMenu menu, juce::Component& target, juce::PopupMenu::Options options, std::function<void (int)> chosen);

    juce::AudioProcessorValueTreeState& parameters;
    PartParameterMirror& mirror;
    GenerativeEngine& engine;
    LiveTemplateEdits& templateEdits;
    UndoHistory& undoHistory;
    const ControlRegistry& registry;
    EditorPrompts& prompts;
    juce::Component& windowComponent;
    Window& window;

    ControlClipboard controlClipboard;
    TabClipboard tabClipboard;
    AutomationRightClickListener automationRightClickListener { *this };

    JUCE_DECLARE_NON_COPYABLE (ControlMenus)
};
