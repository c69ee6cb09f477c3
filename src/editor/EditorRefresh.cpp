// The editor's two timers: the 250 ms refresh that keeps the window in step with the processor,
// and the 33 ms animation of the knobs, rings, measure counter and metronome flash. The editor
// never listens to the audio side; it polls values that the audio thread publishes once a block,
// and a stale value is put right on the next tick.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "processor/ParamIDs.h"
#include "processor/PartParameterTables.h"
#include "base/OrvoLibrary.h"
#include "ui/HiddenFromView.h"
#include "ui/NoScrollWheel.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
/** A hash of the part names in order, so that a rename anywhere in the list is seen. */
juce::uint64 partNameHash (const std::vector<GenerativePart>& parts)
{
    juce::uint64 hash = 0;
    for (const auto& part : parts)
    {
        juce::uint64 h = 0;
        for (auto c = part.name.getCharPointer(); ! c.isEmpty();)
            h = h * 101 + (juce::uint64) c.getAndAdvance();
        hash = hash * 31 + h;
    }
    return hash;
}

/** Four bits per part: its kind, so that a part that becomes a MIDI or drum part is seen. */
juce::uint64 partKindBits (const std::vector<GenerativePart>& parts)
{
    juce::uint64 bits = 0;
    for (size_t j = 0; j < juce::jmin (parts.size(), (size_t) 16); ++j)
        bits |= (juce::uint64) (parts[j].kind & 0xF) << (4 * j);
    return bits;
}

/** Two bits per part of the first 16: muted, then soloed. */
juce::uint64 muteSoloBits (const GenerativeEngine& engine, int partCount)
{
    juce::uint64 bits = 0;
    for (int j = 0; j < juce::jmin (partCount, 16); ++j)
        bits += (juce::uint64) ((engine.isPartMuted (j) ? 1 : 0) + (engine.isPartSoloed (j) ? 2 : 0)) << (2 * j);
    return bits;
}

/** Disables a control while the host drives what it shows, saying so in its tooltip, and gives
    its own tooltip back afterwards. */
template <typename Control>
void showFollowingHost (Control& control, bool followed, bool& wasFollowed, juce::String& ownTooltip, const char* followingTooltip)
{
    if (followed == wasFollowed)
        return;

    if (followed)
        ownTooltip = control.getTooltip();
    control.setEnabled (! followed);
    control.setTooltip (followed ? juce::String (followingTooltip) : ownTooltip);
    wasFollowed = followed;
}

/** Equal within the rounding of a float, which is all a knob shows. */
bool sameKnobValue (double a, double b)
{
    const double difference = std::abs (a - b);
    return difference <= (double) std::numeric_limits<float>::min()
        || difference <= (double) std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}
} // namespace

//==============================================================================
void OrvoSamplerAudioProcessorEditor::NonFiniteDiagnosticTimer::timerCallback()
{
    editor.refresh();
}

void OrvoSamplerAudioProcessorEditor::refresh()
{
    const int selected = audioProcessor.parameterMirror.getSelectedPartIndex();
    followSelectedPartKind (selected);
    reclaimKeyboardFocus();
    refreshPartStructure (selected);

    // The transport also stops and starts from elsewhere (the Space key, remote control, a
    // template load); the button only follows, its click handler does not run.
    const int playing = audioProcessor.transport.isPlaying() ? 1 : 0;
    if (playing != refreshCache.playState)
    {
        refreshCache.playState = playing;
        playStopButton.setToggleState (playing == 1, juce::dontSendNotification);
    }

    // The label's text compares the whole template with its file; a minimised window shows none of it.
    if (! HiddenFromView::check (*this))
        updateGenerativeTemplateLabel();
    followWindowForTooltips();
    instrumentsController.keepImportResultsAboveOrvo();
    keyBand.endTapGestureWhenIdle (juce::Time::getMillisecondCounter());
    followHostTempoAndMeter();
    followEngineKey();
    refreshStatusLines();

    // Switches that remote control, undo and other windows move too.
    midiLearnButton.setToggleState (audioProcessor.externalControlMap.isLearning(), juce::dontSendNotification);
    automationRecordButton.setToggleState (audioProcessor.automation.isRecording(), juce::dontSendNotification);
    updateSoloMuteButtons();
    if (const bool masterFx = audioProcessor.parameterMirror.isMasterFxMode(); masterFx != masterFxButton.getToggleState())
    {
        masterFxButton.setToggleState (masterFx, juce::dontSendNotification);
        updateEffectColours();
    }

    // Scrolling the page never turns a knob, also one a panel added since the last tick.
    NoScrollWheel::apply (*this);
}

