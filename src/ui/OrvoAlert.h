#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Marks the button of an alert window that Return would press, so every question shows its
    default answer, and moves the mark with the keyboard focus: Tab onto another button marks that
    one, focus leaving the buttons (into a text field of the alert) marks the Return button again.

    For alert windows built by hand, which can be reached before they go modal; message boxes
    shown through juce::AlertWindow::showAsync cannot. Plain messages with one OK button open
    through showMessage, the questions that ask for a name through askForName, and every other
    hand-built window that takes typing through runModal.

    Message thread only.
*/
namespace OrvoAlert
{
/** Gives exactly one of the window's buttons, or none, the accent colours of the default button:
    the focused component when it is one of the buttons, else the first button bound to Return
    without modifiers, else the only button of a one-button window. Every other button loses
    those colours and falls back to the look and feel. */
void refreshHighlight (juce::AlertWindow& window, juce::Component* focused);

/** Marks the default button now and keeps the mark up to date with the focus for as long as the
    window exists. Call once, after the buttons are added and before the window goes modal. */
void highlightReturnButton (juce::AlertWindow& window);

/** Shows a hand-built alert window and returns at once; the window deletes itself once answered.
    Its default button is marked, and the keyboard focus goes to its first text field (when it has
    one) with the text selected, so typing replaces the proposal and Return presses the default
    button, also where no window manager hands the new window the focus. onResult runs with the
    pressed button's result before the window goes, so its fields can still be read. */
void runModal (juce::AlertWindow& window, std::function<void (int result)> onResult);

/** Shows a message box with the icon, title and message and one OK button, and returns at once.
    With a component, the box opens over that component's window. */
void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                  juce::Component* associatedComponent = nullptr);

/** Asks for a name in an alert window without an icon over parent, which deletes itself once
    answered: a "name" field that holds the proposed name selected and stops at maxLength
    characters (no limit for 0) under the field label, the confirm button on Return (marked) and
    "Cancel" on Escape. Returns at once; onNamed runs later with the field's text, only when the
    confirm button was pressed. */
void askForName (juce::Component* parent, const juce::String& title, const juce::String& message,
                 const juce::String& proposedName, int maxLength, const juce::String& confirmText,
                 std::function<void (const juce::String&)> onNamed, const juce::String& fieldLabel = "Name");
} // namespace OrvoAlert
