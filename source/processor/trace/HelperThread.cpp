#include "processor/trace/HelperThread.h"

#include <algorithm>
#include <exception>

namespace
{
// Longer than the gap between two jobs of a trace's render, so a helper kept busy never sleeps.
constexpr auto spinTime = std::chrono::microseconds (300);
} // namespace

HelperThread::HelperThread (std::function<void()> jobToRun)
    : job (std::move (jobToRun))
{
}

HelperThread::~HelperThread()
{
    stop();
}

bool HelperThread::begin()
{
    if (! thread.joinable())
    {
        try
        {
            phase = idle;
            thread = std::thread ([this]
                { run(); });
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    begun = true;
    set (jobDue);
    return true;
}

HelperThread::HandOver HelperThread::finish()
{
    if (! begun)
        return {};

    begun = false;
    const auto waitedFrom = Clock::now();
    waitFor ([this]
        { return phase.load() != jobDue; });

    // What this waited for beyond the job's own work while it waited.
    const auto returned = Clock::now();
    const auto jobWhileWaiting = std::max (Clock::duration::zero(), endedAt - std::max (startedAt, waitedFrom));
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    return { duration_cast<microseconds> (endedAt - startedAt), duration_cast<microseconds> ((returned - waitedFrom) - jobWhileWaiting) };
}

void HelperThread::stop()
{
    if (! thread.joinable())
        return;

    finish();
    set (quitDue);
    thread.join();
    phase = idle;
}

void HelperThread::run()
{
    for (;;)
    {
        waitFor ([this]
            { return phase.load() != idle; });

        if (phase.load() == quitDue)
            return;

        startedAt = Clock::now();
        job();
        endedAt = Clock::now();
        set (idle);
    }
}

void HelperThread::set (Phase newPhase)
{
    // Sequentially consistent with the waiter's count: either it sees the phase before it
    // sleeps, or this sees it asleep and wakes it.
    phase.store (newPhase);

    if (sleepers.load() > 0)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        changed.notify_all();
    }
}

void HelperThread::waitFor (const std::function<bool()>& done)
{
    const auto spinUntil = std::chrono::steady_clock::now() + spinTime;

    while (! done())
        if (std::chrono::steady_clock::now() >= spinUntil)
        {
            std::unique_lock<std::mutex> lock (mutex);
            ++sleepers;
            changed.wait (lock, done);
            --sleepers;
            return;
        }
}
