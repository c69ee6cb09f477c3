#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Marks the button of an alert window that Return would press, so every question shows its
    default answer, and moves the mark with the keyboard focus: Tab onto another button marks that
    one, focus leaving the buttons (into a text field of the alert) marks the Return button again.

    For alert windows built by hand, which can be reached before they go modal. Message boxes
    open through showAsync, which builds them as juce::AlertWindow::showAsync does but can reach
    them first; plain messages with one OK button through showMessage, the questions that ask for
    a name through askForName, and every other hand-built window that takes typing through runModal.

    Each of these windows is fitted to the screen (fitToScreen) before it goes modal: the toolkit
    caps an alert's height 50 pixels short of the screen's but still draws the whole message, under
    the buttons and past the window's edge, and stacks its fields and panels over the buttons once
    the window is taller than about 600 pixels. A message that would not fit moves into a
    scrolling view inside a window that does. The screen is the usable area of the display,
    clear of the desktop's panels (DesktopWorkArea), which the toolkit does not know on Linux:
    a window it centres over a panel, fitting or not, moves off the panel, and moves again
    after runModal gives it its look, with which the toolkit centres it afresh.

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

/** Keeps the window inside the usable area of the display it opens on (the one under the
    window, which the toolkit centres on its associated component), less a margin, with nothing
    under its buttons. A window that already fits is left exactly as it is. Otherwise the message,
    or only what follows its first blank line when the sentence before it is short, moves into a
    read-only, word-wrapping view below what stays of the message, which scrolls with the mouse
    wheel and its scroll bar and never takes the keyboard focus, so Return and Escape still press
    the same buttons; the window's icon keeps to the band above the view. The view comes after
    the window's own fields and text blocks, before its panels; it goes with the window.

    Call once the window is complete (message, fields, panels and buttons) and before it goes
    modal, with the message the window was built with: the window gives its message back to no
    one and keeps only its first 2048 characters. */
void fitToScreen (juce::AlertWindow& window, const juce::String& message);

/** fitToScreen for a display whose usable area is given, in place of the one under the window. */
void fitWithin (juce::AlertWindow& window, const juce::String& message, juce::Rectangle<int> usableArea);

/** Shows a message box as juce::AlertWindow::showAsync does and returns at once: the window the
    look and feel of the associated component (else the default one) makes for the options, with
    the same buttons, shortcut keys and results (one button answers 0; two answer 1 and 0; three
    1, 2 and 0), fitted to the screen. onResult, when set, runs with the pressed button's result. */
void showAsync (const juce::MessageBoxOptions& options, std::function<void (int result)> onResult);

/** Shows a hand-built alert window and returns at once; the window deletes itself once answered.
    Its default button is marked, and the keyboard focus goes to its first text field (when it has
    one) with the text selected, so typing replaces the proposal and Return presses the default
    button, also where no window manager hands the new window the focus. onResult runs with the
    pressed button's result before the window goes, so its fields can still be read. Fit the
    window to the screen first. */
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
