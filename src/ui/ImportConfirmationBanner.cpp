#include "ui/ImportConfirmationBanner.h"

ImportConfirmationBanner::ImportConfirmationBanner()
{
    messageLabel.setFont (juce::Font (14.0f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    // The message is a sentence the user must read whole: it is cut, never squeezed.
    messageLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (messageLabel);

    // The confirm button is always drawn "on", so that it stands out in green.
    confirmButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF4FD3AC));
    confirmButton.setClickingTogglesState (false);
    confirmButton.setToggleState (true, juce::dontSendNotification);

    confirmButton.onClick = [this]
    {
        if (onConfirm)
            onConfirm();
    };
    discardButton.onClick = [this]
    {
        if (onDiscard)
            onDiscard();
        setVisible (false);
    };
    pitchUpButton.onClick = [this]
    {
        if (onPitchUp)
            onPitchUp();
    };
    pitchDownButton.onClick = [this]
    {
        if (onPitchDown)
            onPitchDown();
    };

    for (auto* button : { &confirmButton, &discardButton, &pitchUpButton, &pitchDownButton })
        addAndMakeVisible (button);

    setVisible (false);
}

ImportConfirmationBanner::~ImportConfirmationBanner() = default;

void ImportConfirmationBanner::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xF01B1E25));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (0xFF9B7BFF));
    g.drawRoundedRectangle (bounds.reduced (0.75f), 8.0f, 1.5f);
}

void ImportConfirmationBanner::resized()
{
    auto area = getLocalBounds().reduced (14, 8);
    auto strip = area.removeFromRight (juce::jmin (380, area.getWidth()));

    // Taken from the right, so that the leftmost cells shrink first when the banner is narrow.
    discardButton.setBounds (strip.removeFromRight (90).reduced (4));
    confirmButton.setBounds (strip.removeFromRight (130).reduced (4));
    pitchUpButton.setBounds (strip.removeFromRight (75).reduced (4));
    pitchDownButton.setBounds (strip.removeFromRight (75).reduced (4));

    area.removeFromRight (10);
    messageLabel.setBounds (area);
}
