/*
 * Keeps popup clicks from juce::Button on both press and release, so the base class never sees
 * half of such a click.
 */
#include "ui/RightClickTextButton.h"

#include "ui/PopupClick.h"

RightClickTextButton::~RightClickTextButton() = default;

void RightClickTextButton::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        if (onRightClick)
            onRightClick (e);
        return;
    }

    juce::Button::mouseDown (e);
}

void RightClickTextButton::mouseUp (const juce::MouseEvent& e)
{
    if (! isPopupClick (e))
        juce::Button::mouseUp (e);
}
