/*
 * Paints the button in layers from back to front: face, tint when on, beat glow, outline, then
 * glyph. The toggle state picks the tint and glyph colours, while blinkLevel and blinkOnDownbeat
 * affect only the glow and outline, so a flash leaves the glyph unchanged.
 */
#include "ui/MetronomeIconButton.h"

#include "ui/OrvoLookAndFeel.h"

MetronomeIconButton::~MetronomeIconButton() = default;

void MetronomeIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    const auto onColour = findColour (juce::TextButton::buttonOnColourId);
    const auto bounds = getLocalBounds().toFloat();
    // Inset by a pixel so the resting outline, centred on this edge, is not clipped.
    const auto box = bounds.reduced (1.0f);
    constexpr auto corner = 6.0f;

    g.setColour (shouldDrawButtonAsDown ? OrvoLookAndFeel::panelShadow : OrvoLookAndFeel::panelRaised);
    g.fillRoundedRectangle (box, corner);

    if (on)
    {
        g.setColour (onColour.withAlpha ((juce::uint8) 0x52));
        g.fillRoundedRectangle (box, corner);
    }

    const auto base = OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) (shouldDrawButtonAsHighlighted ? 0x99 : 0x59));
    const auto flash = blinkOnDownbeat ? juce::Colours::white : onColour.brighter (0.5f);

    if (blinkLevel > 0.0f)
    {
        // Full level gives 0.35 * 255, rounded to 89; the limit keeps a large level from wrapping
        // in the 8-bit cast.
        const auto glowAlpha = juce::jlimit (0, 255, juce::roundToInt (blinkLevel * 0.35f * 255.0f));
        g.setColour (flash.withAlpha ((juce::uint8) glowAlpha));
        g.drawRoundedRectangle (box, corner, 4.0f);
    }

    // Level 0 leaves the dim base 1 pixel wide; level 1 gives the pure flash colour at 2.6 pixels.
    g.setColour (base.interpolatedWith (flash, blinkLevel));
    g.drawRoundedRectangle (box, corner, 1.0f + 1.6f * blinkLevel);

    const auto glyph = bounds.reduced (bounds.getWidth() * 0.28f, bounds.getHeight() * 0.22f);
    const auto gx = glyph.getX();
    const auto gy = glyph.getY();
    const auto gw = glyph.getWidth();
    const auto gh = glyph.getHeight();
    const auto glyphColour = on ? onColour.brighter (0.5f) : OrvoLookAndFeel::textDim;

    juce::Path body;
    body.addTriangle (gx + gw * 0.5f, gy, gx + gw, gy + gh, gx, gy + gh);
    g.setColour (glyphColour.withAlpha ((juce::uint8) (on ? 0xE6 : 0x99)));
    g.strokePath (body, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const juce::Line<float> pendulum (gx + gw * 0.5f, gy + gh, gx + gw * 0.18f, gy - gh * 0.08f);
    // Measured from the bottom centre, so the weight sits about a third of the way down the glyph.
    const auto weight = pendulum.getPointAlongLineProportionally (0.62f);
    constexpr auto weightDiameter = 5.2f;
    g.setColour (glyphColour);
    g.drawLine (pendulum, 1.6f);
    g.fillEllipse (weight.x - weightDiameter * 0.5f, weight.y - weightDiameter * 0.5f, weightDiameter, weightDiameter);
}
