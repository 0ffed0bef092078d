#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <time.h>

namespace test_utils
{
/** The calling thread's processor time in ms: the measure for a bound on work, which other
    processes on a busy machine do not inflate the way they inflate the clock. */
inline double threadProcessorMs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec * 1.0e-6;
}

/**
    How long a wait for something that does happen may take: ten minutes, since a full trace that
    takes seconds on a quiet machine takes minutes on two cores kept busy. A wait only runs that
    long when what it waits for never comes, and the test fails then.
*/
constexpr int patientWaitMs = 600000;

/** Looks at `done`, running `step` between looks, until it holds or `timeoutMs` has passed; whether it holds. */
inline bool waitStepping (const std::function<bool()>& done, int timeoutMs, const std::function<void()>& step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return done();

        step();
    }

    return true;
}

/** Waits, sleeping `stepMs` between looks, until `done` holds or `timeoutMs` has passed; whether it holds.
    Write `done` so that only the awaited state makes it true: a NaN, a default or a missed update must
    keep the wait going, since on a busy machine the first look often comes before anything happened. */
inline bool waitUntil (const std::function<bool()>& done, int timeoutMs = patientWaitMs, int stepMs = 1)
{
    return waitStepping (done, timeoutMs, [stepMs]
        { std::this_thread::sleep_for (std::chrono::milliseconds (stepMs)); });
}

/** Runs the message loop in `stepMs` steps, as a host does all the while, until `done` holds or `timeoutMs` has passed. */
inline bool waitWhileMessagesRun (const std::function<bool()>& done, int timeoutMs, int stepMs = 5)
{
    return waitStepping (done, timeoutMs, [stepMs]
        { juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs); });
}

/**
    Runs the message loop until every message posted before the call (a click, an async update, a
    modal answer, a timer's callback due) has been delivered: a marker posted now comes after them.
    A fixed run of the loop does not promise that: on a busy machine it may deliver only the first.
*/
inline bool runPostedMessages (int timeoutMs = 60000)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered]
        { delivered->store (true); });
    return waitWhileMessagesRun ([delivered]
        { return delivered->load(); },
        timeoutMs,
        1);
}
} // namespace test_utils
