/*
 * A background thread polls every 50 ms whether the watched stage's progress value has changed,
 * and ends the process once it has stayed the same for longer than the stall time. watch() and
 * watchCall() swap in the progress function and the error line under the shared mutex and restart
 * the clock. idle() clears them so that the thread only sleeps. On a stall the thread prints the
 * error, gives the before-exit function up to a second on a detached thread, then exits.
 */
#include "StallWatch.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

// thread is the last member, so it starts only after stallMs, the mutex and the stage fields
// exist; for example, 2.5 s gives 2500 ms.
StallWatch::StallWatch (double stallSecondsToAllow)
    : stallMs (stallSecondsToAllow * 1000.0)
    , thread ([this]
          { run(); })
{
}

StallWatch::~StallWatch()
{
    {
        // Setting stopping under the mutex keeps run()'s wait predicate from missing it between
        // its check and its sleep.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wake.notify_all();
    thread.join();
}

void StallWatch::watch (const juce::String& what, std::function<juce::int64()> progress, std::function<juce::String()> where)
{
    const std::lock_guard<std::mutex> lock (mutex);
    stageProgress = std::move (progress);
    stalledError = [this, what, where = std::move (where)]
    {
        return "the " + what + " has not returned from a block for " + juce::String (stallMs / 1000.0, 1) + " s, "
               + (where != nullptr ? where() : juce::String ("while processing"));
    };
    // The baseline is read now, so the clock counts from this call and not from an earlier stage's
    // progress.
    lastProgress = stageProgress();
    movedAtMs = juce::Time::getMillisecondCounterHiRes();
}

void StallWatch::watchCall (const juce::String& who, const juce::String& call, const juce::String& stopped)
{
    const std::lock_guard<std::mutex> lock (mutex);
    stageProgress = []
    { return (juce::int64) 0; };
    stalledError = [this, who, call, stopped]
    { return who + " has not returned from " + call + " for " + juce::String (stallMs / 1000.0, 1) + " s; " + stopped; };
    // The progress is always 0, which equals lastProgress, so the clock never restarts and the
    // call counts as stalled after stallMs unless it is replaced first.
    lastProgress = 0;
    movedAtMs = juce::Time::getMillisecondCounterHiRes();
}

void StallWatch::idle()
{
    const std::lock_guard<std::mutex> lock (mutex);
    stageProgress = nullptr;
    stalledError = nullptr;
}

void StallWatch::setBeforeExit (std::function<void()> tellEnd)
{
    const std::lock_guard<std::mutex> lock (mutex);
    beforeExit = std::move (tellEnd);
}

void StallWatch::run()
{
    std::unique_lock<std::mutex> lock (mutex);

    while (! wake.wait_for (lock, std::chrono::milliseconds (50), [this]
        { return stopping; }))
    {
        if (stageProgress == nullptr)
            continue;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        // For example, with stallMs 2000 and the count stuck at 37, the first poll more than 2000
        // ms after the count last changed ends the run, up to about 50 ms late.
        if (const auto progress = stageProgress(); progress != lastProgress)
        {
            lastProgress = progress;
            movedAtMs = now;
        }
        else if (now - movedAtMs > stallMs)
        {
            // endRun runs with the mutex still held, so the stage thread cannot swap the stage
            // while the process ends.
            endRun (stalledError());
        }
    }
}

void StallWatch::endRun (const juce::String& error)
{
    std::cout << "error: " << error << std::endl;

    // The files may be stuck too (a disk that does not answer): the run ends a second later whatever they do.
    if (beforeExit != nullptr)
    {
        // told and the copied function are shared with the detached thread, which may still run
        // after this wait gives up.
        auto told = std::make_shared<std::atomic<bool>> (false);
        std::thread ([tellEnd = beforeExit, told]
            {
                tellEnd();
                told->store (true); })
            .detach();

        // The wait is 100 steps of 10 ms, so at most about a second, and it ends sooner once
        // tellEnd returns.
        for (int waited = 0; waited < 100 && ! told->load(); ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // std::_Exit runs no destructors or atexit handlers; std::endl above has already flushed the
    // error line.
    std::_Exit (stalledExitCode); // the stuck thread can be neither joined nor unwound
}
