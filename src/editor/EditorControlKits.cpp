#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/CaptionStyle.h"
#include "processor/ParamIDs.h"

#include <algorithm>

// Adding the bound controls to the window and styling them, and the automation rings. Each
// control binds itself.

//==============================================================================
void OrvoSamplerAudioProcessorEditor::pickForMidiLearn (const juce::String& parameterId)
{
    auto& map = audioProcessor.externalControlMap;
    if (map.isLearning())
        map.setPendingLearnParamID (parameterId);
}

template <class SliderType>
void OrvoSamplerAudioProcessorEditor::addCaptionedKnob (ParameterKnob<SliderType>& knob, const juce::String& captionText,
                                                        const juce::String& parameterId)
{
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 23);
    knob.slider.setComponentID (parameterId);
    addAndMakeVisible (knob.slider);
    styleCaption (knob.caption, captionText, 16.0f);
    knob.caption.attachToComponent (&knob.slider, false);
    addAndMakeVisible (knob.caption);
    knob.bind (audioProcessor.parameters, parameterId, controlRegistry);
}

void OrvoSamplerAudioProcessorEditor::addKnob (KnobControl& control, const juce::String& parameterId,
                                               const juce::String& caption, juce::Colour colour)
{
    control.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    addCaptionedKnob (control, caption, parameterId);
}

void OrvoSamplerAudioProcessorEditor::addTickKnob (TickKnobControl& control, const juce::String& parameterId, const juce::String& caption)
{
    addCaptionedKnob (control, caption, parameterId);
}

void OrvoSamplerAudioProcessorEditor::addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    box.bind (audioProcessor.parameters, parameterId, controlRegistry);
}

void OrvoSamplerAudioProcessorEditor::addCaptionedCombo (CaptionedComboBox& box, const juce::String& captionText,
                                                         const juce::String& parameterId, const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    styleCaption (box.caption, captionText, 13.0f);
    box.caption.attachToComponent (&box, false);
    addAndMakeVisible (box.caption);
    box.bind (audioProcessor.parameters, parameterId, controlRegistry);
}

void OrvoSamplerAudioProcessorEditor::addVelocityRangeKnob (VelocityRangeKnob& knob, const juce::String& minParameterId,
                                                            const juce::String& maxParameterId, const juce::String& caption)
{
    addAndMakeVisible (knob);
    knob.captionLabel.setText (caption, juce::dontSendNotification);
    knob.captionLabel.attachToComponent (&knob, false);
    knob.captionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (knob.captionLabel);
    knob.bind (audioProcessor.parameters, minParameterId, maxParameterId, controlRegistry);
}

void OrvoSamplerAudioProcessorEditor::addToggle (CaptionedToggle& button, const juce::String& parameterId, juce::Colour onColour,
                                                 std::function<void()> onClick)
{
    auto& caption = button.caption;
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (OrvoLookAndFeel::toggleOutlineColourId, OrvoLookAndFeel::textDim);
    addAndMakeVisible (button);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (11.0f, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    button.bind (audioProcessor.parameters, parameterId, controlRegistry);
    button.onClick = std::move (onClick);
}

//==============================================================================
namespace
{
/** The parameter that shows the selected part's lane chance of each target, in target order. */
const juce::String* const chanceParameterIDs[numAutomationTargets] {
    &ParamIDs::generativeFilterCutoffAutomationChance,
    &ParamIDs::generativeFilterResonanceAutomationChance,
    &ParamIDs::generativeVolumeAutomationChance,
    &ParamIDs::generativePanAutomationChance,
};

const char* const automationRingTooltip =
    "Automation % - how often a Loop on this control plays each cycle. Right-click to edit the automation. "
    "An amber dot means you took the knob over: click the dot, or right-click > Resume Automation, to hand it back.";
} // namespace

void OrvoSamplerAudioProcessorEditor::addAutomationRing (AutomatableKnob& knob, AutomationTarget target)
{
    knob.ring.setTooltip (automationRingTooltip);
    addAndMakeVisible (knob.ring);
    knob.bindRing (audioProcessor.parameters, *chanceParameterIDs[target]);
    knob.ring.onResume = [this, target] { audioProcessor.automation.resumeAutomation (target); };
}

void OrvoSamplerAudioProcessorEditor::restoreRingTextsDue (juce::uint32 nowMillis)
{
    for (auto* knob : { &keyBand.cutoffKnob(), &keyBand.resonanceKnob(), &volumeKnob, &panKnob, &midiVolumeKnob, &midiPanKnob })
        knob->restoreTextIfDue (nowMillis);
}
