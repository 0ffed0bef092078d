/*
 * Exercises two pieces of the trace runner: a helper thread that runs one fixed job per begin()
 * away from the calling thread, with finish() waiting for it, and a renderer that works one block
 * ahead of the block being taken in. The helper cases vary which side is slow and stop the helper
 * between rounds. The renderer cases check that each taken block carries its own samples and that
 * a restart drops only the block rendered ahead.
 */
#include "processor/trace/TraceBlocksAhead.h"
#include "processor/trace/HelperThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace trace_blocks_ahead_test
{
namespace
{
// Zero skips the sleep entirely, so the quick cases never give up the thread.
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
        // A stopEvery of 0 never stops; 7 stops the helper after rounds 0, 7, 14 and so on, so the
        // next begin() has to start it again.
        int rounds, callerPauseMicroseconds, jobPauseMicroseconds, stopEvery;
    } cases[] {
        { "quick turns", 20000, 0, 0, 0 },
        { "caller slower than the spin", 40, 2000, 0, 0 },
        { "job slower than the spin", 40, 0, 2000, 0 },
        { "stopped and started again", 2000, 0, 0, 7 },
    };

    for (const auto& c : cases)
    {
        // These are plain, unsynchronised variables: the checks below hold only if finish() makes
        // the job's writes visible to the caller.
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
            next = round;
            ASSERT_TRUE (helper.begin()) << c.name;
            pause (c.callerPauseMicroseconds);
            helper.finish();
            ASSERT_EQ (written.size(), (size_t) round + 1) << c.name << ": round " << round;
            ASSERT_EQ (written.back(), round) << c.name;
            ASSERT_NE (jobThread, std::this_thread::get_id()) << c.name;

            if (c.stopEvery > 0 && round % c.stopEvery == 0)
                helper.stop();
        }

        helper.finish(); // nothing begun: returns at once
        // After the final finish() there is exactly one entry per round, so no round ran twice.
        EXPECT_EQ (written.size(), (size_t) c.rounds) << c.name;
    }
}

TEST (HelperThread, StoppingOrGoingWaitsForTheJobUnderWay)
{
    for (const auto stopFirst : { true, false })
    {
        std::atomic<bool> done { false };

        {
            HelperThread helper ([&]
                {
                // The 20 ms sleep keeps the job running when stop() or the destructor arrives, so
                // both must wait for it rather than leave it behind.
                pause (20000);
                done = true; });
            ASSERT_TRUE (helper.begin());

            if (stopFirst)
            {
                helper.stop();
                EXPECT_TRUE (done.load());
            }
        }

        EXPECT_TRUE (done.load()) << (stopFirst ? "stopped" : "destroyed");
    }
}

TEST (TraceBlocksAhead, EveryBlockIsRenderedOnceInOrderAndTakenAsRendered)
{
    // The runner's steps: take block k, render k + 1 ahead, take k in, wait. A restart forgets
    // the block ahead, and the program goes on from its start.
    const struct
    {
        const char* name;
        int blocks, restartAfter, pauseMicroseconds;
    } cases[] {
        { "straight through", 3000, -1, 0 },
        { "restarted", 200, 120, 0 },
        { "the intake slower than the spin", 20, -1, 1000 },
    };

    for (const auto& c : cases)
    {
        constexpr int blockSize = 64, channels = 2;
        std::vector<juce::int64> renderedStarts; // the render's own record, in its order
        TraceBlocksAhead blocks ([&] (RenderedTraceBlock& block)
            {
            // This runs on the render thread; the test reads the record only after stop().
            renderedStarts.push_back (block.start);
            // Every sample holds the block's start as a float, so the check after take() can tell
            // whose samples a block carries.
            for (int channel = 0; channel < block.channels; ++channel)
                juce::FloatVectorOperations::fill (block.probe.getWritePointer (channel), (float) block.start, block.numSamples); });

        std::vector<juce::int64> taken, expected;
        juce::int64 position = 0;

        for (int step = 0; step < c.blocks; ++step)
        {
            if (step == c.restartAfter)
            {
                // The block ahead was rendered for the old position, so it is dropped and the
                // program starts again from 0.
                blocks.forget();
                position = 0;
            }

            auto& block = blocks.take (position, blockSize, channels);
            ASSERT_EQ (block.start, position) << c.name;
            ASSERT_EQ (block.probe.getSample (channels - 1, blockSize - 1), (float) position) << c.name << ": the block's own samples";
            // The next block is requested before the intake so that its render overlaps it;
            // waitForAhead() then waits for that render before the next take().
            blocks.renderAhead (position + blockSize, blockSize, channels);
            pause (c.pauseMicroseconds);
            taken.push_back (block.start);
            expected.push_back (position);
            position += blockSize;
            blocks.waitForAhead();
        }

        blocks.stop();
        EXPECT_EQ (taken, expected) << c.name;

        // Rendered once each, in order; only the block ahead of a restart and of the end goes untaken.
        auto untaken = renderedStarts;
        for (const auto start : taken)
            if (const auto found = std::find (untaken.begin(), untaken.end(), start); found != untaken.end())
                untaken.erase (found);
        EXPECT_EQ (renderedStarts.size(), taken.size() + untaken.size()) << c.name;
        // In the restarted case the block at 119 × 64 + 64 = 7680 is forgotten, and the one ahead
        // of the last step is never taken, two in all. A straight run leaves only the last.
        EXPECT_LE (untaken.size(), c.restartAfter >= 0 ? 2u : 1u) << c.name;
    }
}
} // namespace trace_blocks_ahead_test
