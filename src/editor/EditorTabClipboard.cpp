// Copying a settings tab's values from one part and pasting them onto another, or between the
// master effects and a part's effects, as one undo step named after the tab.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/TabContents.h"

namespace
{
/** A drum part's lanes with the four step settings that give them their timing. */
struct DrumPattern
{
    // The two brace initialisers in pasteTabSettings() fill these members by position, so their
    // order is part of the contract. Steps and resolution are both ints: swapping them here would
    // still compile and mix up the two settings.
    std::vector<DrumLane> lanes;
    int steps = 16, resolution = 0, swingUnit = 1;
    float swing = 0.0f;
};

/** Gives a part a drum pattern, the step settings brought into their ranges. The undo and redo of
    a paste use it too, so they hold only the processor and the part's index. */
void applyDrumPattern (OrvoSamplerAudioProcessor& processor, int partIndex, const DrumPattern& pattern)
{
    processor.liveTemplate.setDrumLanes (partIndex, pattern.lanes);
    // setDrumStepSettings() takes the swing before its unit, the reverse of the struct's order.
    processor.liveTemplate.setDrumStepSettings (partIndex, pattern.steps, pattern.resolution, pattern.swing, pattern.swingUnit);
}
} // namespace

//==============================================================================
bool OrvoSamplerAudioProcessorEditor::tabSettingsAvailable (const juce::String& tabId) const
{
    // The master effects show only in the effect sections; every other tab shows a part.
    if (audioProcessor.parameterMirror.isMasterFxMode())
        return tabId.startsWith ("fx.");
    // With no parts there is nothing to copy from or paste onto, so the tab menu does not open at
    // all.
    return ! partList().parts.empty();
}

// Names the source that the menu shows beside Paste and Clear. Index 0 with a part named "Bass"
// gives "Part 1 (Bass)"; a part that still has its default name, or an index outside the list,
// gives the number alone.
juce::String OrvoSamplerAudioProcessorEditor::describeSelectedPart() const
{
    if (audioProcessor.parameterMirror.isMasterFxMode())
        return "Master FX";

    const int index = audioProcessor.parameterMirror.getSelectedPartIndex();
    auto text = "Part " + juce::String (index + 1);
    const auto& parts = partList().parts;

    if (index >= 0 && index < (int) parts.size() && ! GenerativeEngine::isDefaultPartName (parts[(size_t) index].name))
        text << " (" << parts[(size_t) index].name << ")";
    return text;
}

void OrvoSamplerAudioProcessorEditor::showTabMenu (const juce::String& tabId, const juce::String& title)
{
    if (! tabSettingsAvailable (tabId))
        return;

    // Values go back only to the tab they came from: a copy of "fx.delay" cannot be pasted on
    // "fx.reverb". The same tab on another part, or on the master effects, has the same ID and is
    // accepted.
    const bool canPaste = tabClipboard.hasContent && tabClipboard.tabId == tabId;
    const auto from = " (from " + tabClipboard.sourceDescription + ")";

    juce::PopupMenu menu;
    menu.addItem (1, "Copy " + title + " Settings");
    menu.addItem (2, "Paste " + title + " Settings" + (canPaste ? from : juce::String()), canPaste);
    menu.addSeparator();
    menu.addItem (3, "Clear Copied Settings" + (tabClipboard.hasContent ? from : juce::String()), tabClipboard.hasContent);

    // The window may be gone by the time an item is chosen, so the callback holds a SafePointer
    // and its own copies of both strings. A dismissed menu returns 0, which matches none of the
    // branches.
    auto chosen = [safeThis = juce::Component::SafePointer (this), tabId, title] (int result)
    {
        if (safeThis == nullptr)
            return;

        if (result == 1)
            safeThis->copyTabSettings (tabId);
        else if (result == 2)
            safeThis->pasteTabSettings (tabId, title);
        else if (result == 3)
            safeThis->tabClipboard = {};
    };

    showMenuAtComponent (std::move (menu), *this, std::move (chosen), juce::PopupMenu::Options());
}

