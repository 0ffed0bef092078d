/*
 * Checks that each begin() runs the job once on a thread other than the caller's, and that the
 * job's writes can be read once finish() returns. The first test varies which side is slower, and
 * stops the helper every few rounds before beginning again. The second checks that stop(), or the
 * helper going out of scope, returns only after a job already under way has finished.
 */
#include "processor/HelperThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A pause of zero does nothing, so the quick-turn case never sleeps on either side.
void pause (int microseconds)
{
    if (microseconds > 0)
        std::this_thread::sleep_for (std::chrono::microseconds (microseconds));
}
} // namespace

TEST (HelperThread, EachJobRunsOnceOffTheCallerAndIsDoneWhenFinishReturns)
{
    // Quick turns keep both sides spinning; pauses longer than the spin put one side to sleep.
    const struct
    {
        const char* name;
        int rounds, callerPauseMicroseconds, jobPauseMicroseconds, stopEvery;
    } cases[] {
        { "quick turns", 20000, 0, 0, 0 },
        { "caller slower than the spin", 40, 2000, 0, 0 },
        { "job slower than the spin", 40, 0, 2000, 0 },
        { "stopped and started again", 2000, 0, 0, 7 },
    };

    for (const auto& c : cases)
    {
        std::vector<int> written; // by the job only; read by the caller once finish() returns
        int next = 0;
        std::thread::id jobThread;
        HelperThread helper ([&]
            {
            pause (c.jobPauseMicroseconds);
            jobThread = std::this_thread::get_id();
            written.push_back (next); });

        for (int round = 0; round < c.rounds; ++round)
        {
            // Set before begin(), so the check on written.back() shows the job read this round's
            // value and not a stale one.
            next = round;
            ASSERT_TRUE (helper.begin()) << c.name;
            pause (c.callerPauseMicroseconds);
            helper.finish();
            ASSERT_EQ (written.size(), (size_t) round + 1) << c.name << ": round " << round;
            ASSERT_EQ (written.back(), round) << c.name;
            ASSERT_NE (jobThread, std::this_thread::get_id()) << c.name;

            // With stopEvery 7 the helper stops after rounds 0, 7, 14 and so on, and the next
            // round's begin() must still return true and run the job.
            if (c.stopEvery > 0 && round % c.stopEvery == 0)
                helper.stop();
        }

        helper.finish(); // nothing begun: returns at once
        EXPECT_EQ (written.size(), (size_t) c.rounds) << c.name;
    }
}

TEST (HelperThread, StoppingOrGoingWaitsForTheJobUnderWay)
{
    for (const auto stopFirst : { true, false })
    {
        // Atomic because the job thread writes it while this thread reads it.
        std::atomic<bool> done { false };

        {
            HelperThread helper ([&]
                {
                pause (20000);
                done = true; });
            ASSERT_TRUE (helper.begin());

            if (stopFirst)
            {
                helper.stop();
                // The job sleeps 20 ms, so this passes only if stop() waited for it.
                EXPECT_TRUE (done.load());
            }
        }

        // In the destroyed case the end of the inner scope is the only thing that can have waited
        // for the job.
        EXPECT_TRUE (done.load()) << (stopFirst ? "stopped" : "destroyed");
    }
}
