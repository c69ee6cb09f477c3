/*
 * Raises SIGTERM and SIGINT for real in the test process and checks that a live QuitSignals turns
 * them into callbacks on the message loop, then puts back the handlers it replaced when it is
 * destroyed.
 */
#include "app/QuitSignals.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using orvo::test::runMessageLoopFor;
using orvo::test::runMessageLoopUntil;

// With a null new action sigaction only reports the installed handler, so looking changes nothing.
void (*currentHandler (int signal)) (int)
{
    struct sigaction action {};
    ::sigaction (signal, nullptr, &action);
    return action.sa_handler;
}

TEST (QuitSignals, EachSignalBecomesARequestOnTheMessageThreadAndTheOldHandlersReturn)
{
    const auto interruptBefore = currentHandler (SIGINT);
    const auto terminateBefore = currentHandler (SIGTERM);

    {
        int requests = 0;
        bool onMessageThread = true;
        QuitSignals signals ([&]
        {
            ++requests;
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        ASSERT_TRUE (signals.isActive());

        for (const auto signal : { SIGTERM, SIGINT })
        {
            const auto before = requests;
            ASSERT_EQ (::raise (signal), 0);
            // raise returns after the handler has run on this thread, so an unchanged count shows
            // the callback was put off to the loop.
            EXPECT_EQ (requests, before) << "the handler itself must not run the request";
            EXPECT_TRUE (runMessageLoopUntil ([&] { return requests > before; }, 2000)) << signal;
        }

        // Signals that pile up before the loop runs make one request, not one each.
        ::raise (SIGTERM);
        ::raise (SIGTERM);
        const auto before = requests;
        runMessageLoopFor (100);
        EXPECT_EQ (requests, before + 1);
        EXPECT_TRUE (onMessageThread);
    }

    EXPECT_EQ (currentHandler (SIGINT), interruptBefore);
    EXPECT_EQ (currentHandler (SIGTERM), terminateBefore);
}
} // namespace
