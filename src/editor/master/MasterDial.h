#pragma once

#include "editor/ControlHelp.h"
#include "ui/ArcValueBubble.h"
#include "ui/ParameterControls.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The dial in the middle of the window: the master gain knob with its -dB and +dB buttons, and
    the four envelope arcs around it (Attack and Release on the outer ring, Decay and Sustain on
    the inner one; the right-hand arcs run anticlockwise so that every value rises upwards).

    The dial owns those controls, their captions and the bubble that shows the value of the arc
    under the mouse (or being dragged) beside the gain knob. The arcs overlap each other and the
    gain knob: they are stacked Attack, Decay, Sustain, Release, then the gain knob, the bubble and
    the buttons, and each one takes only the presses on its own ring. The dial takes no clicks of
    its own, so a press between its controls reaches whatever lies under it.

    Every control binds itself to its parameter and enters the registry it is given, so help
    texts, MIDI learn and the control menus find it.

    Message thread only.
*/
class MasterDial : public juce::Component
{
public:
    /** Builds, binds and styles the controls. parameters and registry must outlive the dial. */
    MasterDial (juce::AudioProcessorValueTreeState& parameters, ControlRegistry& registry);

    /** Places the dial in its parent around centre, for a ring of the given diameter. */
    void placeAround (juce::Point<int> centre, float diameter);

    /** Gives the -dB and +dB buttons their help texts through offer. */
    void applyControlHelp (const ControlHelp::Offer& offer);

    /** Colours the four envelope arcs. */
    void setArcColour (juce::Colour colour);

    /** One step of the master gain in dB, clamped to its range, as one undoable gesture. */
    void nudgeGain (float decibels);

    enum class Arc { attack, decay, sustain, release };

    CircularKnob& gainKnob() noexcept { return gain; }
    ArcKnob& arcKnob (Arc which) noexcept;
    juce::TextButton& gainDownButton() noexcept { return gainDown; }
    juce::TextButton& gainUpButton() noexcept { return gainUp; }
    ArcValueBubble& valueBubble() noexcept { return bubble; }

private:
    void addArcKnob (ArcKnob& control, const juce::String& parameterId, const juce::String& caption, juce::Colour colour,
                     bool arcOnLeft, bool bubbleLeft);
    void showArcValueBubble (ArcKnob& control, bool arcOnLeft, bool bubbleLeft);
    void hideArcValueBubble();

    juce::AudioProcessorValueTreeState& parameters;
    ControlRegistry& registry;

    ArcKnob attack { 125.0f, 105.0f, 145.0f, 4.0666f, 5.8818f };
    ArcKnob decay { 85.0f, 70.0f, 100.0f, 4.2935f, 5.6549f };
    ArcKnob sustain { 85.0f, 70.0f, 100.0f, 1.9897f, 0.6283f };
    ArcKnob release { 125.0f, 105.0f, 145.0f, 2.2166f, 0.4014f };
    CircularKnob gain;
    ArcValueBubble bubble;
    ArcKnob* activeArcKnob = nullptr;
    juce::TextButton gainDown { "-dB" }, gainUp { "+dB" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterDial)
};
