/*
 * Draws the master section as a gain knob ringed by four envelope arcs, with two buttons that step
 * the gain. The arcs are large square sliders of equal size laid over one another and shifted
 * sideways, so each is told apart by radii that placeAround derives from the diameter. One value
 * bubble serves all four: activeArcKnob names the arc it belongs to, hovering or dragging claims
 * it, and leaving or letting go releases it. The owner calls placeAround to give the component its
 * bounds and its children their places.
 */
#include "editor/master/MasterDial.h"

#include "editor/CaptionStyle.h"
#include "editor/ValueTextFormats.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoLookAndFeel.h"

#include <cmath>
#include <utility>

namespace
{
/** The size of the value bubble. */
constexpr int bubbleWidth = 46, bubbleHeight = 22;
} // namespace

MasterDial::MasterDial (juce::AudioProcessorValueTreeState& parametersToUse, ControlRegistry& registryToUse)
    : parameters (parametersToUse), registry (registryToUse)
{
    setInterceptsMouseClicks (false, true);

    // The two flags say which side the arc is on and which side of its anchor the bubble lies.
    // Equal flags put the bubble outside the ring (attack, release), different ones inside it
    // (decay, sustain).
    addArcKnob (attack, ParamIDs::attack, "Attack", OrvoLookAndFeel::accentDarkOrange, true, true);
    addArcKnob (decay, ParamIDs::decay, "Decay", OrvoLookAndFeel::accentDarkYellow, true, false);
    addArcKnob (sustain, ParamIDs::sustain, "Sustain", OrvoLookAndFeel::accentDarkGreen, false, true);
    addArcKnob (release, ParamIDs::release, "Release", OrvoLookAndFeel::accentDarkOrange, false, false);

    gain.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 18);
    gain.slider.setColour (juce::Slider::rotarySliderFillColourId, OrvoLookAndFeel::accentBlue);
    gain.slider.setComponentID (ParamIDs::masterGain);
    // This equals 0.192 of a 250 px diameter and holds until placeAround scales it to the real
    // size.
    gain.slider.hitRadius = 48.0f;
    gain.slider.bottomHitStrip = 18;
    addAndMakeVisible (gain.slider);
    styleCaption (gain.caption, "Gain", 13.0f);
    gain.caption.attachToComponent (&gain.slider, false);
    addAndMakeVisible (gain.caption);
    gain.bind (parameters, ParamIDs::masterGain, registry);
    ValueTextFormat::decibels().applyTo (gain.slider);

    bubble.setAlwaysOnTop (true);
    // The bubble can appear under the pointer; if it took the mouse, the arc would get an exit and
    // hide it again.
    bubble.setInterceptsMouseClicks (false, false);
    addChildComponent (bubble);

    for (auto* button : { &gainDown, &gainUp })
    {
        button->getProperties().set ("skinStyle", "button");
        addAndMakeVisible (*button);
    }
    gainDown.onClick = [this] { nudgeGain (-1.0f); };
    gainUp.onClick = [this] { nudgeGain (1.0f); };
}

ArcKnob& MasterDial::arcKnob (Arc which) noexcept
{
    // With no default case, a compiler can warn when a new enumerator is not handled. Release
    // leaves through the final return, so every path yields a knob.
    switch (which)
    {
        case Arc::attack:  return attack;
        case Arc::decay:   return decay;
        case Arc::sustain: return sustain;
        case Arc::release: break;
    }
    return release;
}

// The centre is in the parent's coordinates. The order matters: the captions at the end read the
// arcs' new bounds and radii. At a diameter of 300 the area is 300 + 110 + 92 = 502 wide, and cx
// is 251, cy 150.
void MasterDial::placeAround (juce::Point<int> centre, float diameter)
{
    const float v = diameter;
    const int dial = juce::roundToInt (v);
    const std::pair<ArcKnob*, int> arcs[] { { &attack, -55 }, { &decay, -27 }, { &sustain, 27 }, { &release, 55 } };

    // The dial spans the outer arcs side by side, and the bubble's room beside them; inside it
    // the controls sit as if centre were (cx, cy).
    const auto area = juce::Rectangle<int> (dial + 2 * 55, dial).withCentre (centre).expanded (bubbleWidth, 0);
    setBounds (area);
    const int cx = centre.x - area.getX();
    const int cy = centre.y - area.getY();

    const int knobSide = juce::roundToInt (v * 0.464f);
    gain.slider.setBounds (cx - knobSide / 2, cy - knobSide / 2, knobSide, knobSide);
    gain.slider.hitRadius = 0.192f * v;
    // The buttons run from 66 to 36 px either side of the middle, level with the gain's text box.
    // That box is 60 px wide, which leaves 6 px between it and each button.
    gainDown.setBounds (cx - 66, gain.slider.getBottom() - 18, 30, 18);
    gainUp.setBounds (cx + 36, gain.slider.getBottom() - 18, 30, 18);

    for (auto [arc, offset] : arcs)
    {
        const bool outer = arc == &attack || arc == &release;
        arc->slider.setBounds (juce::Rectangle<int> (dial, dial).withCentre ({ cx + offset, cy }));
        // At 300 the outer arcs have a radius of 110.25 and a hit band from 100.5 to 120, the
        // inner ones 92.25 and 84 to 100.5. Keep each arc's radius between its two hit radii when
        // changing these factors.
        arc->slider.arcRadius = (outer ? 0.3675f : 0.3075f) * v;
        arc->slider.hitInnerRadius = (outer ? 0.335f : 0.28f) * v;
        arc->slider.hitOuterRadius = (outer ? 0.4f : 0.335f) * v;
    }

    // Each envelope caption sits just outside the start of its arc, turned a little further away
    // from the arc, then nudged clear of the neighbouring caption.
    struct ArcCaption { ArcKnob& arc; float startDegrees, turn; int moveX, moveY; };
    const ArcCaption arcCaptions[] { { attack, 233.0f, -0.16f, 2, -10 }, { decay, 246.0f, -0.16f, 15, 0 },
                                     { sustain, 114.0f, 0.16f, -15, 0 }, { release, 127.0f, 0.16f, -2, -10 } };
    for (const auto& c : arcCaptions)
    {
        // Angles run clockwise from the top, hence sin for x and minus cos for y. At 300 the
        // attack arc is centred on (196, 150) and its caption radius is 110.25 + 21.75 = 132; 233
        // degrees less 0.16 rad gives (105, 245), and the caption's corner lands at (67, 226).
        const float phi = juce::degreesToRadians (c.startDegrees) + c.turn;
        const float radius = c.arc.slider.arcRadius + 0.0725f * v;
        const auto arcCentre = c.arc.slider.getBounds().getCentre().toFloat();
        const int px = juce::roundToInt (arcCentre.x + radius * std::sin (phi));
        const int py = juce::roundToInt (arcCentre.y - radius * std::cos (phi));
        c.arc.caption.setBounds (px - 40 + c.moveX, py - 9 + c.moveY, 80, 18);
    }
}

