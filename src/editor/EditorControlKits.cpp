#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "processor/ParamIDs.h"

#include <algorithm>

// The knob bundles, the factories that bind them to parameters, the arc knobs' value bubble and
// the master gain's step buttons.

namespace
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

void styleRotary (juce::Slider& slider, bool withTextBox, int textBoxWidth = 75, int textBoxHeight = 23)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (withTextBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, textBoxWidth, textBoxHeight);
}

void styleCaption (juce::Label& caption, const juce::String& text, float fontHeight)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (fontHeight, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
}

} // namespace

OrvoSamplerAudioProcessorEditor::KnobControl::KnobControl()
{
    styleRotary (slider, true);
}

OrvoSamplerAudioProcessorEditor::TickKnobControl::TickKnobControl()
{
    styleRotary (slider, true);
}

OrvoSamplerAudioProcessorEditor::ArcKnobControl::ArcKnobControl (float arcRadius, float innerHitRadius, float outerHitRadius,
                                                                 float startAngle, float endAngle)
{
    slider.arcRadius = arcRadius;
    slider.hitInnerRadius = innerHitRadius;
    slider.hitOuterRadius = outerHitRadius;
    slider.arcStartAngle = startAngle;
    slider.arcEndAngle = endAngle;
    styleRotary (slider, false);
    slider.setRotaryParameters (startAngle, endAngle, true);
}

OrvoSamplerAudioProcessorEditor::CircularKnobControl::CircularKnobControl()
{
    styleRotary (slider, true);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::bindSlider (juce::Slider& slider, const juce::String& parameterId,
                                                  std::unique_ptr<Attachment>& attachment)
{
    attachment.reset();
    attachment = std::make_unique<Attachment> (audioProcessor.parameters, parameterId, slider);
    controlParameterIds[&slider] = parameterId;
}

void OrvoSamplerAudioProcessorEditor::pickForMidiLearn (const juce::String& parameterId)
{
    auto& map = audioProcessor.externalControlMap;
    if (map.isLearning())
        map.setPendingLearnParamID (parameterId);
}

void OrvoSamplerAudioProcessorEditor::addCaptionedKnob (juce::Slider& slider, juce::Label& caption, const juce::String& captionText,
                                                        const juce::String& parameterId,
                                                        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment)
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 23);
    slider.setComponentID (parameterId);
    addAndMakeVisible (slider);
    styleCaption (caption, captionText, 16.0f);
    caption.attachToComponent (&slider, false);
    addAndMakeVisible (caption);
    bindSlider (slider, parameterId, attachment);
    slider.onDragStart = [this, parameterId] { pickForMidiLearn (parameterId); };
}

void OrvoSamplerAudioProcessorEditor::addKnob (KnobControl& control, const juce::String& parameterId,
                                               const juce::String& caption, juce::Colour colour)
{
    control.slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    addCaptionedKnob (control.slider, control.caption, caption, parameterId, control.attachment);
}

void OrvoSamplerAudioProcessorEditor::addTickKnob (TickKnobControl& control, const juce::String& parameterId, const juce::String& caption)
{
    addCaptionedKnob (control.slider, control.caption, caption, parameterId, control.attachment);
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
    bindSlider (slider, parameterId, control.attachment);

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
    slider.onDragStart = [this, &control, parameterId, arcOnLeft, bubbleLeft]
    {
        pickForMidiLearn (parameterId);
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
    bindSlider (control.slider, parameterId, control.attachment);
    control.slider.onDragStart = [this, parameterId] { pickForMidiLearn (parameterId); };
}

void OrvoSamplerAudioProcessorEditor::addCombo (juce::ComboBox& box, const juce::String& parameterId,
                                                std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment,
                                                const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.parameters, parameterId, box);
    box.setComponentID (parameterId);
    controlParameterIds[&box] = parameterId;
}

void OrvoSamplerAudioProcessorEditor::addCaptionedCombo (juce::ComboBox& box, juce::Label& caption, const juce::String& captionText,
                                                         const juce::String& parameterId,
                                                         std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment,
                                                         const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    styleCaption (caption, captionText, 13.0f);
    caption.attachToComponent (&box, false);
    addAndMakeVisible (caption);
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.parameters, parameterId, box);
    box.setComponentID (parameterId);
    controlParameterIds[&box] = parameterId;
}

