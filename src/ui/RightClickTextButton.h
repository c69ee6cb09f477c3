#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A text button that hands popup clicks to its owner instead of pressing.

    A left click toggles and clicks as on any text button; a right click or Ctrl-click never presses
    the button and only reaches onRightClick, where the owner opens the button's menu.
*/
class RightClickTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~RightClickTextButton() override;

    /** Called on the press of a popup click; may be empty. */
    std::function<void (const juce::MouseEvent&)> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickTextButton)
};
