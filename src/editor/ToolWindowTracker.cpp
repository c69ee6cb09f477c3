/*
 * Maps each kind of tool window to its slot and closes whatever is still open in one sweep.
 */
#include "editor/ToolWindowTracker.h"

#include <vector>

juce::Component::SafePointer<juce::DialogWindow>& ToolWindowTracker::window (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::loudness:        return loudnessWindow;
        case Kind::checkTemplate:   return checkTemplateWindow;
        case Kind::oscMapping:      return oscMappingWindow;
        case Kind::ccMappings:      return ccMappingsWindow;
        case Kind::states:          return statesWindow;
        // Leaves the switch for the return below it, so every path yields a slot.
        case Kind::arrangementGrid: break;
    }
    return arrangementGridWindow;
}

void ToolWindowTracker::closeAll (std::initializer_list<juce::Component*> others)
{
    std::vector<juce::Component::SafePointer<juce::Component>> windows {
        loudnessWindow.getComponent(), checkTemplateWindow.getComponent(), statesWindow.getComponent(),
        arrangementGridWindow.getComponent(), oscMappingWindow.getComponent(), ccMappingsWindow.getComponent()
    };
    for (auto* other : others)
        windows.emplace_back (other);

    // A safe pointer empties when its window is deleted, so one that went with an earlier window,
    // or is listed twice, is skipped.
    for (const auto& window : windows)
        if (window != nullptr)
            delete window.getComponent();
    // The call-out is asked to end its modal state rather than deleted here.
    if (auto* callOut = laneCallOut.getComponent())
        callOut->exitModalState (0);
}
