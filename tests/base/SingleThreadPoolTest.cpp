// The one-thread pool of the background loaders: juce::ThreadPool's way with jobs, and an end that
// waits for its thread instead of killing it.
#include "base/SingleThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** A job that runs until the pool asks it to stop, and says when it started and when it was asked. */
struct RunsUntilAsked : juce::ThreadPoolJob, private juce::Thread::Listener
{
    RunsUntilAsked() : juce::ThreadPoolJob ("runs until asked") { addListener (this); }
    ~RunsUntilAsked() override { removeListener (this); }

    JobStatus runJob() override
    {
        started.signal();
        asked.wait (-1);
        sawShouldExit = shouldExit();
        return jobHasFinished;
    }

    void exitSignalSent() override { asked.signal(); }

    juce::WaitableEvent started, asked;
    std::atomic<bool> sawShouldExit { false };
};
} // namespace

TEST (SingleThreadPool, RunsJobsInTurnAndRemovingThemStopsTheRunningOneAndDropsTheRest)
{
    SingleThreadPool pool ("test pool");
    juce::StringArray order;   // written by the pool's one thread only
    juce::WaitableEvent lastRun;

    // A job that wants running again goes behind the jobs that were waiting.
    struct Thrice : juce::ThreadPoolJob
    {
        Thrice (juce::StringArray& o, juce::WaitableEvent& e) : juce::ThreadPoolJob ("thrice"), order (o), lastRun (e) {}
        JobStatus runJob() override
        {
            order.add ("thrice");
            if (order.size() < 4)
                return jobNeedsRunningAgain;
            lastRun.signal();
            return jobHasFinished;
        }
        juce::StringArray& order;
        juce::WaitableEvent& lastRun;
    };
    // The pool's thread waits at the gate until both jobs are in, so the first cannot have run
    // its turns before the second arrives.
    juce::WaitableEvent gate;
    pool.addJob ([&] { gate.wait (-1); });
    pool.addJob (new Thrice (order, lastRun), true);
    pool.addJob ([&] { order.add ("function"); });
    gate.signal();
    ASSERT_TRUE (lastRun.wait (10000));
    EXPECT_TRUE (pool.removeAllJobs (false, -1));
    EXPECT_EQ (order.joinIntoString (" "), "thrice function thrice thrice");
    EXPECT_EQ (pool.getNumJobs(), 0);

    // A running job and two waiting behind it: the waiting ones go unrun (the owned one deleted),
    // the running one is waited for, and stops once asked.
    struct Counted : juce::ThreadPoolJob
    {
        explicit Counted (std::atomic<int>& d) : juce::ThreadPoolJob ("counted"), deleted (d) {}
        ~Counted() override { ++deleted; }
        JobStatus runJob() override { ADD_FAILURE() << "a removed job ran"; return jobHasFinished; }
        std::atomic<int>& deleted;
    };
    std::atomic<int> deleted { 0 };
    RunsUntilAsked running;
    pool.addJob (&running, false);
    pool.addJob (new Counted (deleted), true);
    pool.addJob ([] { ADD_FAILURE() << "a removed function ran"; });
    ASSERT_TRUE (running.started.wait (10000));
    EXPECT_EQ (pool.getNumJobs(), 3);

    EXPECT_FALSE (pool.removeAllJobs (false, 20)) << "the running job was not asked to stop";
    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (pool.getNumJobs(), 1);

    EXPECT_TRUE (pool.removeAllJobs (true, -1));
    EXPECT_TRUE (running.sawShouldExit);
    EXPECT_EQ (pool.getNumJobs(), 0);
}

TEST (SingleThreadPoolThreads, DestructionWaitsForAThreadThatIsSlowToEnd)
{
    // The pool's thread is held once the destructor has asked it to end, as a machine too busy to
    // schedule it would hold it. Another thread lets it go a second later, twice the half second a
    // juce::ThreadPool gives its thread before killing it: a killed thread never gets past the hold.
    struct Hold
    {
        juce::WaitableEvent reached, release;
        std::atomic<bool> passed { false };
    } hold;

    auto pool = std::make_unique<SingleThreadPool> ("test pool", [&hold]
    {
        hold.reached.signal();
        hold.release.wait (-1);
        hold.passed = true;
    });

    std::thread releaser ([&hold]
    {
        hold.reached.wait (-1);
        juce::Thread::sleep (1000);
        hold.release.signal();
    });

    pool.reset();
    EXPECT_TRUE (hold.passed) << "the pool ended before its thread did";
    releaser.join();
}
