#pragma once

#include "editor/structure/RingMenuPrompts.h"
#include "model/AutomationLane.h"
#include "ui/AutomatableKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>
#include <vector>

class AutomationRecording;
class ControlRegistry;
class EditorPrompts;
class GenerativeEngine;
class PartParameterMirror;
class ProcessorTransport;
class ToolWindowTracker;
class UndoHistory;

/**
    The knobs an automation lane drives, seen as one set wherever they sit in the window: Cutoff
    and Resonance in the keyboard band, Volume and Pan on the Generative and MIDI pages.

    It gives each knob's ring its lane commands (the menu through the prompts, the lane editor,
    and for Volume and Pan a clear that first asks where the knob should stay), opens the selected
    part's lane editor in a call-out (one at a time), and from the window's animation shows each
    lane's value on its knob and each lane's state on its ring, and gives a knob its own text back
    a moment after its ring was dragged. It owns none of the knobs: the components that lay them
    out do, and they outlive it.

    Message thread only.
*/
class AutomationKnobs
{
public:
    /** The processor topics the lanes live in; all must outlive the set. */
    struct Topics
    {
        AutomationRecording& automation;
        GenerativeEngine& engine;
        UndoHistory& undoHistory;
        juce::AudioProcessorValueTreeState& parameters;
        PartParameterMirror& parameterMirror;
        ProcessorTransport& transport;
    };

    using Knob = std::pair<AutomatableKnob*, AutomationTarget>;

    /** Gives every knob's ring its commands. The knobs, the registry (which names each knob's
        parameter), the prompts, the tracker and the window (where the lane editor's call-out
        points from) must outlive the set. */
    AutomationKnobs (Topics topics, std::vector<Knob> knobs, const ControlRegistry& registry, EditorPrompts& prompts,
                     ToolWindowTracker& toolWindows, juce::Component& window);
    /** Takes the commands back from the rings, which may outlive the set. */
    ~AutomationKnobs();

    /** Opens the editor of the selected part's lane for a target in a call-out that points at the
        anchor (the knob, or the ring around it); nothing while the template has no parts. */
    void showLaneEditor (AutomationTarget target, juce::Component& anchor);

    /** One animation step: every knob shows its lane's value while the lane plays, otherwise its
        parameter's, and every ring its lane's state. */
    void animate();
    /** The rings show their lanes' states: off, armed, recording or playing. */
    void updateRingStates();
    /** Gives every knob whose ring drag ended at least AutomatableKnob::textRestoreDelayMs before
        nowMillis its own text back, unless its ring has been dragged again since. */
    void restoreRingTextsDue (juce::uint32 nowMillis);

    /** The knobs with the lane each one shows. */
    const std::vector<Knob>& knobs() const noexcept { return automatable; }

    /** Shows the automation value on the knob while there is one, else the parameter's value (the
        knob's own without the parameter); never moves a knob the mouse holds and never writes the
        parameter. */
    static void updateKnobVisual (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                  std::optional<float> automationValue, juce::Slider& slider);

private:
    void installRingCommands();

    Topics topics;
    std::vector<Knob> automatable;
    const ControlRegistry& registry;
    EditorPrompts& prompts;
    ToolWindowTracker& toolWindows;
    juce::Component& window;
    RingMenuPrompts ringMenus { prompts };

    JUCE_DECLARE_NON_COPYABLE (AutomationKnobs)
};
