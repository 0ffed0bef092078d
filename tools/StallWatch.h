#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

/**
    Ends the process when a stage of a run that processes blocks through a plug-in has seen no
    block end for the stall time: the plug-in is inside one block and holds the thread that
    called it, which can be neither joined nor unwound. It prints
    "error: the <what> has not returned from a block for <s> s, <where>" on the standard output
    and exits with code 1 (the runner's failed run).

    Threads: watch() and idle() on the thread that runs the stages; the progress and place
    functions a stage gives are called on the watch's own thread, so they read atomics only.
*/
class StallWatch
{
public:
    explicit StallWatch (double stallSecondsToAllow);
    ~StallWatch();

    /**
        Watches a stage: `progress` counts the blocks that ended (any change is progress) and
        `where` tells what the stuck block belongs to, as the rest of the error line.
    */
    void watch (const juce::String& what, std::function<juce::int64()> progress, std::function<juce::String()> where);

    /** No stage watched: the work under way (loading, evaluating) processes no blocks. */
    void idle();

    /** The exit code of a run the watch ends. */
    static constexpr int stalledExitCode = 1;

private:
    void run();

    const double stallMs;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    juce::String stalledWhat;
    std::function<juce::int64()> stageProgress;
    std::function<juce::String()> stageWhere;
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
