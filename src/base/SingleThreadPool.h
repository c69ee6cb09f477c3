#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

/**
    A queue of background jobs run one after another on a thread of its own, with the part of
    juce::ThreadPool's interface that a pool of one thread needs: jobs are juce::ThreadPoolJobs or
    lambdas, removeAllJobs asks the running job to stop through shouldExit and waits for it, and a
    job that needs running again goes back to the end of the queue.

    It exists for the way it ends. A juce::ThreadPool gives each of its threads half a second to end
    once asked and then kills it by force; a busy machine may not schedule a thread within that time
    (one just started may not even have reached its loop), and a killed thread leaves whatever locks
    and events it held in odd states. This pool waits for its thread to end, however long that takes,
    and never kills it: its destructor drains the queue as removeAllJobs (true, -1) does, then waits.

    Threads: jobs are added, removed and counted from any thread; they run on the pool's thread, and
    an owned job is deleted there once it has run for the last time. A job is given to one pool once.
*/
class SingleThreadPool : private juce::Thread
{
public:
    /** Starts the pool's thread, which sleeps until a job arrives. beforeThreadEnds, when given, is
        called on that thread once the destructor has asked it to end, before it does: tests hold
        the thread there, as a machine too busy to schedule it would. */
    explicit SingleThreadPool (const juce::String& threadName, std::function<void()> beforeThreadEnds = {});
    /** Stops the running job, drops the waiting ones and waits for the thread to end, with no
        deadline: a job that never checks shouldExit holds the destructor until it returns. */
    ~SingleThreadPool() override;

    /** Queues a job after those waiting; the pool deletes it once it has finished when asked to,
        and also when it is removed before it ran. */
    void addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    /** Queues a function to run once, after the jobs waiting. */
    void addJob (std::function<void()> job);

    /** Drops the jobs still waiting (deleting those the pool owns) and waits for the running one to
        return, first asking it to stop when interruptRunningJobs is set. False when the running job
        was still going after timeOutMs milliseconds; a negative time waits as long as it takes. */
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMs);

    /** The jobs waiting plus the one running, if any; 0 once the queue has run dry. */
    int getNumJobs() const;

private:
    struct QueuedJob
    {
        juce::ThreadPoolJob* job = nullptr;
        bool owned = false;
    };

    void run() override;
    /** The job's verdict; a job that throws has finished. */
    static juce::ThreadPoolJob::JobStatus runJob (juce::ThreadPoolJob& job);

    const std::function<void()> beforeThreadEnds;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<QueuedJob> waiting;
    /** The job inside runJob, which removeAllJobs may ask to stop; null while it is not running. */
    juce::ThreadPoolJob* interruptible = nullptr;
    /** True from taking a job until it is deleted or queued again. */
    bool busy = false;
    /** Counts the jobs taken, so that removeAllJobs waits only for the run that was under way. */
    uint64_t runsStarted = 0;
    bool stopping = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleThreadPool)
};