void OrvoSamplerAudioProcessorEditor::copyTabSettings (const juce::String& tabId)
{
    const auto& table = tabContentsTable();
    const auto row = table.find (tabId);
    // Both checks come before the clipboard is emptied, so a copy that cannot be made leaves the
    // earlier one in place.
    if (row == table.end() || ! tabSettingsAvailable (tabId))
        return;

    // Starting from an empty clipboard also drops hasRules and hasDrumPattern. Otherwise rules
    // left from an earlier tab would be pasted along with this tab's parameters.
    tabClipboard = {};
    tabClipboard.hasContent = true;
    tabClipboard.tabId = tabId;
    tabClipboard.sourceDescription = describeSelectedPart();

    // getValue() gives the normalised 0 to 1 value, the form that setValue() takes when pasting.
    // An ID without a parameter is skipped.
    for (const auto& id : row->second.parameterIds)
        if (auto* parameter = audioProcessor.parameters.getParameter (id))
            tabClipboard.parameterValues.emplace_back (id, parameter->getValue());

    // The rules and the pattern belong to a part; the master effects have neither.
    if (audioProcessor.parameterMirror.isMasterFxMode())
        return;

    const int index = audioProcessor.parameterMirror.getSelectedPartIndex();
    const auto& parts = partList().parts;
    if (index < 0 || index >= (int) parts.size())
        return;

    const auto& part = parts[(size_t) index];
    if (row->second.ruleTables)
    {
        tabClipboard.hasRules = true;
        tabClipboard.rules = rulesOfPart (part);
    }
    // On a part of another kind the flag stays false, and a later paste then leaves the target's
    // pattern alone.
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

void OrvoSamplerAudioProcessorEditor::pasteTabSettings (const juce::String& tabId, const juce::String& title)
{
    // The conditions are tested again because the selection, the part list or the master effects
    // mode can change while the menu is open.
    if (! tabClipboard.hasContent || tabClipboard.tabId != tabId || ! tabSettingsAvailable (tabId))
        return;

    auto& history = audioProcessor.undoHistory;
    // The undo actions below capture this object and not the editor, because the history belongs
    // to the processor and can run them after the window has closed.
    auto& live = audioProcessor.liveTemplate;
    // Everything below joins this gesture, so one undo takes the whole paste back.
    history.beginNamedGesture ("Paste " + title + " Settings");

    for (const auto& [id, value] : tabClipboard.parameterValues)
    {
        if (auto* parameter = audioProcessor.parameters.getParameter (id))
        {
            parameter->beginChangeGesture();
            parameter->setValue (value);
            // setValue() changes the parameter without telling its listeners, so they are told
            // separately, inside the parameter's own change gesture.
            parameter->sendValueChangedMessageToListeners (value);
            parameter->endChangeGesture();
        }
    }

    const int index = audioProcessor.parameterMirror.getSelectedPartIndex();
    const auto& parts = partList().parts;
    const bool partExists = index >= 0 && index < (int) parts.size();

    if (tabClipboard.hasRules && partExists)
    {
        // A copy, not a reference: the undo action needs the rules as they were before
        // setPartRules() replaces them.
        const auto previous = rulesOfPart (parts[(size_t) index]);
        const auto pasted = tabClipboard.rules;

        // Equal rules are neither written nor recorded, so they add no action to the gesture.
        if (previous != pasted)
        {
            live.setPartRules (index, pasted);
            history.pushCustomAction ("Paste Rules",
                                      [&live, index, previous] { live.setPartRules (index, previous); },
                                      [&live, index, pasted] { live.setPartRules (index, pasted); });
        }
    }

    // The target must be a drum part as well; a pattern copied from one is passed over on any
    // other kind.
    if (tabClipboard.hasDrumPattern && partExists && parts[(size_t) index].kind == GenerativePart::Drum)
    {
        const auto& part = parts[(size_t) index];
        // Taken by value before applyDrumPattern() runs, since part refers to the live list that
        // the call changes.
        const DrumPattern previous { part.drumLanes, part.drumSteps, part.drumResolution, part.drumSwingUnit, part.drumSwing };
        const DrumPattern pasted { tabClipboard.drumLanes, tabClipboard.drumSteps, tabClipboard.drumResolution,
                                   tabClipboard.drumSwingUnit, tabClipboard.drumSwing };

        auto& processor = audioProcessor;
        applyDrumPattern (processor, index, pasted);
        history.pushCustomAction ("Paste Drum Pattern",
                                  [&processor, index, previous] { applyDrumPattern (processor, index, previous); },
                                  [&processor, index, pasted] { applyDrumPattern (processor, index, pasted); });
    }

    // Nothing returns early after beginNamedGesture(), so the gesture is closed on each path, even
    // when no value was pasted.
    history.endNamedGesture();
    updateGenerativePanel();
}
