#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The non-modal window with a close button in which the editor's tool and information windows
    open (mapping lists, reports, grids).

    The window owns its content and deletes itself, with the content, shortly after it is closed,
    so its opener keeps only a juce::Component::SafePointer to it: a closed window reads as null
    and the next request builds a new one. Closing hides the window at once and deletes it on a
    later message, because the close button that asked for it is still on the call stack.

    Escape, when the launch options allow it, closes the window the same way as its close button.
    JUCE's dialog would only hide it, and a hidden window that is still alive keeps its opener's
    pointer set, so the opener would bring forward a window that nobody can see.

    Message thread only.
*/
class ModelessToolWindow : public juce::DialogWindow
{
public:
    /** Takes the content out of the options (they no longer hold it afterwards), sizes the window
        to it, switches off wheel changes of its sliders and centres it around the options'
        component, or on the screen when there is none. The window is not yet visible. */
    explicit ModelessToolWindow (juce::DialogWindow::LaunchOptions& options);
    ~ModelessToolWindow() override;

    /** Hides the window now and deletes it on a later message; a second close before then, or a
        window deleted by someone else meanwhile, leads to no second deletion. */
    void closeButtonPressed() override;

protected:
    bool escapeKeyPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelessToolWindow)
};
