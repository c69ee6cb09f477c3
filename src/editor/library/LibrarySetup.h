#pragma once

#include "base/MillisecondClock.h"
#include "editor/EditorPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The guard of every library command and the set-up of the library folder: the question
    "Choose your ORVO Library", the folder chooser behind its "Choose Location..." and the making
    of the "ORVO" folder tree with its starter content and stored location.

    A window without a library asks once, a moment after it first shows (the first-show timer it
    owns, started on construction), and again whenever a command that needs the library runs;
    never twice while the question is open. The first-show question waits while another window
    waits for an answer (an alert about the template named at start, say), so that it never
    covers that window and takes the Return meant for it. Choosing a location makes the folders,
    copies the starter templates and instruments into folders that held nothing, stores the root
    in the library settings (under the lock every writer of that file holds) and says where the
    library now is.

    Owned by value by the window, so neither the timer nor an answer arriving late outlives it.
    The questions go through the prompts and open over the given window component; the window
    hears through Window when the library has moved.

    Message thread only.
*/
class LibrarySetup
{
public:
    /** What the set-up tells the window. */
    struct Window
    {
        virtual ~Window() = default;
        /** The library now lives at a new place (OrvoLibrary::getRootFolder()). */
        virtual void libraryMoved() = 0;
    };

    /** Starts the first-show timer when no library is set up and notes in the library settings
        that the question has been offered. Everything given must outlive the set-up. */
    LibrarySetup (EditorPrompts& prompts, juce::Component& windowComponent, Window& window);

    /** True when the library folder is set up; otherwise asks for a location (no second question
        while one is open) and returns false. */
    bool requireLibrary();
    /** The answer to the question: "Choose Location..." (true) opens the folder chooser, "Not Now"
        leaves the library unset until the next guarded command asks again. */
    void promptAnswered (bool chooseLocation);
    /** Asks for a folder and sets the library up there; a cancelled chooser does nothing. */
    void chooseLocation();

    /** Replaces the millisecond clock the first-show question waits on (the high-resolution
        counter by default) and counts the moment from the new clock's present, so that a test
        decides when the moment has passed however slowly it runs. */
    void setClock (std::function<double()> newClock);

private:
    /** Sets one value of the library settings file and saves it, under the lock every writer of
        that file holds. */
    static void storeSetting (const juce::String& key, const juce::var& value);

    /** Asks for the library once, a moment after the window first shows. */
    struct LibraryPromptTimer : juce::Timer
    {
        explicit LibraryPromptTimer (LibrarySetup& s) : setup (s) {}
        void timerCallback() override { setup.promptTimerTicked(); }
        LibrarySetup& setup;
    };

    /** Asks once the moment has passed on the clock and no other window waits for an answer,
        else waits on. */
    void promptTimerTicked();
    /** How long the first-show timer waits before it looks at the clock again. */
    int promptWaitMs() const;
    /** The interval, or a shorter one under a clock set by hand, which may jump at any time. */
    int lookAgainAfter (int intervalMs) const;

    /** Makes the library below the picked folder, or says why it could not. */
    void setUpLibraryIn (const juce::File& picked);
    static void storePromptedFlag();

    EditorPrompts& prompts;
    juce::Component& windowComponent;
    Window& window;
    bool promptOpen = false;
    /** What the first-show question waits on. */
    MillisecondClock clock;
    /** When the moment began on the clock: the window's first show, or the setting of a clock. */
    double shownAtMs = 0.0;
    /** Set once the first-show question has had to wait for another window's answer. */
    bool waitingForAnAnswer = false;
    LibraryPromptTimer promptTimer { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibrarySetup)
    JUCE_DECLARE_NON_COPYABLE (LibrarySetup)
};
