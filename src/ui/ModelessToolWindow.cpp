#include "ui/ModelessToolWindow.h"

#include "ui/NoScrollWheel.h"

ModelessToolWindow::ModelessToolWindow (juce::DialogWindow::LaunchOptions& options)
    : juce::DialogWindow (options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton, true, 1.0f)
{
    // The frame is chosen before the window is sized to its content: a title bar taken away
    // afterwards would leave its height to the content, which would then lay out for a size it
    // was never given.
    setUsingNativeTitleBar (options.useNativeTitleBar);
    setResizable (options.resizable, options.useBottomRightCornerResizer);

    if (options.content.willDeleteObject())
        setContentOwned (options.content.release(), true);
    else
        setContentNonOwned (options.content.release(), true);

    NoScrollWheel::apply (*this);
    centreAroundComponent (options.componentToCentreAround, getWidth(), getHeight());
}

ModelessToolWindow::~ModelessToolWindow() = default;

void ModelessToolWindow::closeButtonPressed()
{
    setVisible (false);

    juce::Component::SafePointer<juce::Component> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        // Two closes post two deletions; the first one makes the pointer of the second null.
        if (auto* window = dynamic_cast<ModelessToolWindow*> (safeThis.getComponent()))
            delete window;
    });
}

bool ModelessToolWindow::escapeKeyPressed()
{
    // The base hides the window and answers true only when the options let Escape close it.
    if (! juce::DialogWindow::escapeKeyPressed())
        return false;

    closeButtonPressed();
    return true;
}
