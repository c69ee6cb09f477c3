#pragma once

#include "model/AutomationLane.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AutomationRecording;
class GenerativeEngine;
class UndoHistory;

/** The processor's topics the question below reads and changes. */
struct AutomationTurnOffTopics
{
    AutomationRecording& automation;
    const GenerativeEngine& engine;                     // the level a playing lane gives its knob
    UndoHistory& undoHistory;
    juce::AudioProcessorValueTreeState& parameters;     // the knobs
};

/** Shows a popup menu at a component (or at the mouse when there is none) and hands the chosen
    item ID, 0 when dismissed, to the callback later. Empty: the menu is shown as usual. */
using AutomationMenuShower = std::function<void (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> chosen)>;

/** How a menu of the lanes opens as usual: at the target, or at the mouse without one. */
juce::PopupMenu::Options automationMenuOptions (juce::Component* target);

/** Shows a menu through the shower, or as usual when the shower is empty. */
void showAutomationMenu (const AutomationMenuShower& shower, juce::PopupMenu menu, juce::Component* target,
                         std::function<void (int)> chosen);

/**
    The one road to switching off a lane that drives a knob. A playing lane leaves its knob
    wherever it last put it, so before the lane goes the user picks where the knob stays: the
    highest level the lane reaches, its lowest, or the level it gives the knob now. The knob's
    parameter is set to that level as the undo step "Turn off automation", then onDone turns
    the lane off as the caller wants (that change is not an undo step).

    A part that does not exist, a lane that is off or a lane without points needs no question:
    onDone runs at once, before this returns. Otherwise the menu opens at parent and one of
    onDone and onCancel (which may be empty) runs once it is answered; dismissing the menu is
    Cancel. The levels offered are those of the moment the menu opened.

    Message thread only.
*/
void askWhereToLeaveKnobThenTurnOff (AutomationTurnOffTopics topics, int partIndex, AutomationTarget target,
                                     std::function<void()> onDone, std::function<void()> onCancel,
                                     juce::Component* parent, const AutomationMenuShower& showMenu = {});
