/*
 * Moves each menu and its callback on to the prompts and keeps neither, so no state stays here
 * between calls.
 */
#include "editor/structure/RingMenuPrompts.h"

#include "editor/EditorPrompts.h"

void RingMenuPrompts::showRingMenu (AutomationChanceRingSlider& ring, juce::PopupMenu menu, std::function<void (int)> chosen)
{
    prompts.showMenu ({ std::move (menu), &ring, juce::PopupMenu::Options().withTargetComponent (&ring) }, std::move (chosen));
}
