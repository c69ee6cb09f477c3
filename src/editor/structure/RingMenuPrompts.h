#pragma once

#include "ui/AutomationChanceRingSlider.h"

class EditorPrompts;

/**
    The automation rings' lane menus shown through the editor's prompts, at the ring as a ring
    shows them itself. The window owns one and hands it to each of its rings; it holds only the
    prompts, which outlive it.

    Message thread only.
*/
class RingMenuPrompts : public AutomationChanceRingSlider::MenuShower
{
public:
    explicit RingMenuPrompts (EditorPrompts& prompts) noexcept : prompts (prompts) {}

    void showRingMenu (AutomationChanceRingSlider& ring, juce::PopupMenu menu, std::function<void (int)> chosen) override;

private:
    EditorPrompts& prompts;
};
