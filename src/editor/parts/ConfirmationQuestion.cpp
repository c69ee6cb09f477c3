/*
 * Turns the returnConfirms flag into a two-button table, builds a modal alert from that table and
 * passes a confirming answer to a callback after the call has returned.
 */
#include "editor/parts/ConfirmationQuestion.h"

#include "ui/OrvoAlert.h"

namespace ConfirmationQuestion
{
std::vector<Button> buttonsFor (const juce::String& confirmText, bool returnConfirms)
{
    Button confirm { confirmText, 1, returnConfirms, false, false };
    // With returnConfirms false, this one button holds Return, Escape and the focus, and the
    // confirm button has no key.
    Button cancel { "Cancel", 0, ! returnConfirms, true, ! returnConfirms };
    return { confirm, cancel };
}

void askToConfirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                   const juce::String& confirmText, bool returnConfirms, std::function<void()> onConfirm)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    juce::String focusedText;

    for (const auto& button : buttonsFor (confirmText, returnConfirms))
    {
        juce::Array<juce::KeyPress> keys;
        if (button.pressedByEscape)
            keys.add (juce::KeyPress (juce::KeyPress::escapeKey));
        if (button.pressedByReturn)
            keys.add (juce::KeyPress (juce::KeyPress::returnKey));

        // Indexing a juce::Array past its end yields a default, invalid KeyPress, so a button with
        // fewer than two keys needs no special case.
        window->addButton (button.text, button.result, keys[0], keys[1]);
        if (button.takesFocus)
            focusedText = button.text;
    }

    OrvoAlert::fitToScreen (*window, message);
    OrvoAlert::highlightReturnButton (*window);
    // The lambda copies onConfirm because it outlives this call; the last argument deletes the
    // window on dismissal.
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onConfirm] (int result)
    {
        if (result == 1 && onConfirm != nullptr)
            onConfirm();
    }), true);

    // Comes after enterModalState, which shows the window and takes the focus itself.
    if (focusedText.isNotEmpty())
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == focusedText)
                button->grabKeyboardFocus();
}
} // namespace ConfirmationQuestion
