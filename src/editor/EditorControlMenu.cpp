// The right-click menu of a bound control: copying one value and pasting it into the same
// parameter, typically on another part, and the automation shortcuts of the automatable knobs.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/TabContents.h"
#include "ui/PopupClick.h"

namespace
{
// Numbering starts at 1 because JUCE reports 0 for a menu closed without a choice;
// controlMenuItemChosen lets that fall to its default case.
enum ControlMenuItem
{
    editAutomationItem = 1,
    copyValueItem = 2,
    pasteValueItem = 3,
    clearValueItem = 4,
    resumeAutomationItem = 5,
};
} // namespace

//==============================================================================
juce::String OrvoSamplerAudioProcessorEditor::controlValueText (juce::Component* control, juce::RangedAudioParameter* parameter)
{
    // Going through getTextFromValue gives the copied text the same formatting the slider itself
    // uses, units included.
    if (auto* slider = dynamic_cast<juce::Slider*> (control))
        return slider->getTextFromValue (slider->getValue());
    if (auto* box = dynamic_cast<juce::ComboBox*> (control))
        return box->getText();
    if (auto* button = dynamic_cast<juce::Button*> (control))
        return button->getToggleState() ? "On" : "Off";
    // Also reached with a null control, since each cast of null gives null: if the control was
    // deleted while its menu was open, the parameter supplies the text.
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

bool OrvoSamplerAudioProcessorEditor::isValueOfShownView (const juce::String& parameterId) const
{
    // Only values of what the editor shows now travel: the selected part's, or the master effects'.
    if (audioProcessor.parameterMirror.isMasterFxMode())
        return isEffectParameterId (parameterId);
    // Outside Master FX mode the ID must be one of the part parameters, and the template must hold
    // at least one part for the value to belong to.
    return audioProcessor.parameterMirror.getPartParameterIds().count (parameterId) > 0 && ! partList().parts.empty();
}

// A null result covers both an unbound control and one whose value is not in the shown view;
// showControlMenu then leaves out the copy, paste and clear items.
juce::RangedAudioParameter* OrvoSamplerAudioProcessorEditor::controlMenuParameter (juce::Component& control) const
{
    const auto* parameterId = controlRegistry.parameterOf (&control);
    if (parameterId == nullptr || ! isValueOfShownView (*parameterId))
        return nullptr;
    return audioProcessor.parameters.getParameter (*parameterId);
}

void OrvoSamplerAudioProcessorEditor::showControlMenu (juce::Component& control, std::optional<AutomationTarget> target)
{
    // Taken when the menu opens and captured below, so Resume Automation acts on the part that was
    // right-clicked even if the selection changes meanwhile.
    const int index = audioProcessor.parameterMirror.getSelectedPartIndex();
    const auto& parts = partList().parts;
    auto* parameter = controlMenuParameter (control);
    juce::PopupMenu menu;

    if (target.has_value())
    {
        const auto& engine = audioProcessor.generativeEngine;
        // The index is used on both the template's parts and the engine's part states, so it has
        // to be in range for each.
        if (index >= 0 && index < (int) parts.size() && index < engine.getNumPartStates())
        {
            const auto& lane = parts[(size_t) index].automation[(size_t) *target];
            // Resume is offered only while there is something to hand back: the lane is switched
            // on, has points, and its held flag is set.
            if (lane.mode != AutomationLane::Off && ! lane.points.empty() && engine.getPartState (index).automation[*target].held.load())
                menu.addItem (resumeAutomationItem, "Resume Automation");
        }
        menu.addItem (editAutomationItem, "Edit Automation...");
        if (parameter != nullptr)
            menu.addSeparator();
    }

    if (parameter != nullptr)
    {
        const auto& clip = controlClipboard;
        // Ends with the bracket that the item texts open. With valueText "0.50" and sourceName
        // "Part 2", the item reads "Paste Value (0.50, from Part 2)".
        const auto from = ", from " + clip.sourceName + ")";
        menu.addItem (copyValueItem, "Copy Value (" + controlValueText (&control, parameter) + ")");

        // A normalised value means something only to the parameter it came from, so the IDs must
        // match. Otherwise the item stays in the menu, greyed and without a value.
        if (clip.hasValue && clip.parameterId == parameter->paramID && control.isEnabled())
            menu.addItem (pasteValueItem, "Paste Value (" + clip.valueText + from);
        else
            menu.addItem (pasteValueItem, "Paste Value", false);

        menu.addSeparator();
        menu.addItem (clearValueItem, clip.hasValue ? "Clear Copied Value (" + clip.valueText + from : juce::String ("Clear Copied Value"),
                      clip.hasValue);
    }

    // A control with neither an automation target nor a parameter of the shown view gets no menu
    // at all.
    if (menu.getNumItems() == 0)
        return;

    // The choice may arrive after the editor or the control is gone, hence the two SafePointers.
    // The parameter travels as an ID, with an empty string standing for none, and is looked up
    // again on arrival.
    auto chosen = [safeThis = juce::Component::SafePointer (this), safeControl = juce::Component::SafePointer (&control), target,
                   parameterId = parameter != nullptr ? parameter->paramID : juce::String(), index] (int result)
    {
        if (safeThis != nullptr)
            safeThis->controlMenuItemChosen (result, safeControl.getComponent(), target, parameterId, index);
    };

    showMenuAtComponent (std::move (menu), control, std::move (chosen), juce::PopupMenu::Options());
}

void OrvoSamplerAudioProcessorEditor::controlMenuItemChosen (int result, juce::Component* control, std::optional<AutomationTarget> target,
                                                             const juce::String& parameterId, int partIndex)
{
    auto* parameter = parameterId.isNotEmpty() ? audioProcessor.parameters.getParameter (parameterId) : nullptr;
    auto& clip = controlClipboard;

    switch (result)
    {
        case editAutomationItem:
            // The lane editor takes the control by reference, so a control deleted in the meantime
            // ends the action here.
            if (target.has_value() && control != nullptr)
                showAutomationLaneEditor (*target, *control);
            break;

        case copyValueItem:
            // The view may have changed while the menu was open: only a value of what shows now is copied.
            if (parameter != nullptr && isValueOfShownView (parameterId))
            {
                clip.hasValue = true;
                clip.parameterId = parameterId;
                // The value is kept normalised, from 0 to 1, while its text is fixed now; later
                // menus show that text even after the source control has moved.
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
                // setValue alone tells no listener, so the message that follows is what lets
                // attached controls and the host learn of the pasted value.
                parameter->setValue (clip.value);
                parameter->sendValueChangedMessageToListeners (clip.value);
                parameter->endChangeGesture();
            }
            break;

        case clearValueItem:
            clip = {};
            break;

        case resumeAutomationItem:
        {
            // Hands the knob back to its lane; the audio block reads the flag.
            auto& engine = audioProcessor.generativeEngine;
            // The range is checked again because the number of part states may have changed while
            // the menu was open.
            if (target.has_value() && partIndex >= 0 && partIndex < engine.getNumPartStates())
                engine.getPartState (partIndex).automation[*target].held.store (false);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::AutomationRightClickListener::mouseDown (const juce::MouseEvent& e)
{
    if (! isPopupClick (e))
        return;

    // The match is by component identity, so the pressed knob finds its own automation target; a
    // click on a component not listed in knobs does nothing.
    for (const auto& [knob, target] : knobs)
        if (e.eventComponent == knob)
            editor.showControlMenu (*knob, target);
}
