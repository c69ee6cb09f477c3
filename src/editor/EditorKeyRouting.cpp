// The editor's keyboard shortcuts and the selected part's Solo, Mute and + Part buttons.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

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
        header.playStopButton().triggerClick();
        return true;
    }
    if (letter == 'Z' && (flags == command || flags == (command | juce::ModifierKeys::shiftModifier)))
    {
        audioProcessor.undoHistory.undoOrRedo (flags != command);
        return true;
    }
    if (letter == 'Y' && flags == command)
    {
        audioProcessor.undoHistory.undoOrRedo (true);
        return true;
    }
    if (letter == 'S' && flags == command)
    {
        templatesController.saveTemplateShortcut();
        return true;
    }
    return false;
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
