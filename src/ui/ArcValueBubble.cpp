#include "ui/ArcValueBubble.h"

#include "ui/OrvoLookAndFeel.h"

ArcValueBubble::~ArcValueBubble() = default;

void ArcValueBubble::paint (juce::Graphics& g)
{
    constexpr auto pointerLength = 6.0f;
    constexpr auto pointerHalfHeight = 5.0f;
    const auto height = (float) getHeight();
    const juce::Rectangle<float> body (pointsRight ? 0.0f : pointerLength, 0.0f,
                                       juce::jmax ((float) getWidth() - pointerLength, 0.0f), height);
    const auto mid = height * 0.5f;

    juce::Path shape;
    shape.addRoundedRectangle (body, 4.0f);

    if (pointsRight)
        shape.addTriangle (body.getRight(), mid - pointerHalfHeight, body.getRight(), mid + pointerHalfHeight,
                           body.getRight() + pointerLength, mid);
    else
        shape.addTriangle (pointerLength, mid - pointerHalfHeight, pointerLength, mid + pointerHalfHeight, 0.0f, mid);

    g.setColour (OrvoLookAndFeel::panelRaised);
    g.fillPath (shape);
    g.setColour (OrvoLookAndFeel::textDim);
    g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (OrvoLookAndFeel::textLight);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (text, body.getSmallestIntegerContainer(), juce::Justification::centred, true);
}
