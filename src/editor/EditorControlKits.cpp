#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "processor/ParamIDs.h"

#include <algorithm>

// Adding the bound controls to the window and styling them, the arc knobs' value bubble, the
// automation rings and the master gain's step buttons. Each control binds itself.

namespace
{
void styleCaption (juce::Label& caption, const juce::String& text, float fontHeight)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (fontHeight, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
}

} // namespace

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

void OrvoSamplerAudioProcessorEditor::addArcKnob (ArcKnobControl& control, const juce::String& parameterId, const juce::String& caption,
                                                  juce::Colour colour, bool arcOnLeft, bool bubbleLeft)
{
    auto& slider = control.slider;
    slider.setComponentID (parameterId);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    addAndMakeVisible (slider);
    styleCaption (control.caption, caption, 12.0f);
    addAndMakeVisible (control.caption);
    control.bind (audioProcessor.parameters, parameterId, controlRegistry);

    ValueTextFormat::travelTenths (slider).applyTo (slider);

    slider.onValueChange = [this, &control]
    {
        if (activeArcKnob == &control)
        {
            arcValueBubble.text = control.slider.getTextFromValue (control.slider.getValue());
            arcValueBubble.repaint();
        }
    };
    slider.onMouseEnter = [this, &control, arcOnLeft, bubbleLeft] { showArcValueBubble (control, arcOnLeft, bubbleLeft); };
    slider.onMouseExit = [this, &control]
    {
        if (activeArcKnob != &control)
            return;
        // While a button is held on the knob the drag goes on outside it, and so does the bubble.
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.getComponentUnderMouse() == &control.slider && source.isDragging())
                return;
        if (control.slider.isMouseButtonDown())
            return;
        hideArcValueBubble();
    };
    slider.onDragStart = [this, &control, arcOnLeft, bubbleLeft]
    {
        control.touched();
        showArcValueBubble (control, arcOnLeft, bubbleLeft);
    };
    slider.onDragEnd = [this, &control]
    {
        if (activeArcKnob == &control && ! control.slider.isMouseOver())
            hideArcValueBubble();
    };
}

void OrvoSamplerAudioProcessorEditor::showArcValueBubble (ArcKnobControl& control, bool arcOnLeft, bool bubbleLeft)
{
    constexpr int bubbleWidth = 46, bubbleHeight = 22, gap = 11;
    activeArcKnob = &control;

    const int cx = getLocalArea (control.slider.getParentComponent(), control.slider.getBounds()).getCentreX();
    const int r = (int) control.slider.arcRadius;
    const auto gain = getLocalArea (masterGainKnob.slider.getParentComponent(), masterGainKnob.slider.getBounds());

    // Alike: the bubble sits outside the ring on the arc's side. Different: inside the ring, kept
    // from reaching further than one bubble past the gain knob.
    int x;
    if (arcOnLeft == bubbleLeft)
        x = arcOnLeft ? cx - r - gap : cx + r + gap;
    else
        x = arcOnLeft ? juce::jmax (cx - r, gain.getX() - bubbleWidth) : juce::jmin (cx + r, gain.getRight() + bubbleWidth);

    arcValueBubble.pointsRight = bubbleLeft;
    arcValueBubble.text = control.slider.getTextFromValue (control.slider.getValue());
    arcValueBubble.setBounds (bubbleLeft ? x - bubbleWidth : x, gain.getY() + gain.getHeight() / 2 - bubbleHeight / 2,
                              bubbleWidth, bubbleHeight);
    arcValueBubble.setVisible (true);
    arcValueBubble.repaint();
    arcValueBubble.toFront (false);
}

void OrvoSamplerAudioProcessorEditor::hideArcValueBubble()
{
    activeArcKnob = nullptr;
    arcValueBubble.setVisible (false);
}

void OrvoSamplerAudioProcessorEditor::addCircularKnob (CircularKnobControl& control, const juce::String& parameterId,
                                                       const juce::String& caption, juce::Colour colour, float hitRadius)
{
    control.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
    control.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    control.slider.setComponentID (parameterId);
    control.slider.hitRadius = hitRadius;
    control.slider.bottomHitStrip = 18;
    addAndMakeVisible (control.slider);
    styleCaption (control.caption, caption, 13.0f);
    control.caption.attachToComponent (&control.slider, false);
    addAndMakeVisible (control.caption);
    control.bind (audioProcessor.parameters, parameterId, controlRegistry);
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

//==============================================================================
void OrvoSamplerAudioProcessorEditor::nudgeParameter (float amount)
{
    auto* parameter = audioProcessor.parameters.getParameter (ParamIDs::masterGain);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float current = range.convertFrom0to1 (parameter->getValue());
    const float target = juce::jlimit (range.start, range.end, current + amount);

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (target));
    parameter->endChangeGesture();
}
