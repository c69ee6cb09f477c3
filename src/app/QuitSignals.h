#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    Turns SIGINT and SIGTERM into a quit request on the message thread.

    A signal handler may do almost nothing, so it only writes one byte into a pipe; the message
    loop watches the pipe's reading end and runs the request there, where it is safe to save state
    and close windows. The application hands it to its quit request, so an interrupted or
    terminated program still writes its settings. It replaces JUCE's own SIGINT handling, which
    quits without that sequence, and JUCE leaves SIGTERM to its default of ending the process.

    One object at a time; the handlers that were there before are put back on destruction.
*/
class QuitSignals
{
public:
    /** Installs the handlers; onSignal runs on the message thread after a signal arrives
        (signals that arrive together make one call). Make it on the message thread. */
    explicit QuitSignals (std::function<void()> onSignal);
    ~QuitSignals();

    /** False when the pipe or the handlers could not be set up (the signals then keep their
        previous behaviour). */
    bool isActive() const noexcept { return active; }

private:
    std::function<void()> onSignal;
    bool active = false;

    void drainPipe();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
