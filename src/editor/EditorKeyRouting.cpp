// The editor's keyboard shortcuts and the selected part's Solo, Mute and + Part buttons.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

namespace
{
/** Undoes or redoes one step after committing the open gestures, and tells the history's
    listener when a step was taken. */
void stepHistory (UndoHistory& history, bool redo)
{
    history.commitOpenGestures();
    auto& manager = history.getUndoManager();
    if (redo ? ! manager.canRedo() : ! manager.canUndo())
        return;

    if (redo)
        history.redo();
    else
        history.undo();

    if (const auto& onChange = history.getHooks().onChange)
        onChange();
}
} // namespace

bool OrvoSamplerAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The modifier flags are compared as a whole, so Ctrl+Alt+Z or Ctrl+Shift+Y are left alone.
    const auto flags = key.getModifiers().getRawFlags()
                       & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                          | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    const int command = juce::ModifierKeys::commandModifier;
    const int code = key.getKeyCode();
    const int letter = code <= 255 ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : 0;

    if (code == juce::KeyPress::spaceKey && flags == 0)
    {
        playStopButton.triggerClick();
        return true;
    }
    if (letter == 'Z' && (flags == command || flags == (command | juce::ModifierKeys::shiftModifier)))
    {
        stepHistory (audioProcessor.undoHistory, flags != command);
        return true;
    }
    if (letter == 'Y' && flags == command)
    {
        stepHistory (audioProcessor.undoHistory, true);
        return true;
    }
    if (letter == 'S' && flags == command)
    {
        saveTemplateShortcut();
        return true;
    }
    return false;
}

void OrvoSamplerAudioProcessorEditor::saveTemplateShortcut()
{
    auto& live = audioProcessor.liveTemplate;
    const auto path = live.getCurrentTemplateFile();
    if (path.isEmpty())
        return;

    // A drag still open is part of what the user means to save.
    audioProcessor.undoHistory.commitOpenGestures();
    juce::String error;
    if (live.saveGenerativeTemplateAs (juce::File (path), error))
        live.markTemplateSaved();
    else
        warn ("Couldn't save the template", error);
    updateGenerativeTemplateLabel();
}

void OrvoSamplerAudioProcessorEditor::reclaimKeyboardFocus()
{
    // Only the application's own window: a host decides the focus of a plug-in's editor.
    if (juce::JUCEApplicationBase::getInstance() == nullptr || ! isShowing())
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused == getTopLevelComponent())
        grabKeyboardFocus();
}

//==============================================================================
// The selected part's switches.

void OrvoSamplerAudioProcessorEditor::soloClicked()
{
    const int part = selectedPartIndex();
    if (part < 0)
        return;

    auto& engine = audioProcessor.generativeEngine;
    const bool solo = ! engine.isPartSoloed (part);
    if (solo)
        engine.setPartMuted (part, false);
    engine.setPartSoloed (part, solo);
    updateSoloMuteButtons();
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::muteClicked()
{
    const int part = selectedPartIndex();
    if (part < 0)
        return;

    auto& engine = audioProcessor.generativeEngine;
    const bool mute = ! engine.isPartMuted (part);
    if (mute)
        engine.setPartSoloed (part, false);
    engine.setPartMuted (part, mute);
    updateSoloMuteButtons();
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::clearPartSwitches (bool mutes)
{
    auto& engine = audioProcessor.generativeEngine;
    for (int part = 0; part < 16; ++part)
    {
        if (mutes)
            engine.setPartMuted (part, false);
        else
            engine.setPartSoloed (part, false);
    }
    updateSoloMuteButtons();
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::showClearSwitchesMenu (bool mutes)
{
    juce::PopupMenu menu;
    menu.addItem (1, mutes ? "Clear All Mutes" : "Clear All Solos");

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (mutes ? &muteButton : &soloButton),
                        [safeThis, mutes] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->clearPartSwitches (mutes);
    });
}

void OrvoSamplerAudioProcessorEditor::updateSoloMuteButtons()
{
    const int part = selectedPartIndex();
    const auto& engine = audioProcessor.generativeEngine;
    soloButton.setToggleState (part >= 0 && engine.isPartSoloed (part), juce::dontSendNotification);
    muteButton.setToggleState (part >= 0 && engine.isPartMuted (part), juce::dontSendNotification);
}

void OrvoSamplerAudioProcessorEditor::addPartClicked()
{
    if (! audioProcessor.liveTemplate.addGenerativePart())
    {
        warn ("Can't add a part", "A template holds at most 15 parts. Remove one before adding another.");
        return;
    }
    refreshStructure();
}
