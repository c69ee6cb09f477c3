// The window's two timers: the 250 ms refresh that keeps the window in step with the processor,
// and the 33 ms animation of the knobs, rings, measure counter and metronome flash; and the help
// the controls show. The window never listens to the audio side; it polls values that the audio
// thread publishes once a block, and a stale value is put right on the next tick.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/EditorLinks.h"

#include "editor/ControlHelp.h"
#include "processor/OrvoSamplerAudioProcessor.h"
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


/** Sets the text on a control without a tooltip; a control that has one keeps it. */
void offerTooltip (juce::SettableTooltipClient& control, const juce::String& text)
{
    if (text.isNotEmpty() && control.getTooltip().isEmpty())
        control.setTooltip (text);
}
} // namespace

//==============================================================================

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
    keyBand.followHostTempo();
    header.followHostMeter();
    header.followEngineKey();
    refreshStatusLines();

    // Switches that remote control, undo and other windows move too.
    header.refreshSwitches();
    strip.updateSoloMuteButtons();
    if (header.refreshMasterFxSwitch())
        links->updateEffectColours();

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

    links->updateGenerativePartLabel();
    updateGenerativePanel();
    // What else shows the selected part: its instrument and the colour of its effect controls.
    strip.updateInstrumentLabel();
    links->updateEffectColours();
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

void OrvoSamplerAudioProcessorEditor::animate()
{
    // Everything here is display; a minimised window catches up at its first tick back.
    if (HiddenFromView::checkAndPace (*this, animationTimer, animationIntervalMs))
        return;

    header.pulseTemplateLabelWhileLoading();
    automatable.animate();
    header.updateMeasureCounter();
    header.updateMetronomeBlink();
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

//==============================================================================
// Help.

void OrvoSamplerAudioProcessorEditor::applyControlHelp()
{
    // Every knob carries its parameter's ID as its component ID, so one walk finds them all,
    // the two sliders inside each velocity range knob included.
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
                offerTooltip (*client, ControlHelp::forParameter (child->getComponentID()));

            walk (*child);
        }
    };
    walk (*this);

    header.applyControlHelp (offerTooltip);
    strip.applyControlHelp (offerTooltip);
    centreDial.applyControlHelp (offerTooltip);
    pages.applyControlHelp (offerTooltip);
}
