/*
 * Paints a tab in two stages, a background from the skin or else a rounded path, then the caption,
 * both placed in one rectangle that depends on the toggle state.
 */
#include "ui/FolderTabButton.h"

#include "ui/OrvoLookAndFeel.h"

FolderTabButton::~FolderTabButton() = default;

void FolderTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    auto tab = getLocalBounds().toFloat();

    // An unselected tab loses 22% of its height from the top: one 30 pixels high starts 6.6 pixels
    // down. The caption is centred in what is left, so it moves down with the shape.
    if (! on)
        tab = tab.withTrimmedTop (tab.getHeight() * 0.22f);

    auto textColour = on ? juce::Colours::white : OrvoLookAndFeel::textDim;
    const auto* orvo = dynamic_cast<const OrvoLookAndFeel*> (&getLookAndFeel());

    // The path is drawn when another look and feel is in use or when drawSkinnedControl returns
    // false.
    if (orvo == nullptr || ! orvo->drawSkinnedControl (g, "tab", tab, isMouseOver (false), isDown(), on))
    {
        juce::Path shape;
        shape.addRoundedRectangle (tab.getX(), tab.getY(), tab.getWidth(), tab.getHeight(), 6.0f, 6.0f,
                                   true, true, false, false);

        g.setColour (on ? OrvoLookAndFeel::panelRaised.brighter (0.04f) : OrvoLookAndFeel::panelRaised);
        g.fillPath (shape);

        if (on)
        {
            const auto onColour = findColour (juce::TextButton::buttonOnColourId);
            g.setColour (onColour.withAlpha ((juce::uint8) 0x2E));
            g.fillPath (shape);
            g.setColour (onColour);
            g.strokePath (shape, juce::PathStrokeType (1.6f));
        }
        else
        {
            g.setColour (OrvoLookAndFeel::textDim);
            g.strokePath (shape, juce::PathStrokeType (1.0f));
        }
    }

    g.setColour (textColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (getButtonText(), tab.toNearestInt(), juce::Justification::centred, true);
}
