#include "editor/OrvoSamplerAudioProcessorEditor.h"

// MIDI learn's pick of a touched control, the window's combo box kit and the automation rings'
// texts. Each control binds itself.

//==============================================================================
void OrvoSamplerAudioProcessorEditor::pickForMidiLearn (const juce::String& parameterId)
{
    auto& map = audioProcessor.externalControlMap;
    if (map.isLearning())
        map.setPendingLearnParamID (parameterId);
}

void OrvoSamplerAudioProcessorEditor::addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    box.bind (audioProcessor.parameters, parameterId, controlRegistry);
}

void OrvoSamplerAudioProcessorEditor::restoreRingTextsDue (juce::uint32 nowMillis)
{
    for (auto* knob : { &keyBand.cutoffKnob(), &keyBand.resonanceKnob() })
        knob->restoreTextIfDue (nowMillis);
    pages.restoreRingTextsDue (nowMillis);
}
