/*
 * Paints a label with an optional combo-style box and tracks hover over it. The box goes down
 * before the base label's text and the chevron after it, so neither covers the text. paint stores
 * the chevron's rectangle in arrowArea, and mouseMove tests only that it has a size. A change of
 * arrowHot triggers the repaint that picks the brighter colours.
 */
#include "ui/PartReadoutLabel.h"

PartReadoutLabel::~PartReadoutLabel() = default;

void PartReadoutLabel::paint (juce::Graphics& g)
{
    auto& lookAndFeel = getLookAndFeel();

    if (showsDropdown)
    {
        const auto width = (float) getWidth();
        const auto height = (float) getHeight();
        // The half-pixel inset centres the 1-pixel outline on whole pixels; jmax stops a tiny
        // label from giving a negative size.
        const juce::Rectangle<float> box (0.5f, 3.0f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 6.0f, 0.0f));

        g.setColour (lookAndFeel.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (box, 3.0f);

        auto outline = lookAndFeel.findColour (juce::ComboBox::outlineColourId);
        // The cap comes before the cast to 8 bits: alpha 200 gives 320, which would wrap to 64.
        if (arrowHot)
            outline = outline.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (outline.getAlpha() * 1.6f)));
        g.setColour (outline);
        g.drawRoundedRectangle (box, 3.0f, 1.0f);

        // For a 120 x 24 label the box ends at x 119.5 and the chevron starts at (95.5, 9.5).
        arrowArea = { box.getRight() - 24.0f, box.getCentreY() - 2.5f, 9.0f, 5.0f };
    }

    juce::Label::paint (g);

    if (showsDropdown && getText().isNotEmpty())
    {
        juce::Path chevron;
        chevron.startNewSubPath (arrowArea.getX(), arrowArea.getY());
        chevron.lineTo (arrowArea.getCentreX(), arrowArea.getBottom());
        chevron.lineTo (arrowArea.getRight(), arrowArea.getY());

        auto arrow = lookAndFeel.findColour (juce::ComboBox::arrowColourId);
        if (arrowHot)
            arrow = arrow.withBrightness (juce::jmin (1.0f, arrow.getBrightness() * 1.6f));
        g.setColour (arrow);
        g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void PartReadoutLabel::mouseMove (const juce::MouseEvent& e)
{
    const auto hot = showsDropdown && arrowArea.getWidth() > 0.0f && arrowArea.getHeight() > 0.0f
                  && e.x >= 0 && e.x < getWidth() && e.y >= 0 && e.y < getHeight();

    if (hot != arrowHot)
    {
        arrowHot = hot;
        setMouseCursor (hot ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void PartReadoutLabel::mouseExit (const juce::MouseEvent&)
{
    if (arrowHot)
    {
        arrowHot = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
        repaint();
    }
}
