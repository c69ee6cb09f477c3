/*
 * Carries SIGINT and SIGTERM from the signal handler to the message thread through a pipe. The
 * constructor builds the pipe, registers its reading end with the message loop and only then
 * installs the handlers; the destructor undoes this in reverse. In between, writeSignalByte()
 * fills the pipe and drainPipe() empties it and calls onSignal. Both share the file-level
 * descriptors, where -1 means no pipe is open.
 */
#include "app/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The pipe's ends live in plain globals because the handler can reach nothing else.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;
int signalPipeReadEnd = -1;

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

void writeSignalByte (int)
{
    // The interrupted code may be about to read errno, which write() can change.
    const auto savedErrno = errno;
    const char byte = 1;

    // A full pipe already holds a pending request, so a lost byte changes nothing.
    [[maybe_unused]] const auto written = ::write (signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

// Non-blocking keeps a full pipe from stalling the handler and lets drainPipe() stop at an empty
// one; close-on-exec keeps the descriptors out of programs this process starts.
bool makeNonBlockingCloseOnExec (int fd)
{
    const auto flags = ::fcntl (fd, F_GETFL);
    return flags >= 0
        && ::fcntl (fd, F_SETFL, flags | O_NONBLOCK) == 0
        && ::fcntl (fd, F_SETFD, FD_CLOEXEC) == 0;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onSignal (std::move (callback))
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    jassert (signalPipeReadEnd < 0);

    int ends[2] = { -1, -1 };

    // Release builds drop the assertion above, so a second object is turned away here and stays
    // inactive.
    if (signalPipeReadEnd >= 0 || ::pipe (ends) != 0)
        return;

    if (! makeNonBlockingCloseOnExec (ends[0]) || ! makeNonBlockingCloseOnExec (ends[1]))
    {
        ::close (ends[0]);
        ::close (ends[1]);
        return;
    }

    signalPipeReadEnd = ends[0];
    signalPipeWriteEnd = ends[1];

    juce::LinuxEventLoop::registerFdCallback (signalPipeReadEnd, [this] (int) { drainPipe(); });

    struct sigaction action {};
    action.sa_handler = writeSignalByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    ::sigaction (SIGINT, &action, &previousInterrupt);
    ::sigaction (SIGTERM, &action, &previousTerminate);
    active = true;
}

QuitSignals::~QuitSignals()
{
    // The old handlers return before the pipe closes, so no signal writes to a closed descriptor.
    if (! active)
        return;

    ::sigaction (SIGINT, &previousInterrupt, nullptr);
    ::sigaction (SIGTERM, &previousTerminate, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (signalPipeReadEnd);

    ::close (signalPipeWriteEnd);
    ::close (signalPipeReadEnd);
    signalPipeWriteEnd = -1;
    signalPipeReadEnd = -1;
}

void QuitSignals::drainPipe()
{
    char bytes[16];
    auto signalsReceived = 0;

    // With 20 bytes waiting, the reads give 16, 4 and then -1, which ends the loop with one call
    // to onSignal.
    for (;;)
    {
        const auto count = ::read (signalPipeReadEnd, bytes, sizeof (bytes));

        if (count > 0)
            signalsReceived += (int) count;
        else if (count < 0 && errno == EINTR)
            continue;
        else
            break;
    }

    // Several signals that arrived together make one request: each would only repeat it.
    if (signalsReceived > 0 && onSignal)
        onSignal();
}
