// The right-click menu of a bound control (copying one value and pasting it into the same
// parameter, typically on another part, and the automation shortcuts of the automatable knobs),
// and the menu of a settings tab (copying its values from one part and pasting them onto another,
// or between the master effects and a part's effects, as one undo step named after the tab).
#include "editor/ControlMenus.h"

#include "editor/TabContents.h"
#include "engine/GenerativeEngine.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/UndoHistory.h"
#include "ui/ControlRegistry.h"
#include "ui/PopupClick.h"

namespace
{
// The ids start at 1 because JUCE reports 0 for a menu closed without a choice. They link the
// items added in showControlMenu to the cases in controlMenuItemChosen, so both must use the same
// names.
enum ControlMenuItem
{
    editAutomationItem = 1,
    copyValueItem = 2,
    pasteValueItem = 3,
    clearValueItem = 4,
    resumeAutomationItem = 5,
};

/** A drum part's lanes with the four step settings that give them their timing. */
struct DrumPattern
{
    std::vector<DrumLane> lanes;
    // Pastes fill this struct by position: lanes, steps, resolution, swingUnit, swing. Reordering
    // the members changes what those lists mean, and swapping two of the ints would still compile.
    int steps = 16, resolution = 0, swingUnit = 1;
    float swing = 0.0f;
};

/** Gives a part a drum pattern, the step settings brought into their ranges. The undo and redo of
    a paste use it too, so they hold only the live template and the part's index. */
void applyDrumPattern (LiveTemplateEdits& live, int partIndex, const DrumPattern& pattern)
{
    live.setDrumLanes (partIndex, pattern.lanes);
    // The swing goes before its unit here, the reverse of their order in DrumPattern. Both are
    // numbers that convert into each other, so the compiler may not catch a mix-up.
    live.setDrumStepSettings (partIndex, pattern.steps, pattern.resolution, pattern.swing, pattern.swingUnit);
}
} // namespace

// Keeps references only, so everything passed in must outlive this object. Nothing is called on
// them here, which lets a window that owns the menus pass itself while it is still being
// constructed.
ControlMenus::ControlMenus (juce::AudioProcessorValueTreeState& parametersIn, PartParameterMirror& mirrorIn, GenerativeEngine& engineIn,
                            LiveTemplateEdits& templateEditsIn, UndoHistory& undoHistoryIn, const ControlRegistry& registryIn,
                            EditorPrompts& promptsIn, juce::Component& windowComponentIn, Window& windowIn)
    : parameters (parametersIn), mirror (mirrorIn), engine (engineIn), templateEdits (templateEditsIn), undoHistory (undoHistoryIn),
      registry (registryIn), prompts (promptsIn), windowComponent (windowComponentIn), window (windowIn)
{
}

void ControlMenus::showMenu (juce::PopupMenu menu, juce::Component& target, juce::PopupMenu::Options options,
                             std::function<void (int)> chosen)
{
    // The answer can arrive after this function has returned, so it owns the callback and watches
    // the window through a SafePointer, which turns null when the window is deleted.
    auto answer = [safeWindow = juce::Component::SafePointer<juce::Component> (&windowComponent), chosen = std::move (chosen)] (int result)
    {
        // This test has to come before the callback runs: the callbacks passed in capture the
        // ControlMenus object by plain pointer, and that object goes away with the window.
        if (safeWindow != nullptr)
            chosen (result);
    };
    prompts.showMenu ({ std::move (menu), &target, std::move (options) }, std::move (answer));
}

