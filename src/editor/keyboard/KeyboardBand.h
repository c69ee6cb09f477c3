#pragma once

#include "editor/parts/PartRangeStrip.h"
#include "model/AutomationLane.h"
#include "processor/AutomationRecording.h"
#include "processor/ProcessorTransport.h"
#include "ui/AutomatableKnob.h"
#include "ui/ControlRegistry.h"
#include "ui/OrvoKeyboardComponent.h"
#include "ui/ParameterControls.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

/**
    The band at the bottom of the window: the on-screen keyboard with the part range strip above
    it, the filter's Cutoff and Resonance knobs with their automation rings on the left, and the
    Glide and tempo knobs on the right. Clicks on the tempo knob tap in a tempo.

    The band owns these controls, their layout and the tapping run: a run of taps is one change
    gesture of the tempo, closed by endTapGestureWhenIdle once tapping has stopped, or by the
    band's destructor. What the strip asks of the rest of the window (show the part it selected
    and its page, the part actions, the readout after a range or octave change) goes through
    Window. Every control binds itself and enters the registry it is given, so help texts, MIDI
    learn and the control menus find it. The band takes no clicks of its own: a press between its
    controls reaches whatever lies under it.

    Message thread only.
*/
class KeyboardBand : public juce::Component
{
public:
    /** What the band needs back from the window. */
    struct Window
    {
        virtual ~Window() = default;
        /** The strip selected another part: the readout and the page follow it. */
        virtual void stripSelectedPart() = 0;
        /** A popup click on a strip row, after that row's part was selected. */
        virtual void stripRequestedPartActions() = 0;
        /** The selected part's range or octave shift changed on the strip. */
        virtual void stripChangedSelectedPart() = 0;
    };

    /** The processor topics the band reads and writes; all must outlive it. */
    struct Topics
    {
        juce::AudioProcessorValueTreeState& parameters;
        juce::MidiKeyboardState& keyboardState;
        LiveTemplateEdits& templateEdits;
        PartColours& partColours;
        PartParameterMirror& parameterMirror;
        UndoHistory& undoHistory;
        const GenerativeEngine& engine;
        const SamplerEngine& sampler;
        const ProcessorTransport& transport;
        AutomationRecording& automation;
    };

    /** Sets the tempo from taps on the tempo knob: plain clicks only, never while the host's tempo
        is followed. */
    class TapTempoListener : public juce::MouseListener
    {
    public:
        explicit TapTempoListener (KeyboardBand& b) : band (b) {}
        void mouseUp (const juce::MouseEvent& e) override;
        /** One tap at a time in seconds on any steady clock; nowMillis is the clock
            endTapGestureWhenIdle compares with to close the gesture. */
        void tap (double nowSeconds, juce::uint32 nowMillis);

    private:
        KeyboardBand& band;
    };

    /** Builds, binds and styles the controls. */
    KeyboardBand (Topics topics, ControlRegistry& registry, Window& window);
    /** Ends a tapping run's open gesture: the host and the history never see one left hanging. */
    ~KeyboardBand() override;

    void resized() override;

    /** Ends the tapping run's gesture once nowMillis is at least 2601 ms past the last tap. */
    void endTapGestureWhenIdle (juce::uint32 nowMillis);
    /** The BPM knob shows the host's tempo while the host gives one, without writing the parameter
        (the template keeps its own), disabled and saying so in its tooltip; afterwards it shows the
        parameter again with its own tooltip. */
    void followHostTempo();

    OrvoKeyboardComponent& keyboard() noexcept { return keys; }
    PartRangeStrip& partRangeStrip() noexcept { return rangeStrip; }
    AutomatableKnob& cutoffKnob() noexcept { return cutoff; }
    AutomatableKnob& resonanceKnob() noexcept { return resonance; }
    RotaryKnob& glideKnob() noexcept { return glide; }
    RotaryKnob& tempoKnob() noexcept { return tempo; }
    TapTempoListener& tapTempo() noexcept { return tapTempoListener; }

    /** The taps of the current run, the gesture's state and the clock of the last tap. */
    size_t storedTaps() const noexcept { return tapTimes.size(); }
    bool tapGestureOpen() const noexcept { return gestureOpen; }
    juce::uint32 lastTapMillis() const noexcept { return lastTap; }

private:
    void addKnob (RotaryKnob& knob, const juce::String& parameterId, const juce::String& captionText);
    void addAutomationRing (AutomatableKnob& knob, AutomationTarget target, const juce::String& chanceParameterId,
                            const juce::String& tooltip);

    Topics topics;
    ControlRegistry& registry;
    Window& window;

    AutomatableKnob cutoff, resonance;
    RotaryKnob glide, tempo;
    OrvoKeyboardComponent keys;
    PartRangeStrip rangeStrip;

    TapTempoListener tapTempoListener { *this };
    std::deque<double> tapTimes;
    bool gestureOpen = false;
    juce::uint32 lastTap = 0;

    // Whether the last refresh showed the host's tempo, and the BPM knob's own tooltip to give back.
    bool followingHostTempo = false;
    juce::String tempoOwnTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardBand)
};
