/*
 * Asks at which level a knob should stay when its automation lane is switched off, then sets the
 * knob and lets the caller remove the lane. The question reads the lane once, works out its
 * highest, lowest and present levels, and offers them in an asynchronous menu. The answer carries
 * those levels with it, so it does not read the lane again.
 */
#include "editor/structure/AutomationTurnOffPrompt.h"

#include "editor/structure/AutomationTargetInfo.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <algorithm>

namespace
{
// IDs start at 1 because a popup menu reports 0 when it is dismissed.
enum TurnOffItem { highestItem = 1, lowestItem, presentItem, cancelItem };

/** The level the lane gives its knob at this moment: the engine's output while the lane drives
    the knob, else the lane's own shape at the transport's position. */
float presentLaneLevel (const AutomationTurnOffTopics& topics, int partIndex, AutomationTarget target,
                        const AutomationRecording::PartLane& read)
{
    const auto& engine = topics.engine;

    if (partIndex < engine.getNumPartStates())
    {
        const auto& output = engine.getPartState (partIndex).automation[target];

        // The engine's output is in the parameter's units, so it is converted back to a lane
        // level.
        if (output.active.load())
            return AutomationTargetInfo::of (target).toLaneValue (output.value.load());
    }

    // With an entry measure of 5, a Timeline lane at transport measure 6.5 is read at 6.5 - 4 =
    // 2.5. Entry measures 0 and 1 take nothing off.
    double measures = topics.automation.transportMeasures();

    // Timeline lanes count from the part's entry measure.
    if (read.lane.mode == AutomationLane::Timeline && read.enterMeasure >= 2)
        measures -= read.enterMeasure - 1;

    return read.lane.valueAt (measures);
}

// The knob moves before onDone runs, and both happen inside the one named gesture. A parameter ID
// that finds nothing skips the move, but onDone still runs.
void leaveKnobAt (const AutomationTurnOffTopics& topics, const juce::String& parameterId, float level,
                  const std::function<void()>& onDone)
{
    // The knob's move and whatever onDone changes make one step; only the knob's move is undone.
    topics.undoHistory.beginNamedGesture ("Turn off automation");

    if (auto* parameter = topics.parameters.getParameter (parameterId))
    {
        // Hosts expect a value change from the user interface to be enclosed in a begin and end
        // gesture.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (level);
        parameter->endChangeGesture();
    }

    onDone();
    topics.undoHistory.endNamedGesture();
}
} // namespace

void showAutomationMenu (const AutomationMenuShower& shower, juce::PopupMenu menu, juce::Component* target,
                         std::function<void (int)> chosen)
{
    if (shower != nullptr)
    {
        shower (std::move (menu), target, std::move (chosen));
        return;
    }

    menu.showMenuAsync (automationMenuOptions (target), std::move (chosen));
}

juce::PopupMenu::Options automationMenuOptions (juce::Component* target)
{
    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent (target);

    return options;
}

void askWhereToLeaveKnobThenTurnOff (AutomationTurnOffTopics topics, int partIndex, AutomationTarget target,
                                     std::function<void()> onDone, std::function<void()> onCancel,
                                     juce::Component* parent, const AutomationMenuShower& showMenu)
{
    jassert (onDone != nullptr);
    const auto read = topics.automation.readPartLane (partIndex, target);
    const auto& points = read.lane.points;

    // Returning here also keeps the searches below from dereferencing the end of an empty point
    // list.
    if (! read.partExists || read.lane.mode == AutomationLane::Off || points.empty())
    {
        onDone();
        return;
    }

    auto byValue = [] (const AutomationPoint& a, const AutomationPoint& b) { return a.value < b.value; };
    // The levels are kept as plain floats because read, and points with it, is gone by the time
    // the menu is answered.
    const float highest = std::max_element (points.begin(), points.end(), byValue)->value;
    const float lowest = std::min_element (points.begin(), points.end(), byValue)->value;
    const float present = presentLaneLevel (topics, partIndex, target, read);

    const auto& info = AutomationTargetInfo::of (target);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Where should the " + juce::String (info.name) + " stay?");
    menu.addItem (highestItem, "Highest (" + AutomationTargetInfo::describeLevel (target, highest) + ")");
    menu.addItem (lowestItem, "Lowest (" + AutomationTargetInfo::describeLevel (target, lowest) + ")");
    menu.addItem (presentItem, "Present (" + AutomationTargetInfo::describeLevel (target, present) + ")");
    menu.addSeparator();
    menu.addItem (cancelItem, "Cancel");

    // The processor outlives every menu of its editor, so the answer may hold its topics by reference.
    auto answered = [topics, parameterId = info.parameterId, highest, lowest, present,
                     onDone = std::move (onDone), onCancel = std::move (onCancel)] (int result)
    {
        switch (result)
        {
            case highestItem: leaveKnobAt (topics, parameterId, highest, onDone); break;
            case lowestItem:  leaveKnobAt (topics, parameterId, lowest, onDone); break;
            case presentItem: leaveKnobAt (topics, parameterId, present, onDone); break;
            // Takes both the Cancel item and 0, the result of a dismissed menu.
            default:
                if (onCancel != nullptr)
                    onCancel();
                break;
        }
    };

    showAutomationMenu (showMenu, std::move (menu), parent, std::move (answered));
}