void OrvoSamplerAudioProcessorEditor::followSelectedPartKind (int selected)
{
    // Parts are selected from outside the page too (remote control, the part list of another
    // window), and a part changes its kind (a MIDI import): the page follows the selected part's
    // kind once when either changes, and never leaves the Arrange view.
    const auto& parts = partList().parts;
    if (pages.isArrangeShown() || parts.empty())
        return;

    const auto kind = parts[(size_t) selected].kind;
    const auto& c = refreshCache;
    if (selected == c.selectedPart && (juce::uint64) kind == ((c.partKinds >> (4 * selected)) & 0xF))
        return;

    const auto wanted = PartPages::tabOfPartKind (kind);
    if (wanted != pages.currentTab())
    {
        pages.followPage (wanted);
        pages.updateTopLevelTab();
    }
}

void OrvoSamplerAudioProcessorEditor::refreshPartStructure (int selected)
{
    const auto& live = partList();
    const auto& plan = live.keyScalePlan;
    const int count = (int) live.parts.size();
    const auto names = partNameHash (live.parts);
    const auto kinds = partKindBits (live.parts);
    const auto switches = muteSoloBits (audioProcessor.generativeEngine, count);
    const int changes = (int) plan.keyScaleChanges.size();
    const int end = (int) plan.keyScaleScheduleEnd;

    auto& c = refreshCache;
    const auto now = std::tie (selected, count, names, kinds, switches, changes, end, plan.keyScaleScheduleEnabled,
                               plan.keyScaleInnerLoopEnabled);
    if (now == std::tie (c.selectedPart, c.partCount, c.partNameHash, c.partKinds, c.muteSoloBits, c.keyScaleChangeCount,
                         c.keyScaleEnd, c.keyScaleOn, c.keyScaleInnerLoopOn))
        return;

    std::tie (c.selectedPart, c.partCount, c.partNameHash, c.partKinds, c.muteSoloBits, c.keyScaleChangeCount, c.keyScaleEnd,
              c.keyScaleOn, c.keyScaleInnerLoopOn) = now;

    updateGenerativePartLabel();
    updateGenerativePanel();
    // What else shows the selected part: its instrument and the colour of its effect controls.
    updateInstrumentLabel();
    updateEffectColours();
}

void OrvoSamplerAudioProcessorEditor::followHostTempoAndMeter()
{
    const auto& transport = audioProcessor.transport;
    auto& cache = refreshCache;

    // The knob shows the host's tempo without writing the parameter: the template keeps its own.
    auto& tempo = keyBand.tempoKnob().slider;
    const bool tempoFollowed = transport.isFollowingHostTempo();
    if (tempoFollowed)
        tempo.setValue (transport.getHostTempo(), juce::dontSendNotification);
    else if (cache.followingHostTempo)
        tempo.setValue (audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeTempo), juce::dontSendNotification);

    showFollowingHost (tempo, tempoFollowed, cache.followingHostTempo, cache.tempoOwnTooltip, "Following the DAW's tempo");

    // A host meter the box does not list leaves the box as it was.
    const bool meterFollowed = transport.isHostMeterValid();
    if (meterFollowed)
    {
        for (int i = 0; i < PartParameterTables::numMeters; ++i)
        {
            const auto& meter = PartParameterTables::meterOptions[i];
            if (meter.numerator == transport.getHostNumerator() && meter.denominator == transport.getHostDenominator())
                meterBox.setSelectedId (i + 1, juce::dontSendNotification);
        }
    }
    else if (cache.followingHostMeter)
    {
        meterBox.setSelectedId ((int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeMeter) + 1,
                                juce::dontSendNotification);
    }

    showFollowingHost (meterBox, meterFollowed, cache.followingHostMeter, cache.meterOwnTooltip, "Following the DAW's time signature");
}

