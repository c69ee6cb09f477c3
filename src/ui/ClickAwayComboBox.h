#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A combo box whose open list closes as soon as a mouse button goes down anywhere outside it.

    It is made for choices that sit in the option area of a file chooser. Clicks in a chooser that
    the windowing system draws never reach the application's own event handling, so an ordinary
    combo box would leave its list hanging open over the chooser. While its list is open this box
    looks at the global mouse state every 16 ms instead, and dismisses the list when a press begins
    outside the topmost modal component, which is the list's own window. Only the change from no
    button to some button counts, so the button still held from the click that opened the list
    closes nothing; a press inside the list is left to the list, which selects as usual.

    Everything else (items, IDs, selection, listeners, parameter attachments) is the plain combo
    box. The mouse state comes from a replaceable source: by default the buttons held and the
    pointer position in desktop coordinates, asked of the windowing system wherever the pointer is.

    Message thread only.
*/
class ClickAwayComboBox : public juce::ComboBox,
                          public juce::Timer
{
public:
    /** What one look at the mouse sees. */
    struct MouseState
    {
        bool anyButtonDown = false;
        juce::Point<int> screenPosition; // desktop coordinates, origin at the top left
    };

    using MouseStateSource = std::function<MouseState()>;

    static constexpr int pollIntervalMs = 16;

    explicit ClickAwayComboBox (const juce::String& componentName = {});
    /** Stops watching before the combo box goes. */
    ~ClickAwayComboBox() override;

    /** Opens the list and starts watching the mouse until it closes. */
    void showPopup() override;

    /** One look at the mouse: dismisses the open list on a new press outside it, and stops
        watching once the list has closed. */
    void timerCallback() override;

    /** Replaces where the mouse state is read from; an empty source restores the system's. */
    void setMouseStateSource (MouseStateSource source);

    /** The buttons held and the pointer position as the windowing system reports them now. */
    static MouseState systemMouseState();

private:
    MouseStateSource mouseState;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickAwayComboBox)
};
