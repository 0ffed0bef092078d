#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/**
    Ends the process when a stage of a run has not moved on for the stall time: a plug-in inside
    one block, or inside one call of its loading (its library's opening, its module entry, its
    factory, its component's making, its preparation), holds the thread that called it, which can
    be neither joined nor unwound. It prints "error: the <what> has not returned from a block for
    <s> s, <where>" (or "error: <who> has not returned from <call> for <s> s; <what is stopped>")
    on the standard output and
    exits with code 1 (the runner's failed run), after at most a second more for the run to say in
    its files how it ended (setBeforeExit).

    Threads: watch(), watchCall(), idle() and setBeforeExit() on the thread that runs the stages;
    the progress and place functions a stage gives are called on the watch's own thread, so they
    read atomics only; the function before the exit runs on a thread of its own.
*/
class StallWatch
{
public:
    explicit StallWatch (double stallSecondsToAllow);
    ~StallWatch();

    /**
        Watches a stage that processes blocks: `progress` counts the blocks that ended (any change
        is progress) and `where` tells what the stuck block belongs to, as the rest of the error line.
    */
    void watch (const juce::String& what, std::function<juce::int64()> progress, std::function<juce::String()> where);

    /**
        Watches one call that must return within the stall time: "<who> has not returned from
        <call> for <s> s; <stopped>", as "the target", "its module entry (ModuleEntry)", "the run
        is stopped".
    */
    void watchCall (const juce::String& who, const juce::String& call, const juce::String& stopped);

    /** No stage watched: the work under way (evaluating, writing) does not wait on the plug-in. */
    void idle();

    /** Runs before a stall ends the process, for at most a second: lets the run's files say how it ended. */
    void setBeforeExit (std::function<void()> tellEnd);

    /** The exit code of a run the watch ends. */
    static constexpr int stalledExitCode = 1;

private:
    void run();
    [[noreturn]] void endRun (const juce::String& error);

    const double stallMs;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::function<juce::int64()> stageProgress;
    std::function<juce::String()> stalledError; // the error line, once the stage is stalled
    std::function<void()> beforeExit;
    juce::int64 lastProgress = 0;
    double movedAtMs = 0.0;
    std::thread thread;
};

/** Counts blocks that ended, for a stage's progress: cheap to read from the watch's thread. */
struct BlockCounter
{
    std::atomic<juce::int64> blocks { 0 };
    void blockEnded() noexcept { blocks.fetch_add (1, std::memory_order_relaxed); }
    juce::int64 count() const noexcept { return blocks.load (std::memory_order_relaxed); }
};
