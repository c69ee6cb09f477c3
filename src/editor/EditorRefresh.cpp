// The editor's two timers: the 250 ms refresh that keeps the window in step with the processor,
// and the 33 ms animation of the knobs, rings, measure counter and metronome flash. The editor
// never listens to the audio side; it polls values that the audio thread publishes once a block,
// and a stale value is put right on the next tick.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/FollowingHost.h"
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
    header.followPlayState();

    // The label's text compares the whole template with its file; a minimised window shows none of it.
    if (! HiddenFromView::check (*this))
        header.updateGenerativeTemplateLabel();
    followWindowForTooltips();
    instrumentsController.keepImportResultsAboveOrvo();
    keyBand.endTapGestureWhenIdle (juce::Time::getMillisecondCounter());
    followHostTempoAndMeter();
    header.followEngineKey();
    refreshStatusLines();

    // Switches that remote control, undo and other windows move too.
    header.refreshSwitches();
    strip.updateSoloMuteButtons();
    if (header.refreshMasterFxSwitch())
        updateEffectColours();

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
    strip.updateInstrumentLabel();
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

    header.followHostMeter();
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

    header.refreshMidiLearnStatus();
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

    header.pulseTemplateLabelWhileLoading();
    showAutomationOnKnobs();
    updateAutomationRingStates();
    header.updateMeasureCounter();
    header.updateMetronomeBlink();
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