//==============================================================================
juce::String ControlMenus::controlValueText (juce::Component* control, juce::RangedAudioParameter* parameter)
{
    // A null control fails each of these casts and ends at the parameter's own text. That happens
    // when the control was deleted while its menu was open.
    if (auto* slider = dynamic_cast<juce::Slider*> (control))
        return slider->getTextFromValue (slider->getValue());
    if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        return box->getText();
    if (auto* button = dynamic_cast<juce::Button*> (control))
        return button->getToggleState() ? "On" : "Off";
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

// Asked twice for a copy: when the menu is built, to decide whether the value items appear, and
// again when Copy is chosen.
bool ControlMenus::isValueOfShownView (const juce::String& parameterId) const
{
    // Only values of what the editor shows now travel: the selected part's, or the master effects'.
    if (mirror.isMasterFxMode())
        return isEffectParameterId (parameterId);
    return mirror.getPartParameterIds().count (parameterId) > 0 && ! window.partList().parts.empty();
}

// Gives null for a control without a binding, for a value outside the shown view and for an ID the
// parameter tree doesn't know. showControlMenu then leaves out the value items.
juce::RangedAudioParameter* ControlMenus::controlMenuParameter (juce::Component& control) const
{
    const auto* parameterId = registry.parameterOf (&control);
    if (parameterId == nullptr || ! isValueOfShownView (*parameterId))
        return nullptr;
    return parameters.getParameter (*parameterId);
}

// Builds the menu from two independent halves, the automation items for a target and the value
// items for a parameter. A knob can have both, and a control with neither gets no menu.
void ControlMenus::showControlMenu (juce::Component& control, std::optional<AutomationTarget> target)
{
    const int index = mirror.getSelectedPartIndex();
    const auto& parts = window.partList().parts;
    auto* parameter = controlMenuParameter (control);
    juce::PopupMenu menu;

    if (target.has_value())
    {
        // The index is checked against the part list and the engine's part states separately,
        // because both are indexed below and each has its own length.
        if (index >= 0 && index < (int) parts.size() && index < engine.getNumPartStates())
        {
            const auto& lane = parts[(size_t) index].automation[(size_t) *target];
            // Resuming is offered only when there is something to resume: a lane that is switched
            // on, has points, and whose knob is currently held away from it.
            if (lane.mode != AutomationLane::Off && ! lane.points.empty() && engine.getPartState (index).automation[*target].held.load())
                menu.addItem (resumeAutomationItem, "Resume Automation");
        }
        menu.addItem (editAutomationItem, "Edit Automation...");
        if (parameter != nullptr)
            menu.addSeparator();
    }

    if (parameter != nullptr)
    {
        // The origin text closes the bracket that the item's label opens. With the value text
        // "-6.0 dB" and the source "Part 2", the item reads "Paste Value (-6.0 dB, from Part 2)".
        const auto& clip = controlClipboard;
        const auto from = ", from " + clip.sourceName + ")";
        menu.addItem (copyValueItem, "Copy Value (" + controlValueText (&control, parameter) + ")");

        // A copy fits only the parameter it was taken from, and a disabled control takes no paste.
        // Otherwise the item stays visible but greyed, without a value.
        if (clip.hasValue && clip.parameterId == parameter->paramID && control.isEnabled())
            menu.addItem (pasteValueItem, "Paste Value (" + clip.valueText + from);
        else
            menu.addItem (pasteValueItem, "Paste Value", false);

        menu.addSeparator();
        menu.addItem (clearValueItem, clip.hasValue ? "Clear Copied Value (" + clip.valueText + from : juce::String ("Clear Copied Value"),
                      clip.hasValue);
    }

    if (menu.getNumItems() == 0)
        return;

    // Holds the parameter by ID and the control by SafePointer, since either may have changed or
    // gone by the time the answer comes. The part index is the one selected at opening; an empty
    // ID stands for no parameter.
    auto chosen = [this, safeControl = juce::Component::SafePointer (&control), target,
                   parameterId = parameter != nullptr ? parameter->paramID : juce::String(), index] (int result)
    {
        controlMenuItemChosen (result, safeControl.getComponent(), target, parameterId, index);
    };

    showMenu (std::move (menu), control, juce::PopupMenu::Options(), std::move (chosen));
}

void ControlMenus::controlMenuItemChosen (int result, juce::Component* control, std::optional<AutomationTarget> target,
                                          const juce::String& parameterId, int partIndex)
{
    auto* parameter = parameterId.isNotEmpty() ? parameters.getParameter (parameterId) : nullptr;
    auto& clip = controlClipboard;

    switch (result)
    {
        case editAutomationItem:
            if (target.has_value() && control != nullptr)
                window.showAutomationLaneEditor (*target, *control);
            break;

        case copyValueItem:
            // The view may have changed while the menu was open: only a value of what shows now is copied.
            if (parameter != nullptr && isValueOfShownView (parameterId))
            {
                // The value is read now, not when the menu was built, so it can differ from the
                // one in the item's label if the parameter moved while the menu was open.
                clip.hasValue = true;
                clip.parameterId = parameterId;
                clip.value = parameter->getValue();
                clip.valueText = controlValueText (control, parameter);
                clip.sourceName = describeSelectedPart();
            }
            break;

        case pasteValueItem:
            // One parameter gesture: the undo history records it as a step named after the parameter.
            if (parameter != nullptr && clip.hasValue && clip.parameterId == parameterId)
            {
                parameter->beginChangeGesture();
                // The copied value is normalised, as setValue expects, so it needs no range
                // conversion. setValue alone informs no listeners; the call after it does.
                parameter->setValue (clip.value);
                parameter->sendValueChangedMessageToListeners (clip.value);
                parameter->endChangeGesture();
            }
            break;

        case clearValueItem:
            clip = {};
            break;

        // Acts on the part selected when the menu opened, even if the selection has moved since.
        // The index is checked again because the number of part states may have changed meanwhile.
        case resumeAutomationItem:
            // Hands the knob back to its lane; the audio block reads the flag.
            if (target.has_value() && partIndex >= 0 && partIndex < engine.getNumPartStates())
                engine.getPartState (partIndex).automation[*target].held.store (false);
            break;

        default:
            break;
    }
}

//==============================================================================
void ControlMenus::openOnRightClick (const std::map<juce::Component*, AutomationTarget>& knobs)
{
    // Calling this again for a knob replaces its target. The false argument limits the listener to
    // the knob itself, so presses on its child components, such as a slider's text box, aren't
    // reported.
    for (const auto& [knob, target] : knobs)
    {
        automationRightClickListener.knobs[knob] = target;
        knob->addMouseListener (&automationRightClickListener, false);
    }
}

void ControlMenus::AutomationRightClickListener::mouseDown (const juce::MouseEvent& e)
{
    if (! isPopupClick (e))
        return;

    // Knobs are matched by address, and only the matching one is dereferenced.
    for (const auto& [knob, target] : knobs)
        if (e.eventComponent == knob)
            menus.showControlMenu (*knob, target);
}

//==============================================================================
bool ControlMenus::tabSettingsAvailable (const juce::String& tabId) const
{
    // The master effects show only in the effect sections; every other tab shows a part.
    if (mirror.isMasterFxMode())
        return tabId.startsWith ("fx.");
    return ! window.partList().parts.empty();
}

// The number shown is the index plus one, so index 1 reads "Part 2". The name is added only when
// the index lies within the list and the name isn't a default one.
juce::String ControlMenus::describeSelectedPart() const
{
    if (mirror.isMasterFxMode())
        return "Master FX";

    const int index = mirror.getSelectedPartIndex();
    auto text = "Part " + juce::String (index + 1);
    const auto& parts = window.partList().parts;

    if (index >= 0 && index < (int) parts.size() && ! GenerativeEngine::isDefaultPartName (parts[(size_t) index].name))
        text << " (" << parts[(size_t) index].name << ")";
    return text;
}

void ControlMenus::showTabMenu (const juce::String& tabId, const juce::String& title)
{
    if (! tabSettingsAvailable (tabId))
        return;

    // A copy taken on one tab leaves Paste greyed on the others, while Clear stays available on
    // them and still names the source.
    const bool canPaste = tabClipboard.hasContent && tabClipboard.tabId == tabId;
    const auto from = " (from " + tabClipboard.sourceDescription + ")";

    juce::PopupMenu menu;
    menu.addItem (1, "Copy " + title + " Settings");
    menu.addItem (2, "Paste " + title + " Settings" + (canPaste ? from : juce::String()), canPaste);
    menu.addSeparator();
    menu.addItem (3, "Clear Copied Settings" + (tabClipboard.hasContent ? from : juce::String()), tabClipboard.hasContent);

    // Captures the tab's ID and title by value, because the caller's strings may be gone when the
    // answer arrives.
    auto chosen = [this, tabId, title] (int result)
    {
        if (result == 1)
            copyTabSettings (tabId);
        else if (result == 2)
            pasteTabSettings (tabId, title);
        else if (result == 3)
            tabClipboard = {};
    };

    showMenu (std::move (menu), windowComponent, juce::PopupMenu::Options(), std::move (chosen));
}

void ControlMenus::copyTabSettings (const juce::String& tabId)
{
    // An unknown or unavailable tab returns before the clipboard is touched, so the earlier copy
    // survives.
    const auto& table = tabContentsTable();
    const auto row = table.find (tabId);
    if (row == table.end() || ! tabSettingsAvailable (tabId))
        return;

    // Starts from an empty clipboard so that rules or a drum pattern from an earlier copy can't
    // remain beside the new values.
    tabClipboard = {};
    tabClipboard.hasContent = true;
    tabClipboard.tabId = tabId;
    tabClipboard.sourceDescription = describeSelectedPart();

    for (const auto& id : row->second.parameterIds)
        if (auto* parameter = parameters.getParameter (id))
            tabClipboard.parameterValues.emplace_back (id, parameter->getValue());

    // The rules and the pattern belong to a part; the master effects have neither.
    if (mirror.isMasterFxMode())
        return;

    const int index = mirror.getSelectedPartIndex();
    const auto& parts = window.partList().parts;
    // Without a valid part the copy still stands, holding just the parameter values gathered
    // above.
    if (index < 0 || index >= (int) parts.size())
        return;

    const auto& part = parts[(size_t) index];
    if (row->second.ruleTables)
    {
        tabClipboard.hasRules = true;
        tabClipboard.rules = rulesOfPart (part);
    }
    if (row->second.drumPattern && part.kind == GenerativePart::Drum)
    {
        tabClipboard.hasDrumPattern = true;
        tabClipboard.drumLanes = part.drumLanes;
        tabClipboard.drumSteps = part.drumSteps;
        tabClipboard.drumResolution = part.drumResolution;
        tabClipboard.drumSwing = part.drumSwing;
        tabClipboard.drumSwingUnit = part.drumSwingUnit;
    }
}

void ControlMenus::pasteTabSettings (const juce::String& tabId, const juce::String& title)
{
    // Repeats the menu's conditions, because the view may have changed before the answer. All
    // early returns sit above beginNamedGesture, so the gesture is always closed at the end.
    if (! tabClipboard.hasContent || tabClipboard.tabId != tabId || ! tabSettingsAvailable (tabId))
        return;

    auto& history = undoHistory;
    auto& live = templateEdits;
    // Everything below joins this gesture, so one undo takes the whole paste back.
    history.beginNamedGesture ("Paste " + title + " Settings");

    for (const auto& [id, value] : tabClipboard.parameterValues)
    {
        if (auto* parameter = parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
            parameter->endChangeGesture();
        }
    }

    const int index = mirror.getSelectedPartIndex();
    const auto& parts = window.partList().parts;
    const bool partExists = index >= 0 && index < (int) parts.size();

    if (tabClipboard.hasRules && partExists)
    {
        // Both sides are copies: previous must be taken before the change, and pasted must outlast
        // a cleared or replaced clipboard, since the undo and redo actions keep them.
        const auto previous = rulesOfPart (parts[(size_t) index]);
        const auto pasted = tabClipboard.rules;

        // Equal rules are skipped, so the step gains no action that would change nothing.
        if (previous != pasted)
        {
            live.setPartRules (index, pasted);
            history.pushCustomAction ("Paste Rules",
                                      [&live, index, previous] { live.setPartRules (index, previous); },
                                      [&live, index, pasted] { live.setPartRules (index, pasted); });
        }
    }

    // The receiving part must be a drum part as well; any other kind takes only the rest of the
    // copy.
    if (tabClipboard.hasDrumPattern && partExists && parts[(size_t) index].kind == GenerativePart::Drum)
    {
        const auto& part = parts[(size_t) index];
        // Taken before the pattern is applied, because part refers into the shown list rather than
        // holding its own copy of the old lanes.
        const DrumPattern previous { part.drumLanes, part.drumSteps, part.drumResolution, part.drumSwingUnit, part.drumSwing };
        const DrumPattern pasted { tabClipboard.drumLanes, tabClipboard.drumSteps, tabClipboard.drumResolution,
                                   tabClipboard.drumSwingUnit, tabClipboard.drumSwing };

        applyDrumPattern (live, index, pasted);
        history.pushCustomAction ("Paste Drum Pattern",
                                  [&live, index, previous] { applyDrumPattern (live, index, previous); },
                                  [&live, index, pasted] { applyDrumPattern (live, index, pasted); });
    }

    history.endNamedGesture();
    // Comes last, so the pages are refreshed once, after the parameters, rules and pattern are all
    // in place.
    window.updateGenerativePanel();
}
