/*
 * Links a set of knobs to the automation lanes of the selected part. The constructor gives each
 * knob's ring its menu and edit command, and volume and pan rings a clear command that asks a
 * question first; the destructor takes them off again. From then on animate does the regular work:
 * it moves each knob to its lane's current value, or to its parameter when the lane is inactive,
 * and then brings the ring states up to date. Knob movements made here send no notification, so
 * playback of a lane isn't taken for an edit.
 */
#include "editor/structure/AutomationKnobs.h"

#include "editor/EditorPrompts.h"
#include "editor/ToolWindowTracker.h"
#include "editor/parts/SelectedPart.h"
#include "editor/structure/AutomationLaneEditor.h"
#include "editor/structure/AutomationTurnOffPrompt.h"
#include "processor/AutomationRecording.h"
#include "processor/PartParameterMirror.h"
#include "ui/ControlRegistry.h"

#include <cmath>
#include <limits>

namespace
{
/** Equal within the rounding of a float, which is all a knob shows. */
bool sameKnobValue (double a, double b)
{
    // The allowed difference grows with the values: around 1000 it is about 0.00012. The smallest
    // normal float is the floor for values near zero, where the relative allowance all but
    // vanishes.
    const double difference = std::abs (a - b);
    return difference <= (double) std::numeric_limits<float>::min()
        || difference <= (double) std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
}

/** The prompts, for the lane menus the turn-off question opens, while the window is there. */
AutomationMenuShower menuShowerOf (EditorPrompts& prompts, juce::Component& window)
{
    // Holds prompts by reference but the window weakly, and touches prompts only while the window
    // exists. After that the menu is shown without them.
    return [&prompts, safeWindow = juce::Component::SafePointer<juce::Component> (&window)] (
               juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen)
    {
        if (safeWindow != nullptr)
            prompts.showMenu ({ std::move (menu), target != nullptr ? target : safeWindow.getComponent(), automationMenuOptions (target) },
                              std::move (chosen));
        else
            showAutomationMenu ({}, std::move (menu), target, std::move (chosen));
    };
}
} // namespace

AutomationKnobs::AutomationKnobs (Topics t, std::vector<Knob> knobs, const ControlRegistry& r, EditorPrompts& p, ToolWindowTracker& tracker,
                                  juce::Component& w)
    : topics (t), automatable (std::move (knobs)), registry (r), prompts (p), toolWindows (tracker), window (w)
{
    installRingCommands();
}

AutomationKnobs::~AutomationKnobs()
{
    // The rings hold a pointer to ringMenus and callbacks that capture this, so both are removed
    // before this object goes.
    for (auto [knob, target] : automatable)
    {
        knob->ring.setMenuShower (nullptr);
        knob->ring.onEdit = nullptr;
        knob->ring.onClear = nullptr;
    }
}

void AutomationKnobs::showLaneEditor (AutomationTarget target, juce::Component& anchor)
{
    if (SelectedPart::partList (topics.engine).parts.empty())
        return;

    const int part = topics.parameterMirror.getSelectedPartIndex();
    auto panel = std::make_unique<AutomationLaneEditor> (
        AutomationLaneEditor::Topics { { topics.automation, topics.engine, topics.undoHistory, topics.parameters }, topics.transport }, part,
        target, prompts);

    // One lane editor at a time: a second one would edit the same lane from two copies. The
    // call-out belongs to the modal manager, which deletes it with its panel once it has closed.
    auto& callOut = toolWindows.automationLaneCallOut();
    if (auto* open = callOut.getComponent())
    {
        // Closing finishes later, so the old call-out is also hidden at once and the two are not
        // seen together.
        open->exitModalState (0);
        open->setVisible (false);
    }
    // callOut is a reference into the tracker, so this assignment is what lets the next call find
    // the open editor.
    callOut = &juce::CallOutBox::launchAsynchronously (std::move (panel), window.getLocalArea (&anchor, anchor.getLocalBounds()), &window);
}

void AutomationKnobs::installRingCommands()
{
    for (auto [knob, target] : automatable)
    {
        auto* ring = &knob->ring;
        ring->setMenuShower (&ringMenus);
        // The target is copied by name because C++17 doesn't let a lambda capture a structured
        // binding directly.
        ring->onEdit = [this, ring, target = target] { showLaneEditor (target, *ring); };

        // A recorded filter sweep is cleared at once (the filter rings keep their own clear); a
        // volume or pan lane first asks where its knob should stay.
        if (target != AutomationVolume && target != AutomationPan)
            continue;

        ring->onClear = [this, ring, target = target]
        {
            juce::Component::SafePointer<juce::Component> safeWindow (&window);
            askWhereToLeaveKnobThenTurnOff ({ topics.automation, topics.engine, topics.undoHistory, topics.parameters },
                                            topics.parameterMirror.getSelectedPartIndex(), target,
                                            [this, safeWindow, ring, target]
                                            {
                                                // The answer arrives later, when the window may be
                                                // gone, so this is tested before this object or the
                                                // ring is touched.
                                                if (safeWindow == nullptr)
                                                    return;
                                                topics.automation.clearAutomationLane (target);
                                                // Sent synchronously, so the ring's listeners have
                                                // run before this callback returns.
                                                ring->setValue (0.0, juce::sendNotificationSync);
                                            },
                                            {}, ring, menuShowerOf (prompts, window));
        };
    }
}

void AutomationKnobs::animate()
{
    const int part = topics.parameterMirror.getSelectedPartIndex();
    const auto& engine = topics.engine;

    for (auto [knob, target] : automatable)
    {
        // Stays empty when the part has no engine state or its lane is inactive, and the knob then
        // follows its parameter. The relaxed loads don't order the two reads, which is enough for
        // a display that the next call refreshes.
        std::optional<float> laneValue;
        if (part < engine.getNumPartStates())
        {
            const auto& lane = engine.getPartState (part).automation[target];
            if (lane.active.load (std::memory_order_relaxed))
                laneValue = lane.value.load (std::memory_order_relaxed);
        }

        const auto* parameterId = registry.parameterOf (&knob->slider);
        updateKnobVisual (topics.parameters, parameterId != nullptr ? *parameterId : juce::String(), laneValue, knob->slider);
    }

    updateRingStates();
}

void AutomationKnobs::updateKnobVisual (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                        std::optional<float> automationValue, juce::Slider& slider)
{
    // The user's hand wins over the lane for as long as it holds the knob.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging() && source.getComponentUnderMouse() == &slider)
            return;

    // Starts from the slider's own value, so with neither a lane value nor a parameter the knob
    // stays where it is.
    double wanted = slider.getValue();
    if (automationValue.has_value())
        wanted = *automationValue;
    else if (const auto* value = tree.getRawParameterValue (parameterId))
        wanted = value->load();

    // Skipping equal values avoids needless slider updates, and without a notification the
    // slider's listeners don't take the lane's movement for the user's.
    if (! sameKnobValue (wanted, slider.getValue()))
        slider.setValue (wanted, juce::dontSendNotification);
}

void AutomationKnobs::updateRingStates()
{
    for (auto [knob, target] : automatable)
    {
        const int state = topics.automation.automationLaneState (target);
        // Repaints a ring only when its lane state has changed, as this runs with each animate
        // call.
        if (knob->ring.state != state)
        {
            knob->ring.state = state;
            knob->ring.repaint();
        }
    }
}

void AutomationKnobs::restoreRingTextsDue (juce::uint32 nowMillis)
{
    for (auto [knob, target] : automatable)
        knob->restoreTextIfDue (nowMillis);
}
