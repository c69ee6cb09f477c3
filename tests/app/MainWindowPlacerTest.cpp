#include "app/MainWindowPlacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

namespace
{
const juce::Rectangle<int> smallScreen { 0, 0, 1366, 768 };
const juce::BorderSize<int> openboxBorders { 20, 1, 1, 1 };

/*  The toolkit's window on a display server with a window manager that carries out the toolkit's
    requests one after another in its own time, as openbox does, each step one the test takes:

      F  the manager frames the window: the frame goes where the window was, the window a title
         bar lower, and the manager sets the property that says how large its frame is
      L  the toolkit reads that property, telling nobody
      C  the manager carries out the oldest request not yet carried out
      M  the toolkit hears that the window moved and takes its bounds from the display server
      B  the toolkit hears that the window was raised
      P  the toolkit paints with a new image and asks for the bounds it has once more
      T  the placer's timer

    As the toolkit does, every move it asks for goes to the frame's corner by the frame it knows
    then, and it reads the frame again after each; a manager that has framed the window puts the
    frame's corner where it was asked for, so a move asked for without the frame known puts the
    window a title bar lower. Without a manager the server carries out each request at once. */
class SimulatedDesktop
{
public:
    explicit SimulatedDesktop (bool managerRuns) : managerRuns (managerRuns)
    {
        desktop.setBounds (smallScreen);
        desktop.addAndMakeVisible (window);

        // The toolkit maps the window before it has its size, and then centres it at that size;
        // the application centres it again at the size it then has.
        window.setBounds (0, 0, 128, 128);
        shown = window.getBounds();
    }

    void buildWindow()
    {
        window.setBounds (619, 320, 1240, 1000);
        window.setBounds (63, -116, 1240, 1000);
    }

    std::unique_ptr<MainWindowPlacer::WindowSystem> view() { return std::make_unique<View> (*this); }

    void step (char what, MainWindowPlacer& placer)
    {
        switch (what)
        {
            case 'F': managerFrames(); break;
            case 'L': readFrame(); break;
            case 'C': carryOutOneRequest(); break;
            case 'M': hearMove(); break;
            case 'B': window.toFront (true); break;
            case 'P': ask (window.getBounds()); break;
            case 'T': placer.lookAgain(); break;
            default:  FAIL() << "no step " << what;
        }
    }

    void managerFrames()
    {
        if (! managerRuns || framed)
            return;

        framed = true;
        shown.translate (openboxBorders.getLeft(), openboxBorders.getTop());
    }

    void carryOutOneRequest()
    {
        if (pending.empty())
            return;

        const auto corner = pending.front();
        pending.pop_front();
        shown = managersAnswer ? *managersAnswer
                               : framed ? corner.translated (openboxBorders.getLeft(), openboxBorders.getTop()) : corner;
    }

    void hearMove()
    {
        readFrame();
        const juce::ScopedValueSetter<bool> hearing (echoing, true);
        window.setBounds (shown);
    }

    const bool managerRuns;
    std::optional<juce::Rectangle<int>> managersAnswer; // a manager that puts the window where it likes
    bool framed = false;
    juce::ComponentPeer::OptionalBorderSize known;
    std::deque<juce::Rectangle<int>> pending;
    juce::Rectangle<int> shown;
    int requests = 0;

    struct ToolkitWindow : juce::Component
    {
        explicit ToolkitWindow (SimulatedDesktop& d) : desktop (d) {}
        void moved() override   { desktop.boundsChanged(); }
        void resized() override { desktop.boundsChanged(); }
        SimulatedDesktop& desktop;
    };

    juce::Component desktop;
    ToolkitWindow window { *this };

private:
    juce::Rectangle<int> toolkitBounds;
    bool echoing = false;

    void readFrame()
    {
        if (framed)
            known = juce::ComponentPeer::OptionalBorderSize (openboxBorders);
    }

    // The toolkit asks for every change of the window's bounds but the one it heard from the server.
    void boundsChanged()
    {
        if (window.getBounds() == toolkitBounds)
            return;

        toolkitBounds = window.getBounds();

        if (! (echoing && toolkitBounds == shown))
            ask (toolkitBounds);
    }

