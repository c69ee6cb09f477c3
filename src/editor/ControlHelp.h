#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The help texts of the controls bound to a parameter, keyed by the parameter's ID.

    Every knob of the editor carries its parameter's ID as its component ID, so the editor finds
    each knob's text with one walk over its components (applyControlHelp); the controls without a
    parameter ID get theirs from the editor directly. Each text starts with the name the control
    shows, a colon and what the control does.

    The table is built on the first lookup and never changes afterwards, so any thread may read it.
*/
struct ControlHelp
{
    /** The help text of a parameter ID (matched exactly, letter case included), or an empty text
        for an ID without one. */
    static juce::String forParameter (const juce::String& parameterID);

    /** Gives a control a help text unless it has a tooltip already; the window passes it to each
        component for the controls without a parameter ID. */
    using Offer = std::function<void (juce::SettableTooltipClient&, const juce::String&)>;
};