void OrvoSamplerAudioProcessorEditor::addVelocityRangeKnob (VelocityRangeKnob& knob, const juce::String& minParameterId,
                                                            const juce::String& maxParameterId, const juce::String& caption)
{
    addAndMakeVisible (knob);
    knob.captionLabel.setText (caption, juce::dontSendNotification);
    knob.captionLabel.attachToComponent (&knob, false);
    knob.captionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (knob.captionLabel);
    knob.ringSlider.setComponentID (minParameterId);
    knob.innerSlider.setComponentID (maxParameterId);
    bindSlider (knob.ringSlider, minParameterId, knob.minAttachment);
    bindSlider (knob.innerSlider, maxParameterId, knob.maxAttachment);
    knob.refreshValueLabel();
    knob.ringSlider.onDragStart = [this, minParameterId] { pickForMidiLearn (minParameterId); };
    knob.innerSlider.onDragStart = [this, maxParameterId] { pickForMidiLearn (maxParameterId); };
}

void OrvoSamplerAudioProcessorEditor::addToggle (juce::TextButton& button, juce::Label& caption, const juce::String& parameterId,
                                                 std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                                                 juce::Colour onColour, std::function<void()> onClick)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setColour (OrvoLookAndFeel::toggleOutlineColourId, OrvoLookAndFeel::textDim);
    addAndMakeVisible (button);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (11.0f, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (audioProcessor.parameters, parameterId, button);
    button.setComponentID (parameterId);
    controlParameterIds[&button] = parameterId;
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

void OrvoSamplerAudioProcessorEditor::addAutomationRing (AutomationChanceRingSlider& ring, TickKnobControl& knob, AutomationTarget target,
                                                         std::unique_ptr<Attachment>& ringAttachment, RingDisplay& display)
{
    ring.setTooltip (automationRingTooltip);
    addAndMakeVisible (ring);
    ringAttachment.reset();
    ringAttachment = std::make_unique<Attachment> (audioProcessor.parameters, *chanceParameterIDs[target], ring);

    ring.onResume = [this, target] { audioProcessor.automation.resumeAutomation (target); };

    // The ring has no text box of its own: while it is dragged the knob's box shows the chance,
    // and the knob's own text comes back a moment after the last release, so that a quick second
    // drag does not make the box flicker between the two.
    auto& knobSlider = knob.slider;
    ring.onDragStart = [this, &ring, &knobSlider, &display]
    {
        if (! display.showingChance)
            display.savedTextFromValue = knobSlider.textFromValueFunction;

        display.showingChance = true;
        ++display.generation;
        showRingChance (ring, knobSlider);
    };
    ring.onValueChange = [this, &ring, &knobSlider, &display]
    {
        if (display.showingChance)
            showRingChance (ring, knobSlider);
    };
    ring.onDragEnd = [this, &knobSlider, &display]
    {
        const int generation = ++display.generation;
        pendingRingTextRestores.push_back ({ &display, &knobSlider, generation,
                                             juce::Time::getMillisecondCounter() + ringTextRestoreDelayMs });
        if (! ringTextRestoreTimer.isTimerRunning())
            ringTextRestoreTimer.startTimer ((int) ringTextRestoreDelayMs);
    };
}

void OrvoSamplerAudioProcessorEditor::showRingChance (AutomationChanceRingSlider& ring, juce::Slider& knob)
{
    // The ring's own value rather than the one handed in: the knob asks for its own value's text.
    knob.textFromValueFunction = [&ring] (double) { return juce::String (juce::roundToInt (ring.getValue() * 100.0)) + " %"; };
    knob.updateText();
}

void OrvoSamplerAudioProcessorEditor::restoreRingTextsDue (juce::uint32 nowMillis)
{
    auto isDue = [nowMillis] (const PendingRingTextRestore& pending) { return (int) (nowMillis - pending.dueMillis) >= 0; };

    for (const auto& pending : pendingRingTextRestores)
    {
        // A drag started since this one ended owns the text now; its own end brings the restore.
        if (isDue (pending) && pending.display->generation == pending.generation)
        {
            pending.display->showingChance = false;
            pending.knob->textFromValueFunction = pending.display->savedTextFromValue;
            pending.knob->updateText();
        }
    }

    pendingRingTextRestores.erase (std::remove_if (pendingRingTextRestores.begin(), pendingRingTextRestores.end(), isDue),
                                   pendingRingTextRestores.end());
}

void OrvoSamplerAudioProcessorEditor::RingTextRestoreTimer::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    editor.restoreRingTextsDue (now);

    auto& pending = editor.pendingRingTextRestores;
    if (pending.empty())
    {
        stopTimer();
        return;
    }

    juce::uint32 wait = ringTextRestoreDelayMs;
    for (const auto& restore : pending)
        wait = juce::jmin (wait, restore.dueMillis - now);
    startTimer (juce::jmax (1, (int) wait));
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