    void ask (juce::Rectangle<int> bounds)
    {
        ++requests;
        const auto corner = known ? bounds.translated (-(*known).getLeft(), -(*known).getTop()) : bounds;

        if (managerRuns)
            pending.push_back (corner);
        else
            shown = corner;

        readFrame();
    }

    struct View : MainWindowPlacer::WindowSystem
    {
        explicit View (SimulatedDesktop& d) : desktop (d) {}
        juce::ComponentPeer::OptionalBorderSize frame() override             { return desktop.known; }
        bool frameToCome() override                                           { return desktop.managerRuns; }
        std::optional<juce::Rectangle<int>> shownBounds() override            { return desktop.shown; }
        std::optional<juce::Rectangle<int>> usableAreaFor (juce::Rectangle<int>) override { return smallScreen; }
        SimulatedDesktop& desktop;
    };
};

// Takes every remaining step in a plain order until the placer lets go with nothing left to do.
void settle (SimulatedDesktop& desktop, MainWindowPlacer& placer)
{
    for (int round = 0; round < 4 * MainWindowPlacer::maxRequests && ! (placer.hasLetGo() && desktop.pending.empty()); ++round)
        for (auto what : std::string ("FLCMT"))
            desktop.step (what, placer);
}

TEST (MainWindowPlacer, EveryOrderOfTheWindowManagersAnswersEndsWithTheSamePlace)
{
    struct Case
    {
        const char* what;
        bool framedWhileBuilt; // before the window gets its size and place, else by a step
        std::string steps;     // taken after the placer is made, in every order
    };

    const Case cases[] {
        { "framed while the window is built",  true,  "LCCMMBP" },
        { "framed after the window is placed", false, "FLCCMMBP" },
    };

    const juce::Rectangle<int> placed { 63, 20, 1240, 1000 };

    for (const auto& c : cases)
    {
        auto steps = c.steps;
        std::sort (steps.begin(), steps.end());
        int orders = 0, failed = 0;

        do
        {
            SimulatedDesktop desktop (true);

            if (c.framedWhileBuilt)
                desktop.managerFrames();

            desktop.buildWindow();
            MainWindowPlacer placer (desktop.window, desktop.view());

            for (auto what : steps)
                desktop.step (what, placer);

            settle (desktop, placer);

            // Nothing asked for anywhere else is left: a later paint afresh keeps the place too.
            for (auto what : std::string ("PCM"))
                desktop.step (what, placer);

            ++orders;
            const auto ok = placer.hasLetGo() && desktop.shown == placed && desktop.window.getBounds() == placed;

            if (! ok && failed++ < 3)
                ADD_FAILURE() << c.what << ", steps " << steps << ": shown at " << desktop.shown.toString()
                              << ", the toolkit has " << desktop.window.getBounds().toString()
                              << (placer.hasLetGo() ? "" : ", still placing");
        }
        while (std::next_permutation (steps.begin(), steps.end()));

        EXPECT_EQ (failed, 0) << c.what << ": " << failed << " of " << orders << " orders";
    }
}

TEST (MainWindowPlacer, WithoutAWindowManagerThePlaceIsTheFirst)
{
    SimulatedDesktop desktop (false);
    desktop.buildWindow();
    MainWindowPlacer placer (desktop.window, desktop.view());

    EXPECT_TRUE (placer.hasLetGo());
    EXPECT_EQ (desktop.shown, juce::Rectangle<int> (63, 0, 1240, 1000));
}

TEST (MainWindowPlacer, AManagerThatKeepsTheWindowElsewhereHasItsWay)
{
    SimulatedDesktop desktop (true);
    desktop.managerFrames();
    desktop.buildWindow();
    desktop.managersAnswer = juce::Rectangle<int> (300, 200, 1240, 1000);
    const auto before = desktop.requests;
    MainWindowPlacer placer (desktop.window, desktop.view());

    settle (desktop, placer);

    EXPECT_TRUE (placer.hasLetGo());
    EXPECT_LE (desktop.requests - before, MainWindowPlacer::maxRequests);
    EXPECT_EQ (desktop.shown, *desktop.managersAnswer);
}
} // namespace
