// The lane commands of the automation rings and the lane editor they open.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/structure/AutomationLaneEditor.h"
#include "editor/structure/AutomationTurnOffPrompt.h"

namespace
{
/** The editor's prompts, for the lane menus the rings open. */
AutomationMenuShower menuShowerOf (OrvoSamplerAudioProcessorEditor& editor)
{
    return [safeEditor = juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> (&editor)] (
               juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen)
    {
        if (safeEditor != nullptr)
            safeEditor->getPrompts().showMenu ({ std::move (menu), target != nullptr ? target : safeEditor.getComponent(),
                                                 automationMenuOptions (target) },
                                               std::move (chosen));
        else
            showAutomationMenu ({}, std::move (menu), target, std::move (chosen));
    };
}
} // namespace

void OrvoSamplerAudioProcessorEditor::showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor)
{
    if (partList().parts.empty())
        return;

    const int part = audioProcessor.parameterMirror.getSelectedPartIndex();
    auto panel = std::make_unique<AutomationLaneEditor> (AutomationLaneEditor::Topics { { audioProcessor.automation, audioProcessor.generativeEngine, audioProcessor.undoHistory, audioProcessor.parameters }, audioProcessor.transport }, part, target, prompts);

    // One lane editor at a time: a second one would edit the same lane from two copies. The
    // call-out belongs to the modal manager, which deletes it with its panel once it has closed.
    auto& automationLaneCallOut = toolWindowTracker.automationLaneCallOut();
    if (auto* open = automationLaneCallOut.getComponent())
    {
        open->exitModalState (0);
        open->setVisible (false);
    }
    automationLaneCallOut = &juce::CallOutBox::launchAsynchronously (std::move (panel),
                                                                      getLocalArea (&anchor, anchor.getLocalBounds()), this);
}

void OrvoSamplerAudioProcessorEditor::installAutomationRingCommands()
{
    std::vector<std::pair<AutomationChanceRingSlider*, AutomationTarget>> rings {
        { &keyBand.cutoffKnob().ring, AutomationCutoff }, { &keyBand.resonanceKnob().ring, AutomationResonance },
    };
    for (auto [knob, target] : pages.automatableKnobs())
        rings.push_back ({ &knob->ring, target });

    for (auto [ring, target] : rings)
    {
        ring->setMenuShower (&ringMenus);
        ring->onEdit = [this, ring = ring, target = target] { showAutomationLaneEditor (target, *ring); };

        // A recorded filter sweep is cleared at once (the filter rings keep their own clear); a
        // volume or pan lane first asks where its knob should stay.
        if (target != AutomationVolume && target != AutomationPan)
            continue;

        ring->onClear = [this, ring = ring, target = target]
        {
            juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
            askWhereToLeaveKnobThenTurnOff (
                { audioProcessor.automation, audioProcessor.generativeEngine, audioProcessor.undoHistory, audioProcessor.parameters },
                audioProcessor.parameterMirror.getSelectedPartIndex(), target,
                [safeThis, ring, target]
                {
                    if (safeThis == nullptr)
                        return;
                    safeThis->audioProcessor.automation.clearAutomationLane (target);
                    ring->setValue (0.0, juce::sendNotificationSync);
                },
                {}, ring, menuShowerOf (*this));
        };
    }
}
