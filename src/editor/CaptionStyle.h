#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Gives a control's caption its text, centred in a bold font of the given height. The caption
    lets presses through to whatever lies under it. Message thread only. */
inline void styleCaption (juce::Label& caption, const juce::String& text, float fontHeight)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (fontHeight, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
}
