#pragma once

#include "base/MillisecondClock.h"
#include "editor/ControlHelp.h"
#include "editor/EditorPrompts.h"
#include "ui/AutomationRecordButton.h"
#include "ui/CaptionIconButton.h"
#include "ui/ControlRegistry.h"
#include "ui/MeasureCounterDisplay.h"
#include "ui/MetronomeIconButton.h"
#include "ui/ParameterControls.h"
#include "ui/RecordIconButton.h"
#include "ui/SquareCheckboxButton.h"
#include "ui/WordmarkImageButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>

class AutomationRecording;
class ExternalControlMap;
class GenerativeEngine;
class LiveTemplate;
class LiveTemplateEdits;
class NamedStates;
class OutputStages;
class PartParameterMirror;
class ProcessorTransport;
class UndoHistory;

/**
    The window's global controls: the header row (the product mark, the template, instrument and
    settings buttons, the key, scale and meter boxes, the metronome with its measure counter, the
    automation record button, MIDI learn, the record button with its "Pre FX" box and format box)
    with the MIDI learn status line below it, and at the top of the centre column the play/stop
    wordmark, the template name and the Master FX switch.

    The bar owns these controls, their look, their places and their clicks where the click is the
    header's own: starting and stopping the transport (fading the keys a stop cuts), the tempo
    blink menu, MIDI learn, automation recording, the key, scale and meter choices and Master FX.
    While a key/scale plan runs it owns the key and scale: the key and scale boxes put a pick back
    without an undo step and say why, in a bubble at the box and in their tooltips. The menus of
    the product, template, instrument and settings buttons and the record button's action belong
    to the window's controllers, which set those buttons' onClick. It follows the processor
    from the window's timers (play state, switches, the host's meter, the engine's key, the
    template name, the measure counter and the metronome's flash), and keeps the places of the
    header's five dividers, which the window's background draws.

    Its controls are scattered over the window, so it takes the window's whole area, with the
    controls placed in window coordinates, and takes no clicks of its own: a press between its
    controls reaches whatever lies under it. Every bound control enters the registry it is given,
    so help texts, MIDI learn and the control menus find it.

    Message thread only.
*/
class HeaderBar : public juce::Component
{
public:
    /** What the bar needs back from the window. */
    struct Window
    {
        virtual ~Window() = default;
        /** The name of the template a switch is loading; empty while none is pending. */
        virtual juce::String loadingTemplateName() = 0;
        /** Master FX was switched: the effect controls take the colours of what they now edit. */
        virtual void masterFxSwitched() = 0;
        /** A stop cut note of part on the keyboard: it fades out over fadeMs instead of vanishing. */
        virtual void fadeKeyCutByStop (int note, int part, double fadeMs) = 0;
    };

    /** The processor topics the bar reads and writes; all must outlive it. */
    struct Topics
    {
        juce::AudioProcessorValueTreeState& parameters;
        ProcessorTransport& transport;
        PartParameterMirror& parameterMirror;
        LiveTemplate& liveTemplate;
        LiveTemplateEdits& templateEdits;
        NamedStates& namedStates;
        UndoHistory& undoHistory;
        const GenerativeEngine& engine;
        const OutputStages& output;
        ExternalControlMap& externalControl;
        AutomationRecording& automation;
        juce::MidiKeyboardState& keyboardState;
    };

    /** Builds, binds and styles the controls. The registry, the prompts, the window component (which
        the bar's alerts open over) and the window must outlive the bar. */
    HeaderBar (Topics topics, ControlRegistry& registry, EditorPrompts& prompts, juce::Component& windowComponent, Window& window);

    /** Places the controls in window coordinates: the header row in header, the MIDI learn status
        line in statusLine, and play/stop, the template name and Master FX below bodyTop around the
        centre column's middle x. */
    void place (juce::Rectangle<int> header, juce::Rectangle<int> statusLine, int centreX, int bodyTop);
    /** Gives the header's controls their help texts through offer; the play/stop, metronome and
        record buttons, built with bare names as tooltips so that they say something before help
        exists, take theirs in place of those names. */
    void applyControlHelp (const ControlHelp::Offer& offer);
    /** Where place() put the five dividers of the header row, in window x; none at 0 or less. */
    const std::array<float, 5>& dividers() const noexcept { return dividerX; }

    //==============================================================================
    // The window's 250 ms refresh.

    /** The play/stop button follows the transport, which also starts and stops from elsewhere (the
        Space key, remote control, a template load); its click handler does not run. */
    void followPlayState();
    /** Shows the live template's name, marked while it is unsaved and followed by its state, or the
        template a switch is loading. */
    void updateGenerativeTemplateLabel();
    /** The meter box shows the host's meter while the host gives one it lists, disabled and saying
        so in its tooltip; afterwards it shows the parameter again with its own tooltip. */
    void followHostMeter();
    /** While a key/scale plan runs, the key and scale parameters follow the engine's key; the Scale
        box follows its parameter always. */
    void followEngineKey();
    /** The MIDI learn status line: shown while learning, naming the parameter picked for it. */
    void refreshMidiLearnStatus();
    /** The MIDI learn and automation record buttons follow switches that remote control, undo and
        other windows move too. */
    void refreshSwitches();
    /** The Master FX button follows the mode; true when it changed. */
    bool refreshMasterFxSwitch();

