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
    pointer set, so the opener would bring forward a window that nobody can see. A text field
    takes every key while it has the focus and keeps Escape for itself, so the window listens to
    the text fields its content holds when it is built, and Escape closes it from there too.

    Message thread only.
*/
class ModelessToolWindow : public juce::DialogWindow
{
public:
    /** Takes the content out of the options (they no longer hold it afterwards), sizes the window
        to it, switches off wheel changes of its sliders and centres it around the options'
        component, or on the screen when there is none, as far as the usable area of the display
        (DesktopWorkArea) lets it: the window and the frame the window manager will draw around
        it lie there. The window is not yet visible. */
    explicit ModelessToolWindow (juce::DialogWindow::LaunchOptions& options);
    ~ModelessToolWindow() override;

    /** Fills the options the way the editor's windows open: the title, background and content
        given, centred around the component (on the screen for nullptr), a native title bar,
        closed by Escape, resizable as asked but without a corner resizer. A caller whose window
        differs changes the option afterwards. */
    static void setUpOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                              juce::Colour background, std::unique_ptr<juce::Component> content,
                              juce::Component* centreAround, bool resizable);

    /** Builds a window from the options, shows it in front and returns it. Inside a host it is
        kept on top, as the host may keep the editor's window above ordinary windows. */
    static ModelessToolWindow* showInFront (juce::DialogWindow::LaunchOptions& options);

    /** Brings a tracked window that is still open to the front; false when it has been closed,
        so that the caller builds a new one. */
    static bool bringToFront (juce::DialogWindow* tracked);

    /** For a content's parentHierarchyChanged(): once the content is showing, gives it the
        keyboard focus on a later message, as a window still being put on screen cannot take it. */
    static void focusWhenShown (juce::Component& content);

    /** Hides the window now and deletes it on a later message; a second close before then, or a
        window deleted by someone else meanwhile, leads to no second deletion. */
    void closeButtonPressed() override;

protected:
    bool escapeKeyPressed() override;

private:
    /** Hears keys in the content's text fields before the fields do. */
    struct EscapeFromTextFields : juce::KeyListener
    {
        explicit EscapeFromTextFields (ModelessToolWindow& w) : window (w) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        ModelessToolWindow& window;
    };

    EscapeFromTextFields escapeFromTextFields { *this };

    void listenToTextFields (bool listen);
    void keepInUsableArea (juce::Component* opener);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelessToolWindow)
};
