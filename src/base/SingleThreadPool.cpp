#include "base/SingleThreadPool.h"

#include <chrono>
#include <vector>

namespace
{
/** A function queued with addJob, run once. */
class FunctionJob : public juce::ThreadPoolJob
{
public:
    explicit FunctionJob (std::function<void()> f) : juce::ThreadPoolJob ("function"), function (std::move (f)) {}

    JobStatus runJob() override
    {
        function();
        return jobHasFinished;
    }

private:
    std::function<void()> function;
};
} // namespace

SingleThreadPool::SingleThreadPool (const juce::String& threadName, std::function<void()> beforeEnd)
    : juce::Thread (threadName), beforeThreadEnds (std::move (beforeEnd))
{
    startThread();
}

SingleThreadPool::~SingleThreadPool()
{
    removeAllJobs (true, -1);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    changed.notify_all();

    // No deadline: the thread may be slow to be scheduled, and killing it is worse than waiting.
    stopThread (-1);
}

void SingleThreadPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    jassert (job != nullptr);
    {
        const std::lock_guard<std::mutex> lock (mutex);
        waiting.push_back ({ job, deleteJobWhenFinished });
    }
    changed.notify_all();
}

void SingleThreadPool::addJob (std::function<void()> job)
{
    addJob (new FunctionJob (std::move (job)), true);
}

bool SingleThreadPool::removeAllJobs (bool interruptRunningJobs, int timeOutMs)
{
    std::vector<QueuedJob> dropped;
    std::unique_lock<std::mutex> lock (mutex);
    dropped.assign (waiting.begin(), waiting.end());
    waiting.clear();

    // Signalled under the lock: the worker deletes a job only after it has left runJob, which it
    // records under this lock.
    if (interruptRunningJobs && interruptible != nullptr)
        interruptible->signalJobShouldExit();

    const auto run = runsStarted;
    const auto runEnded = [&] { return ! busy || runsStarted != run; };
    bool ended = true;

    if (timeOutMs < 0)
        changed.wait (lock, runEnded);
    else
        ended = changed.wait_for (lock, std::chrono::milliseconds (timeOutMs), runEnded);

    lock.unlock();

    for (auto& queued : dropped)
        if (queued.owned)
            delete queued.job;

    return ended;
}

int SingleThreadPool::getNumJobs() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) waiting.size() + (busy ? 1 : 0);
}

//==============================================================================
juce::ThreadPoolJob::JobStatus SingleThreadPool::runJob (juce::ThreadPoolJob& job)
{
    try
    {
        return job.runJob();
    }
    catch (...)
    {
        jassertfalse;   // a job must not throw
        return juce::ThreadPoolJob::jobHasFinished;
    }
}

void SingleThreadPool::run()
{
    for (;;)
    {
        QueuedJob next;
        {
            std::unique_lock<std::mutex> lock (mutex);
            changed.wait (lock, [this] { return stopping || ! waiting.empty(); });

            if (stopping)
                break;

            next = waiting.front();
            waiting.pop_front();
            interruptible = next.job;
            busy = true;
            ++runsStarted;
        }

        const auto status = runJob (*next.job);

        bool again = false;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            interruptible = nullptr;
            again = status == juce::ThreadPoolJob::jobNeedsRunningAgain && ! next.job->shouldExit();

            if (again)
            {
                waiting.push_back (next);
                busy = false;
            }
        }

        if (! again)
        {
            // Deleted before the run counts as ended, so that a drained pool holds nothing of it:
            // an owned job's members (a lambda's captures) go while what they refer to still exists.
            if (next.owned)
                delete next.job;

            const std::lock_guard<std::mutex> lock (mutex);
            busy = false;
        }

        changed.notify_all();
    }

    if (beforeThreadEnds != nullptr)
        beforeThreadEnds();
}
