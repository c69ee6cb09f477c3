#pragma once

#include "ui/ArcSlider.h"
#include "ui/CircularHitTestSlider.h"
#include "ui/ControlRegistry.h"
#include "ui/VelocityInnerKnobSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Controls that own their link to a parameter: each binds itself (attachment and registry
    entry) in its own bind call, and since the link is a member of the control it goes before the
    control does. The window that holds them needs no order among its members for their sake.

    The window still styles them, adds them to itself and lays them out. Message thread only.
*/

/** The attachment and registry entry of one control. Binding again replaces both. */
template <class AttachmentType>
class ParameterBinding
{
public:
    template <class ControlType>
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, ControlType& control,
               ControlRegistry& registry)
    {
        attachment.reset();
        attachment = std::make_unique<AttachmentType> (tree, parameterId, control);
        control.setComponentID (parameterId);
        entry.enter (registry, control, parameterId);
    }

    /** Follows the parameter without naming the control as its control (a second view of it). */
    template <class ControlType>
    void follow (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, ControlType& control)
    {
        entry.leave();
        attachment.reset();
        attachment = std::make_unique<AttachmentType> (tree, parameterId, control);
    }

    void touched() const { entry.touched(); }
    const juce::String& getParameterId() const noexcept { return entry.getParameterId(); }

private:
    // The entry leaves the registry after the attachment has let go of the control.
    ControlRegistry::Entry entry;
    std::unique_ptr<AttachmentType> attachment;
};

//==============================================================================
/** A combo box bound to a choice parameter; its items must be in place before bind. */
class ParameterComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, ControlRegistry& registry)
    {
        binding.bind (tree, parameterId, *this, registry);
    }

private:
    ParameterBinding<juce::AudioProcessorValueTreeState::ComboBoxAttachment> binding;
};

/** A bound combo box with its caption, which the window attaches above it. */
class CaptionedComboBox : public ParameterComboBox
{
public:
    juce::Label caption;
};

/** A button of any kind bound to a switch parameter. */
template <class ButtonType>
class ParameterToggle : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, ControlRegistry& registry)
    {
        binding.bind (tree, parameterId, *this, registry);
    }

private:
    ParameterBinding<juce::AudioProcessorValueTreeState::ButtonAttachment> binding;
};

/** A bound text button with the caption the window places beside it. */
class CaptionedToggle : public ParameterToggle<juce::TextButton>
{
public:
    explicit CaptionedToggle (const juce::String& captionText) : caption ({}, captionText) {}

    juce::Label caption;
};

//==============================================================================
/** A knob: its slider, its caption and its binding. A drag on the knob tells the registry. */
template <class SliderType>
class ParameterKnob
{
public:
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, ControlRegistry& registry)
    {
        binding.bind (tree, parameterId, slider, registry);
        slider.onDragStart = [this] { touched(); };
    }

    void touched() const { binding.touched(); }
    const juce::String& getParameterId() const noexcept { return binding.getParameterId(); }

    SliderType slider;
    juce::Label caption;

private:
    ParameterBinding<juce::AudioProcessorValueTreeState::SliderAttachment> binding;
};

/** A rotary knob with its text box below. */
class RotaryKnob : public ParameterKnob<juce::Slider>
{
public:
    RotaryKnob();
};

/** A knob that takes clicks only within 26 px of its centre or on its text box, leaving the band
    around it to the automation ring drawn there. */
class TickKnob : public ParameterKnob<VelocityInnerKnobSlider>
{
public:
    TickKnob();
};

/** A knob drawn as an arc of the ring around the master gain knob, without a text box. Angles
    follow juce's rotary convention; an end angle below the start angle makes the value grow
    anticlockwise. */
class ArcKnob : public ParameterKnob<ArcSlider>
{
public:
    ArcKnob (float arcRadius, float innerHitRadius, float outerHitRadius, float startAngle, float endAngle);
};

/** The master gain knob: clicks count inside its circle and on its text box strip. */
class CircularKnob : public ParameterKnob<CircularHitTestSlider>
{
public:
    CircularKnob();
};
