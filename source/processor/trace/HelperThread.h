#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/**
    A thread that runs one job at a time for its caller: begin() hands the job over and returns,
    finish() waits until it has returned. For work handed over thousands of times a second (a
    trace's blocks, a tenth of a millisecond each): both sides spin for a short while before they
    sleep, since waking a sleeping thread costs about as much as the job itself. The thread starts
    with the first begin() and ends at stop() or when the object goes.

    Threads: begin(), finish() and stop() on one thread at a time (the caller's), begin() and
    finish() in turns; the job on the helper. What the job writes is visible to the caller once
    finish() has returned.
*/
class HelperThread
{
public:
    explicit HelperThread (std::function<void()> job);
    ~HelperThread();

    /** Starts the job on the helper; false when the thread cannot be started (the caller then runs the job itself). */
    bool begin();

    /** How a job went: its own work, and what the caller waited for beyond it. */
    struct HandOver
    {
        std::chrono::microseconds worked {}, waited {};
    };

    /**
        Waits until the job begun last has returned; at once (and nothing to tell) when none was
        begun. `waited` is near nothing while both threads have a processor to themselves, and a
        scheduler's time slice or more on a busy machine, where the helper may not have started
        the job yet.
    */
    HandOver finish();

    /** Ends the thread once the job under way has returned; the next begin() starts it again. */
    void stop();

private:
    enum Phase : int
    {
        idle,
        jobDue,
        quitDue
    };

    void run();
    void set (Phase phase);
    void waitFor (const std::function<bool()>& done);

    using Clock = std::chrono::steady_clock;

    std::function<void()> job;
    std::thread thread;
    Clock::time_point startedAt, endedAt; // the helper's, read once finish() has seen the job end
    bool begun = false; // the caller's: a job begun and not yet finished
    std::atomic<int> phase { idle };
    std::atomic<int> sleepers { 0 };
    std::mutex mutex;
    std::condition_variable changed;
};
