#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** True for a click that should open a context menu rather than press a control: the right button,
    or any button with Ctrl held. Checked here rather than with MouseEvent's own test, which does not
    count Ctrl on Linux. */
inline bool isPopupClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isRightButtonDown() || e.mods.isCtrlDown();
}
