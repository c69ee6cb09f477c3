#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    The yes-or-cancel questions of the part panels: a confirm button that answers 1 and "Cancel"
    that answers 0 (Escape). What Return does depends on what the confirm button costs: a question
    that only replaces something binds Return to its confirm button, one that destroys something
    for good binds Return to "Cancel" and gives "Cancel" the keyboard focus, so a reflexive Return
    never destroys.

    Message thread only.
*/
namespace ConfirmationQuestion
{
/** One button of a question and the keys that press it. */
struct Button
{
    juce::String text;
    int result = 0;
    bool pressedByReturn = false;
    bool pressedByEscape = false;
    bool takesFocus = false;
};

/** The question's buttons in their order: the confirm button, then "Cancel". */
std::vector<Button> buttonsFor (const juce::String& confirmText, bool returnConfirms);

/** Shows the question without an icon, over parent, as a window that deletes itself once
    answered, marks its default button (which follows the focus), and returns at once; onConfirm
    runs later, only when the confirm button was pressed. */
void askToConfirm (juce::Component* parent, const juce::String& title, const juce::String& message,
                   const juce::String& confirmText, bool returnConfirms, std::function<void()> onConfirm);
} // namespace ConfirmationQuestion
