#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Disables a control while the host drives what it shows, saying so in its tooltip, and gives
    its own tooltip back afterwards. wasFollowed and ownTooltip are the caller's memory of the last
    call. */
template <typename Control>
void showFollowingHost (Control& control, bool followed, bool& wasFollowed, juce::String& ownTooltip, const char* followingTooltip)
{
    if (followed == wasFollowed)
        return;

    if (followed)
        ownTooltip = control.getTooltip();
    control.setEnabled (! followed);
    control.setTooltip (followed ? juce::String (followingTooltip) : ownTooltip);
    wasFollowed = followed;
}
