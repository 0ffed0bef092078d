#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

/**
    The thread a running full trace renders on, at full speed whether or not the host's audio
    runs and whether or not a window is open. It calls its render step again and again (the step
    takes the processing lock for one block and lets it go) until the step says the trace no
    longer runs, or until it is stopped. Every few milliseconds, between two steps, it yields: the
    processing lock (the framework's critical section, priority-inheriting on this platform) then
    passes to a thread waiting for it, so a publish or a user's action waits a few milliseconds
    at most. Yielding after every block would give the processor away thousands of times a
    second, and on a busy machine each yield costs a turn of every other thread: the render
    slowed to a crawl there (a 2 s trace took minutes).

    Threads: start() and stop() on the message thread or the host's thread, never with the
    processing lock held (stop() waits for the block under way, which needs that lock); the
    render step and `finished` on the thread itself; isRendering() and isCallingThread() on any
    thread. The owner stops it before anything the step reaches goes away.
*/
class TraceRenderThread
{
public:
    /** One block of the trace; false once the trace no longer runs. */
    using Step = std::function<bool()>;

    /** `finished` runs on the thread once the step has said the trace no longer runs (not when stopped). */
    TraceRenderThread (Step renderStep, std::function<void()> finished);
    ~TraceRenderThread();

    /** Renders on a fresh thread; one still running is stopped first. */
    void start();

    /** Ends the thread after the block under way and waits for it; nothing when none runs. */
    void stop();

    /** True from start() until the thread has done everything, `finished` included. */
    bool isRendering() const noexcept { return rendering.load(); }

    /** True when called on the render thread itself. */
    bool isCallingThread() const noexcept { return renderingThread.load() == std::this_thread::get_id(); }

private:
    void run();

    static constexpr auto yieldInterval = std::chrono::milliseconds (5);

    Step step;
    std::function<void()> onFinished;
    std::thread thread;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> rendering { false };
    std::atomic<std::thread::id> renderingThread {};
};
