#include "ui/ClickAwayComboBox.h"

ClickAwayComboBox::ClickAwayComboBox (const juce::String& componentName)
    : juce::ComboBox (componentName), mouseState (systemMouseState)
{
}

ClickAwayComboBox::~ClickAwayComboBox()
{
    stopTimer();
}

ClickAwayComboBox::MouseState ClickAwayComboBox::systemMouseState()
{
    // Both calls ask the X server directly, so they see presses in windows of other programs and
    // in parts of a chooser that the application never gets events from.
    return { juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(),
             juce::Desktop::getMousePosition() };
}

void ClickAwayComboBox::setMouseStateSource (MouseStateSource source)
{
    mouseState = source != nullptr ? std::move (source) : MouseStateSource (systemMouseState);
}

void ClickAwayComboBox::showPopup()
{
    juce::ComboBox::showPopup();
    // A button may still be down from the click that opened the list: that press is not a new one.
    pressed = mouseState().anyButtonDown;
    startTimer (pollIntervalMs);
}

void ClickAwayComboBox::timerCallback()
{
    if (! isPopupActive())
    {
        stopTimer();
        return;
    }

    const auto state = mouseState();

    if (state.anyButtonDown && ! pressed)
        if (auto* topmost = juce::ModalComponentManager::getInstance()->getModalComponent (0))
            if (! topmost->getScreenBounds().contains (state.screenPosition))
                juce::PopupMenu::dismissAllActiveMenus();

    pressed = state.anyButtonDown;
}
