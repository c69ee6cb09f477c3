#pragma once

#include "ui/WindowPlacement.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/**
    Keeps the main window's top, its title bar and the editor's header above all, on its display,
    with WindowPlacement, in whatever order the window manager's answers come.

    The window is placed at once, inside the frame the window manager draws around it when the
    toolkit knows that frame by then. But the toolkit maps the window while it builds it, before
    it has its size, so the manager may frame it, and carry out the moves asked for while it was
    built, before or long after the placement: a manager carries out a window's moves one after
    another in its own time. The toolkit reads the frame's size without telling anybody. On each
    move the manager reports it takes the window's bounds from the display server, which may be
    those of a move asked for before the placement; and when it paints with a new image it asks
    once more for the bounds it then has, which would keep such a stale place for good.

    So the placer holds the window: on each move or raise the toolkit reports, and every periodMs
    until it lets go, it places the window inside the frame the toolkit knows, asking for that
    place again whenever the window is elsewhere. It lets go once the display server has the
    window at its place with the frame known, or with no frame to come: the manager carries out
    requests in order, and while the placer holds, every request asks for the window's place, so
    no request for anywhere else is left. From there on only the user moves the window. A manager
    that keeps putting the window elsewhere has its way after maxRequests requests, and one that
    never answers is no longer watched after maxPolls looks.

    Make it and use it on the message thread.
*/
class MainWindowPlacer : private juce::ComponentListener, private juce::Timer
{
public:
    /** What the placer asks of the display server, the window manager and the displays. */
    struct WindowSystem
    {
        virtual ~WindowSystem() = default;

        /** The borders of the window manager's frame as the toolkit knows them, which it uses for
            every move it asks for; none until it has read them. */
        virtual juce::ComponentPeer::OptionalBorderSize frame() = 0;
        /** Whether a window manager runs that says how large its frames are, so that a frame not
            yet known is still to come. */
        virtual bool frameToCome() = 0;
        /** Where the display server has the window now; none while it has no window for it. */
        virtual std::optional<juce::Rectangle<int>> shownBounds() = 0;
        /** The usable area of the display for a window whose bounds with the frame are given; none
            without a display. */
        virtual std::optional<juce::Rectangle<int>> usableAreaFor (juce::Rectangle<int> framed) = 0;
    };

    static constexpr int periodMs = 16;
    /** Far more than the moves the toolkit may report before the manager carries out the first
        request for the window's place: each is read from the server while the window still lies
        where a request made as the window was built put it, and asks for the place once more. */
    static constexpr int maxRequests = 64;
    static constexpr int maxPolls = 10000 / periodMs;

    /** Places the window at once, around the bounds it has now: centred, or where it was saved. */
    MainWindowPlacer (juce::Component& windowToPlace, std::unique_ptr<WindowSystem> system)
        : window (&windowToPlace), windowSystem (std::move (system)), askedFor (windowToPlace.getBounds())
    {
        window->addComponentListener (this);
        lookAgain();

        if (! hasLetGo())
            startTimer (periodMs);
    }

    ~MainWindowPlacer() override
    {
        stopTimer();

        if (window != nullptr)
            window->removeComponentListener (this);
    }

    /** Places the window inside the frame known now, or asks for its place again when it is
        elsewhere, and lets go once the display server has it there; the toolkit's reports and
        the timer call it. */
    void lookAgain()
    {
        if (letGo || looking)
            return;

        if (window == nullptr)
        {
            stopLooking();
            return;
        }

        const juce::ScopedValueSetter<bool> busy (looking, true);

        // A move the toolkit asks for may teach it the frame, which moves the place.
        for (;;)
        {
            const auto place = placeInsideKnownFrame();

            if (! place)
            {
                stopLooking();
                return;
            }

            if (window->getBounds() == *place)
                break;

            if (requestsLeft == 0)
            {
                stopLooking();
                return;
            }

            --requestsLeft;
            window->setBounds (*place);

            if (window == nullptr)
                return;
        }

        if ((windowSystem->frame() || ! windowSystem->frameToCome())
            && windowSystem->shownBounds() == window->getBounds())
            stopLooking();
    }

    /** True once the placer has stopped moving the window. */
    bool hasLetGo() const noexcept { return letGo; }

private:
    juce::Component::SafePointer<juce::Component> window;
    std::unique_ptr<WindowSystem> windowSystem;
    const juce::Rectangle<int> askedFor;
    int requestsLeft = maxRequests;
    int pollsLeft = maxPolls;
    bool looking = false;
    bool letGo = false;

    std::optional<juce::Rectangle<int>> placeInsideKnownFrame() const
    {
        const auto known = windowSystem->frame();
        const auto frame = known ? *known : juce::BorderSize<int>();

        // A position saved beside a display that is no longer there goes to the nearest one.
        if (const auto area = windowSystem->usableAreaFor (frame.addedTo (askedFor)))
            return WindowPlacement::place (askedFor, frame, *area);

        return std::nullopt;
    }

    void stopLooking()
    {
        letGo = true;
        stopTimer();

        if (window != nullptr)
            window->removeComponentListener (this);
    }

    void componentMovedOrResized (juce::Component&, bool, bool) override { lookAgain(); }
    void componentBroughtToFront (juce::Component&) override             { lookAgain(); }

    void timerCallback() override
    {
        if (--pollsLeft < 0)
            stopLooking();
        else
            lookAgain();
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindowPlacer)
};