void OrvoSamplerAudioProcessorEditor::followEngineKey()
{
    auto& mirror = audioProcessor.parameterMirror;

    // Only a running key/scale plan moves the engine's key by itself. Without one the engine
    // takes the key from the parameters at its next block, so a difference is a choice of the
    // user's that the engine has not taken yet, which must not be undone here. The plan changes
    // the key inside the audio block, so it is read between two blocks.
    bool planRuns = false;
    int key = 0, mode = 0;
    audioProcessor.liveTemplate.readLiveTemplate ([&] (const GenerativeTemplate& live)
    {
        planRuns = live.keyScalePlan.keyScaleScheduleEnabled;
        key = live.key;
        mode = (int) live.mode;
    });

    if (planRuns)
    {
        if (audioProcessor.parameters.getParameter (ParamIDs::generativeKeyRoot) != nullptr
            && key != (int) mirror.parameterValue (ParamIDs::generativeKeyRoot))
            mirror.writeParameter (ParamIDs::generativeKeyRoot, (float) key);

        if (audioProcessor.parameters.getParameter (ParamIDs::generativeKeyMode) != nullptr
            && mode != (int) mirror.parameterValue (ParamIDs::generativeKeyMode))
        {
            mirror.writeParameter (ParamIDs::generativeKeyMode, (float) mode);
            keyModeBox.setSelectedId (mode + 1, juce::dontSendNotification);
        }
    }

    // The Scale box has no attachment: it follows the parameter from here.
    const int shownMode = (int) mirror.parameterValue (ParamIDs::generativeKeyMode) + 1;
    if (keyModeBox.getSelectedId() != shownMode)
        keyModeBox.setSelectedId (shownMode, juce::dontSendNotification);
}

void OrvoSamplerAudioProcessorEditor::refreshStatusLines()
{
    const auto warning = audioProcessor.getNonFiniteDiagnostic();
    nonFiniteLabel.setText (warning, juce::dontSendNotification);
    nonFiniteLabel.setVisible (warning.isNotEmpty());

    // A readout for development that stays hidden: what the reverb of the chain in view and the
    // safety limiter are doing.
    const auto& reverb = audioProcessor.getEffectsChainInView().getReverb();
    const auto& output = audioProcessor.output;
    preloadDiagnosticLabel.setText (
        "Rvb dial=" + juce::String (audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeReverbRoomSize), 2)
            + " sm=" + juce::String (reverb.getPublishedRoomSize(), 3) + " fb=" + juce::String (reverb.getPublishedFeedback(), 3)
            + " inG=" + juce::String (reverb.getPublishedInputGain(), 3) + " mkG=" + juce::String (reverb.getPublishedMakeupGain(), 3)
            + " peak=" + juce::String (reverb.getPublishedPeak(), 2) + " lim=" + juce::String (output.getPublishedLimiterGain (0), 2)
            + "/" + juce::String (output.getPublishedLimiterGain (1), 2),
        juce::dontSendNotification);

    // Learning a controller empties the pending parameter while learning stays on, so the line
    // goes back to its first text for the next control.
    const auto& map = audioProcessor.externalControlMap;
    midiLearnStatusLabel.setVisible (map.isLearning());
    if (! map.isLearning())
        return;

    const auto& pending = map.getPendingLearnParamID();
    if (pending.isEmpty())
    {
        midiLearnStatusLabel.setText ("MIDI Learn: click a control, then move it on your hardware", juce::dontSendNotification);
        return;
    }

    const auto* parameter = audioProcessor.parameters.getParameter (pending);
    midiLearnStatusLabel.setText ("MIDI Learn: move a control on your hardware now to bind "
                                      + (parameter != nullptr ? parameter->getName (64) : pending),
                                  juce::dontSendNotification);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::AutomationKnobAnimationTimer::timerCallback()
{
    editor.animate();
}

void OrvoSamplerAudioProcessorEditor::animate()
{
    // Everything here is display; a minimised window catches up at its first tick back.
    if (HiddenFromView::checkAndPace (*this, animationTimer, AutomationKnobAnimationTimer::intervalMs))
        return;

    pulseTemplateLabelWhileLoading();
    showAutomationOnKnobs();
    updateAutomationRingStates();
    updateMeasureCounter();
    updateMetronomeBlink();
}

void OrvoSamplerAudioProcessorEditor::pulseTemplateLabelWhileLoading()
{
    // Between 30% and full opacity, once every 2 seconds. The label keeps its alpha in 8 bits and
    // repaints only when those change.
    if (templatesController.loadingTemplateName().isNotEmpty())
    {
        const double t = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        templateNameLabel.setAlpha ((float) ((std::sin (juce::MathConstants<double>::pi * t) * 0.5 + 0.5) * 0.7 + 0.3));
    }
    else if (templateNameLabel.getAlpha() < 1.0f)
    {
        templateNameLabel.setAlpha (1.0f);
    }
}

