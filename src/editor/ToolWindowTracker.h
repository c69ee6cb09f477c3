#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/**
    The window's record of its open tool windows: one at most of each kind, and the automation
    lane editor's call-out.

    The tool windows own themselves (a tool window deletes itself when it closes) and the tracker
    never owns one: it holds a safe pointer per kind, which empties when its window goes. Whoever
    opens a tool window asks the tracker first and brings the open one to the front instead of
    opening a second one, then records the new one here.

    Their contents hold references into the processor and the window, so the window closes what is
    still open as it goes, through closeAll, before any of its own members are destroyed.

    Message thread only.
*/
class ToolWindowTracker
{
public:
    /** The tool windows tracked, one at most of each kind. */
    enum class Kind { loudness, checkTemplate, oscMapping, ccMappings, states, arrangementGrid };

    ToolWindowTracker() = default;

    /** The slot of a kind: empty while no window of it is open. */
    juce::Component::SafePointer<juce::DialogWindow>& window (Kind kind) noexcept;
    /** The lane editor's call-out: empty while none is open. */
    juce::Component::SafePointer<juce::CallOutBox>& automationLaneCallOut() noexcept { return laneCallOut; }

    /** Deletes every tracked tool window still open, then the others given (windows the caller
        tracks itself), and dismisses the lane editor's call-out. Every window is read before the
        first deletion, since closing one window may close another. */
    void closeAll (std::initializer_list<juce::Component*> others = {});

private:
    juce::Component::SafePointer<juce::DialogWindow> loudnessWindow, checkTemplateWindow, oscMappingWindow, ccMappingsWindow,
        statesWindow, arrangementGridWindow;
    juce::Component::SafePointer<juce::CallOutBox> laneCallOut;

    JUCE_DECLARE_NON_COPYABLE (ToolWindowTracker)
};
