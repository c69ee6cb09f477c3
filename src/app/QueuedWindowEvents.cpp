// The toolkit's X11 layer (its display and the Xlib functions it loads) is declared only with the
// X headers, which this file alone includes: it is compiled without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>
// The handler the message loop runs for a file descriptor, reached as the toolkit's own plug-in
// wrappers reach it.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

QueuedWindowEvents::QueuedWindowEvents()
{
    startTimer (periodMs);
}

QueuedWindowEvents::~QueuedWindowEvents()
{
    stopTimer();
}

void QueuedWindowEvents::timerCallback()
{
    deliver();
}

bool QueuedWindowEvents::deliver()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto& xlib = *juce::X11Symbols::getInstance();

        // QueuedAlready counts what Xlib holds without reading from the connection.
        if (xlib.xEventsQueued (display, QueuedAlready) == 0)
            return false;

        connection = xlib.xConnectionNumber (display);
    }

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    return true;
}