void OrvoSamplerAudioProcessorEditor::showAutomationOnKnobs()
{
    const int part = audioProcessor.parameterMirror.getSelectedPartIndex();
    const auto& engine = audioProcessor.generativeEngine;

    std::array<std::pair<juce::Slider*, AutomationTarget>, 6> knobs {
        { { &keyBand.cutoffKnob().slider, AutomationCutoff }, { &keyBand.resonanceKnob().slider, AutomationResonance } }
    };
    size_t next = 2;
    for (auto [pageKnob, target] : pages.automatableKnobs())
        knobs[next++] = { &pageKnob->slider, target };
    for (auto [knob, target] : knobs)
    {
        std::optional<float> laneValue;
        if (part < engine.getNumPartStates())
        {
            const auto& lane = engine.getPartState (part).automation[target];
            if (lane.active.load (std::memory_order_relaxed))
                laneValue = lane.value.load (std::memory_order_relaxed);
        }

        const auto* parameterId = controlRegistry.parameterOf (knob);
        animationTimer.updateKnobVisual (audioProcessor.parameters, parameterId != nullptr ? *parameterId : juce::String(), laneValue,
                                         *knob);
    }
}

void OrvoSamplerAudioProcessorEditor::AutomationKnobAnimationTimer::updateKnobVisual (juce::AudioProcessorValueTreeState& tree,
                                                                                     const juce::String& parameterId,
                                                                                     std::optional<float> automationValue,
                                                                                     juce::Slider& slider)
{
    // The user's hand wins over the lane for as long as it holds the knob.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &slider)
            return;

    double wanted = slider.getValue();
    if (automationValue.has_value())
        wanted = *automationValue;
    else if (const auto* value = tree.getRawParameterValue (parameterId))
        wanted = value->load();

    if (! sameKnobValue (wanted, slider.getValue()))
        slider.setValue (wanted, juce::dontSendNotification);
}

void OrvoSamplerAudioProcessorEditor::updateAutomationRingStates()
{
    const std::pair<AutomationChanceRingSlider*, AutomationTarget> rings[] {
        { &keyBand.cutoffKnob().ring, AutomationCutoff }, { &keyBand.resonanceKnob().ring, AutomationResonance },
    };

    for (auto [ring, target] : rings)
    {
        const int state = audioProcessor.automation.automationLaneState (target);
        if (ring->state != state)
        {
            ring->state = state;
            ring->repaint();
        }
    }
    pages.updateAutomationRingStates();
}

void OrvoSamplerAudioProcessorEditor::updateMeasureCounter()
{
    int measure = 0, loops = 0;

    if (audioProcessor.transport.isPlaying())
    {
        const auto& engine = audioProcessor.generativeEngine;
        const auto position = engine.getPublishedRenderPosition();
        const double samplesPerMeasure = engine.getPublishedSamplesPerMeasure();
        measure = (int) (position / juce::jmax ((int64_t) samplesPerMeasure, (int64_t) 1) + 1);

        // The loop counter counts complete passes through a key/scale plan that loops.
        const auto& plan = partList().keyScalePlan;
        if (plan.keyScaleScheduleEnabled && plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop && ! plan.keyScaleChanges.empty())
        {
            double cycle = 0.0;
            engine.effectiveKeyScaleMeasuresSinceStart (position, cycle);
            if (cycle > 0.000001)
                loops = (int) std::floor ((double) position / samplesPerMeasure / cycle + 0.000000001);
        }
    }

    measure = measure >= 1 ? measure : 0;
    loops = loops >= 1 ? loops : 0;

    if (measure != measureCounter.measure || loops != measureCounter.loopCount)
    {
        measureCounter.measure = measure;
        measureCounter.loopCount = loops;
        measureCounter.repaint();
    }
}

void OrvoSamplerAudioProcessorEditor::followWindowForTooltips()
{
    if (HiddenFromView::isWindowHidden (*this))
    {
        tooltipWindow.reset();
        return;
    }

    if (! tooltipWindow)
        tooltipWindow.emplace (this, OrvoLibrary::getShowControlHelp() ? 500 : std::numeric_limits<int>::max());
}
