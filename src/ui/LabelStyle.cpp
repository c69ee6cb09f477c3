/*
 * Sets fonts, colours and text on labels the caller owns, with the paragraph style built on the
 * general one.
 */
#include "ui/LabelStyle.h"

#include "ui/OrvoLookAndFeel.h"

void LabelStyle::apply (juce::Label& label, float height, bool bold, juce::Colour colour)
{
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setColour (juce::Label::textColourId, colour);
}

void LabelStyle::explanation (juce::Label& label, const juce::String& text)
{
    // The text is set without telling the label's listeners, as no user edit took place.
    label.setText (text, juce::dontSendNotification);
    apply (label, 13.0f, false, OrvoLookAndFeel::textDim);
    label.setJustificationType (juce::Justification::topLeft);
}
