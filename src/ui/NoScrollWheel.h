#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Makes sure that scrolling over a window never changes a value: the wheel then only scrolls
    what scrolls, and a knob that happens to lie under the pointer keeps its setting.

    It acts once on the sliders that exist when it is called; a slider created later keeps its
    wheel handling until the next call on a tree that contains it, so windows that add sliders as
    they go call it again.
*/
struct NoScrollWheel
{
    /** Switches off wheel changes of every slider in the tree under root, root included. */
    static void apply (juce::Component& root);

    NoScrollWheel() = delete;
};
