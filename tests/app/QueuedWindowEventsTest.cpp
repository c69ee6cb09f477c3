// GoogleTest comes before the X headers, whose None and Bool macros it would not survive.
#include <gtest/gtest.h>

// Sends X events with the toolkit's own Xlib, declared only with the X headers: this file is
// compiled by itself, without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/QueuedWindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct ClickCounter : juce::Component
{
    int downs = 0;
    int ups = 0;

    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override   { ++ups; }
};

XEvent leftButtonEvent (int type, ::Window window)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.x = 20;
    event.xbutton.y = 20;
    event.xbutton.same_screen = True;
    return event;
}

TEST (QueuedWindowEvents, AClickReadAheadByARequestWithAReplyReachesTheWindow)
{
    ClickCounter window;
    window.setBounds (100, 100, 200, 120);
    window.addToDesktop (0);
    window.setVisible (true);

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    auto& xlib = *juce::X11Symbols::getInstance();
    const auto handle = (::Window) window.getPeer()->getNativeHandle();

    QueuedWindowEvents queued;
    EXPECT_TRUE (queued.isTimerRunning());
    EXPECT_EQ (queued.getTimerInterval(), QueuedWindowEvents::periodMs);

    for (auto event : { leftButtonEvent (ButtonPress, handle), leftButtonEvent (ButtonRelease, handle) })
        xlib.xSendEvent (display, handle, False, event.type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);

    // The reply to the sync comes after the two events, so Xlib reads them into its queue while it
    // waits for it; the connection has nothing left to read, and the message loop would not look.
    xlib.xSync (display, False);
    ASSERT_GE (xlib.xEventsQueued (display, QueuedAlready), 2);
    ASSERT_EQ (window.downs, 0);

    EXPECT_TRUE (queued.deliver());
    EXPECT_EQ (window.downs, 1);
    EXPECT_EQ (window.ups, 1);
    EXPECT_EQ (xlib.xEventsQueued (display, QueuedAlready), 0);
    EXPECT_FALSE (queued.deliver()) << "with nothing queued it runs nothing";
}
} // namespace
