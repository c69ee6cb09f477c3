#pragma once

#include "ui/ControlRegistry.h"
#include "ui/ParameterControls.h"
#include "ui/VelocityInnerKnobSlider.h"
#include "ui/VelocityRingSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

/**
    Edits a part's velocity range with one knob: the outer ring sets the softest velocity, the
    inner disc the loudest, and the label underneath shows the range ("20-100", or "64" when both
    ends meet) and takes typed entry in the same form.

    Typed text sets the ring to the first number and the disc to the second as typed, without
    reordering; the label always shows the smaller number first. Text that is not one or two whole
    numbers in 1..127 changes nothing: it is refused through onInvalidEntry and the label returns
    to the current range. Long digit strings are refused as soon as they pass 127, so no typed
    number can overflow into a valid-looking value.

    bind links the ring to the part's minimum and the disc to its maximum velocity parameter and
    enters both sliders in the registry, like the other controls of the kit (ParameterControls.h):
    the sliders' ranges come from those parameters, a drag on either tells the registry, and the
    links are members declared last, so they go before the sliders they hold. The window styles
    the caption and places it. Message thread only.
*/
class VelocityRangeKnob : public juce::Component
{
public:
    /** The two numbers of a typed entry, in the order typed: first for the ring, second for the
        disc. */
    struct TypedRange
    {
        int ring = 0;
        int inner = 0;
    };

    static constexpr int lowestVelocity = 1;
    static constexpr int highestVelocity = 127;

    VelocityRangeKnob();
    ~VelocityRangeKnob() override;

    VelocityRingSlider ringSlider;
    VelocityInnerKnobSlider innerSlider;
    juce::Label captionLabel;
    juce::Label valueLabel;

    /** Binds the ring to the lowest and the disc to the highest velocity parameter, enters both
        in the registry and shows the range. Binding again replaces both links. */
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& minParameterId,
               const juce::String& maxParameterId, ControlRegistry& registry);

    /** Called when typed text is refused, before the label is restored. Shows the "Invalid
        Velocity" alert unless replaced. */
    std::function<void()> onInvalidEntry;

    /** Rewrites the value label from the two sliders, smaller value first, without notifying. */
    void refreshValueLabel();

    /** Applies typed text to the sliders; returns false, changing no value, when the text is
        refused (onInvalidEntry is then called and the label restored). */
    bool applyTypedText (const juce::String& text);

    /** Reads "n" or "a-b" (spaces allowed around the numbers and around the text); empty when the
        text is anything else or a number lies outside 1..127. */
    static std::optional<TypedRange> parseTypedRange (const juce::String& text);

    /** The asynchronous "Invalid Velocity" warning with the accepted range. */
    static void showInvalidVelocityAlert();

    void resized() override;

private:
    ParameterBinding<juce::AudioProcessorValueTreeState::SliderAttachment> minBinding, maxBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocityRangeKnob)
};