// Replaces the separate colours the constructor gave the arcs; the gain knob keeps its own.
void MasterDial::setArcColour (juce::Colour colour)
{
    for (auto* arc : { &attack, &decay, &sustain, &release })
        arc->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
}

void MasterDial::addArcKnob (ArcKnob& control, const juce::String& parameterId, const juce::String& caption, juce::Colour colour,
                             bool arcOnLeft, bool bubbleLeft)
{
    auto& slider = control.slider;
    slider.setComponentID (parameterId);
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    addAndMakeVisible (slider);
    styleCaption (control.caption, caption, 12.0f);
    addAndMakeVisible (control.caption);
    control.bind (parameters, parameterId, registry);

    ValueTextFormat::travelTenths (slider).applyTo (slider);

    slider.onValueChange = [this, &control]
    {
        // Values also change without the pointer, from the host for example, and must not
        // overwrite the text of another arc's bubble.
        if (activeArcKnob == &control)
        {
            bubble.text = control.slider.getTextFromValue (control.slider.getValue());
            bubble.repaint();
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
    slider.onDragStart = [this, &control, arcOnLeft, bubbleLeft]
    {
        control.touched();
        showArcValueBubble (control, arcOnLeft, bubbleLeft);
    };
    slider.onDragEnd = [this, &control]
    {
        // Completes onMouseExit, which leaves the bubble up during a drag: a release outside the
        // knob brings no further exit, so the bubble is hidden here.
        if (activeArcKnob == &control && ! control.slider.isMouseOver())
            hideArcValueBubble();
    };
}

void MasterDial::showArcValueBubble (ArcKnob& control, bool arcOnLeft, bool bubbleLeft)
{
    constexpr int gap = 11;
    activeArcKnob = &control;

    const int cx = control.slider.getBounds().getCentreX();
    const int r = (int) control.slider.arcRadius;
    const auto gainBounds = gain.slider.getBounds();

    // Alike: the bubble sits outside the ring on the arc's side. Different: inside the ring, kept
    // from reaching further than one bubble past the gain knob.
    int x;
    // x is the bubble's near edge. At a diameter of 300 attack gives 196 - 110 - 11 = 75, so its
    // bubble covers 29 to 75. Decay gives the larger of 132 and 136, so its bubble covers 136 to
    // 182 and ends at the gain knob's edge.
    if (arcOnLeft == bubbleLeft)
        x = arcOnLeft ? cx - r - gap : cx + r + gap;
    else
        x = arcOnLeft ? juce::jmax (cx - r, gainBounds.getX() - bubbleWidth) : juce::jmin (cx + r, gainBounds.getRight() + bubbleWidth);

    bubble.pointsRight = bubbleLeft;
    bubble.text = control.slider.getTextFromValue (control.slider.getValue());
    bubble.setBounds (bubbleLeft ? x - bubbleWidth : x, gainBounds.getY() + gainBounds.getHeight() / 2 - bubbleHeight / 2,
                      bubbleWidth, bubbleHeight);
    bubble.setVisible (true);
    bubble.repaint();
    bubble.toFront (false);
}

void MasterDial::hideArcValueBubble()
{
    activeArcKnob = nullptr;
    bubble.setVisible (false);
}

void MasterDial::nudgeGain (float decibels)
{
    auto* parameter = parameters.getParameter (ParamIDs::masterGain);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const float current = range.convertFrom0to1 (parameter->getValue());
    // The step is added in decibels and then converted, since the range may be skewed. Near an end
    // it shortens: with a top of 6 dB, 5.4 would go to 6.
    const float target = juce::jlimit (range.start, range.end, current + decibels);

    // The gesture pair marks each click as one finished change for the host.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (target));
    parameter->endChangeGesture();
}

void MasterDial::applyControlHelp (const ControlHelp::Offer& offer)
{
    // The 1 dB in these texts is the step the constructor passes to nudgeGain; change them
    // together.
    offer (gainDown, "-dB: lowers the master gain by 1 dB.");
    offer (gainUp, "+dB: raises the master gain by 1 dB.");
}
