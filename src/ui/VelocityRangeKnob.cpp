/*
 * Keeps two stacked rotary sliders and one text label in step. A value change in either slider
 * rewrites the label from both; text typed into the label is parsed and then set on the sliders,
 * or refused as a whole. The sliders share one square, so their hit radii decide which of them a
 * click reaches.
 */
#include "ui/VelocityRangeKnob.h"

#include "ui/OrvoAlert.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
// A whole number in 1..127 written with digits only. The value is checked digit by digit, so a
// string of any length is refused once it passes the top of the range and never wraps around.
std::optional<int> parseVelocity (const juce::String& text)
{
    // Refuses a range with a side missing: "20-" and "-5" each hand over an empty string here.
    if (text.isEmpty())
        return std::nullopt;

    int value = 0;

    for (auto character : text)
    {
        if (character < '0' || character > '9')
            return std::nullopt;

        value = value * 10 + (int) (character - '0');

        // Checked after each digit: 1270 passes at 127 and is refused at the next digit. Leading
        // zeros do no harm, so 007 reads as 7.
        if (value > VelocityRangeKnob::highestVelocity)
            return std::nullopt;
    }

    if (value < VelocityRangeKnob::lowestVelocity)
        return std::nullopt;

    return value;
}
} // namespace

VelocityRangeKnob::VelocityRangeKnob()
    : onInvalidEntry (showInvalidVelocityAlert)
{
    // The disc is added second, so it lies in front and is asked first about a click; where its
    // hitTest declines, the ring behind gets its turn.
    for (auto* slider : { static_cast<juce::Slider*> (&ringSlider), static_cast<juce::Slider*> (&innerSlider) })
    {
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (slider);
    }

    captionLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    captionLabel.setJustificationType (juce::Justification::centred);

    valueLabel.setFont (juce::Font (14.0f));
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    valueLabel.setColour (juce::Label::backgroundColourId, OrvoLookAndFeel::panelShadow);
    valueLabel.setColour (juce::Label::outlineColourId, OrvoLookAndFeel::trackColour);
    // A single or double click opens the editor, and losing focus keeps the typed text.
    valueLabel.setEditable (true, true, false);
    addAndMakeVisible (valueLabel);

    valueLabel.onTextChange = [this] { applyTypedText (valueLabel.getText()); };
    ringSlider.onValueChange = [this] { refreshValueLabel(); };
    innerSlider.onValueChange = [this] { refreshValueLabel(); };

    refreshValueLabel();
}

VelocityRangeKnob::~VelocityRangeKnob() = default;

void VelocityRangeKnob::bind (juce::AudioProcessorValueTreeState& tree, const juce::String& minParameterId,
                              const juce::String& maxParameterId, ControlRegistry& registry)
{
    minBinding.bind (tree, minParameterId, ringSlider, registry);
    maxBinding.bind (tree, maxParameterId, innerSlider, registry);
    ringSlider.onDragStart = [this] { minBinding.touched(); };
    innerSlider.onDragStart = [this] { maxBinding.touched(); };
    refreshValueLabel();
}

void VelocityRangeKnob::refreshValueLabel()
{
    const auto ring = (int) ringSlider.getValue();
    const auto inner = (int) innerSlider.getValue();
    const auto lo = juce::jmin (ring, inner);
    const auto hi = juce::jmax (ring, inner);

    // Without notification, because valueLabel.onTextChange would otherwise feed this text back
    // through applyTypedText.
    valueLabel.setText (lo == hi ? juce::String (lo) : juce::String (lo) + "-" + juce::String (hi),
                        juce::dontSendNotification);
}

std::optional<VelocityRangeKnob::TypedRange> VelocityRangeKnob::parseTypedRange (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Splits at the first hyphen only: "20 - 100" gives 20 and 100, while "20-40-60" leaves
    // "40-60" as the second number, refused for its hyphen.
    const auto hyphen = trimmed.indexOfChar ('-');
    const auto first = parseVelocity (hyphen < 0 ? trimmed : trimmed.substring (0, hyphen).trim());
    const auto second = hyphen < 0 ? first : parseVelocity (trimmed.substring (hyphen + 1).trim());

    if (! first || ! second)
        return std::nullopt;

    return TypedRange { *first, *second };
}

bool VelocityRangeKnob::applyTypedText (const juce::String& text)
{
    // Both numbers are checked before either slider is touched, so a refusal never leaves half a
    // range applied.
    const auto range = parseTypedRange (text);

    if (! range)
    {
        if (onInvalidEntry)
            onInvalidEntry();
        refreshValueLabel();
        return false;
    }

    // No reordering: each slider takes its own number, and the label puts the smaller first.
    ringSlider.setValue (range->ring, juce::sendNotificationSync);
    innerSlider.setValue (range->inner, juce::sendNotificationSync);
    return true;
}

void VelocityRangeKnob::showInvalidVelocityAlert()
{
    OrvoAlert::showMessage (juce::MessageBoxIconType::WarningIcon, "Invalid Velocity", "Velocity Range: 1 to 127");
}

void VelocityRangeKnob::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto labelHeight = juce::jmin (height, 23);
    const auto knobHeight = height - labelHeight;

    valueLabel.setBounds (0, knobHeight, width, labelHeight);

    const auto side = juce::jmin (knobHeight, width);
    const auto half = (float) side / 2.0f;
    const juce::Rectangle<int> square (juce::roundToInt ((float) (width / 2) - half), juce::roundToInt ((float) (knobHeight / 2) - half),
                                       side, side);

    ringSlider.setBounds (square);
    innerSlider.setBounds (square);

    // At 80 by 103 the label takes 23 and half is 40, so the disc reaches 24 and the ring takes
    // 24.8 to 40.8. The disc's factor must stay below the ring's inner one, or the disc in front
    // would take the ring's clicks.
    ringSlider.ringRadius = 0.88f * half;
    ringSlider.hitInnerRadius = 0.62f * half;
    ringSlider.hitOuterRadius = 1.02f * half;
    innerSlider.hitRadius = 0.6f * half;
}