    //==============================================================================
    // The window's 33 ms animation.

    /** Pulses the template name while a switch loads a template, and brings it back after. */
    void pulseTemplateLabelWhileLoading();
    /** Replaces the millisecond clock the pulse follows (the high-resolution counter by default),
        so that a test decides how far the pulse has come between two ticks. */
    void setPulseClock (std::function<double()> newClock) { pulseClock.replace (std::move (newClock)); }
    /** Shows the measure the music is in and the loops of a looping key/scale plan; 0 while the
        transport stands. */
    void updateMeasureCounter();
    /** Sets the metronome button's flash from the metronome's count: brightest on each beat, white
        on the first beat of the bar, dark while the tempo blink is off, while the transport stands
        and before an audio block has counted a beat. */
    void updateMetronomeBlink();

    //==============================================================================
    juce::ImageButton& productButton() noexcept { return product; }
    CaptionIconButton& templateButton() noexcept { return templates; }
    CaptionIconButton& instrumentButton() noexcept { return instruments; }
    CaptionIconButton& settingsButton() noexcept { return settings; }
    WordmarkImageButton& playStopButton() noexcept { return playStop; }
    MetronomeIconButton& metronomeButton() noexcept { return metronome; }
    MeasureCounterDisplay& measureCounter() noexcept { return measure; }
    juce::TextButton& midiLearnButton() noexcept { return midiLearn; }
    juce::Label& midiLearnStatusLabel() noexcept { return midiLearnStatus; }
    juce::ComboBox& recordFormatBox() noexcept { return recordFormat; }
    juce::Label& preFxCaption() noexcept { return preFxLabel; }
    SquareCheckboxButton& preFxBox() noexcept { return preFx; }
    RecordIconButton& recordButton() noexcept { return record; }
    AutomationRecordButton& automationRecordButton() noexcept { return automationRecord; }
    juce::Label& templateNameLabel() noexcept { return templateName; }
    juce::TextButton& masterFxButton() noexcept { return masterFx; }
    juce::ComboBox& keyRootBox() noexcept { return keyRoot; }
    juce::ComboBox& keyModeBox() noexcept { return keyMode; }
    juce::ComboBox& meterBox() noexcept { return meter; }
    /** The bubble that says why a key or scale pick was ignored; its title holds its text. */
    juce::Component& keyScaleRefusalNotice() noexcept { return refusalNotice; }

private:
    void playStopClicked();
    /** Fades the keys still down on the keyboard over their channel's release, then lets them go. */
    void fadeSoundingKeys();
    void showTempoBlinkMenu();
    bool keyScalePlanRuns() const;
    /** Puts a key the running plan owns straight back, and says why. */
    void keyChosen();
    /** Moves the scale parameter; imported melodies switch to following the scale in the same undo
        step. While the plan runs the pick is refused instead. */
    void scaleChosen();
    /** Says at the box, for a few seconds, that its pick was ignored and why. */
    void refuseKeyScalePick (juce::ComboBox& box, const juce::String& picked);
    /** The key and scale boxes' tooltips add, while the plan runs, that it owns them. */
    void showKeyScaleOwner (bool planRuns);
    /** Refuses a meter with fewer beats than a key/scale change uses, and says so. */
    void meterChosen();
    void masterFxClicked();
    void addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items);

    Topics topics;
    ControlRegistry& registry;
    EditorPrompts& prompts;
    juce::Component& windowComponent;
    Window& window;

    juce::ImageButton product;
    CaptionIconButton templates { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x92\xbe")) };
    CaptionIconButton instruments { juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb8")) };
    CaptionIconButton settings { juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\x99\xef\xb8\x8f")) };
    WordmarkImageButton playStop { "Generative Engine" };
    ParameterToggle<MetronomeIconButton> metronome;
    MeasureCounterDisplay measure;
    juce::TextButton midiLearn { "CC" };
    juce::Label midiLearnStatus;

    juce::ComboBox recordFormat;
    juce::Label preFxLabel { {}, "Pre FX" };
    SquareCheckboxButton preFx { "Pre FX" };
    RecordIconButton record;
    AutomationRecordButton automationRecord;

    juce::Label templateName;
    juce::TextButton masterFx { "Master FX" };
    ParameterComboBox keyRoot;
    juce::ComboBox keyMode;
    ParameterComboBox meter;

    std::array<float, 5> dividerX {};
    // What the refresh showed last: the transport's state (-1 before the first tick), whether the
    // host's meter was followed, and the meter box's own tooltip to give back afterwards.
    int playState = -1;
    bool followingHostMeter = false;
    juce::String meterOwnTooltip;
    // Whether the key and scale boxes' tooltips say that a running key/scale plan owns them.
    bool keyScaleOwnedByPlan = false;
    // Why a key or scale pick was ignored, shown at its box on the window for a few seconds.
    juce::BubbleMessageComponent refusalNotice;
    // What the template name's pulse follows.
    MillisecondClock pulseClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
