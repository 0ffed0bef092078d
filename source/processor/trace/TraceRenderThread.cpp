/*
 * Runs a trace's render step in a loop on its own std::thread until the step returns false or
 * stop() sets the flag, yielding between steps once 5 ms have passed; start() first stops and
 * joins any earlier thread.
 */
#include "processor/trace/TraceRenderThread.h"

TraceRenderThread::TraceRenderThread (Step renderStep, std::function<void()> finished)
    : step (std::move (renderStep)), onFinished (std::move (finished))
{
}

TraceRenderThread::~TraceRenderThread()
{
    stop();
}

void TraceRenderThread::start()
{
    stop();
    stopRequested = false;
    rendering = true;
    thread = std::thread ([this]
        { run(); });
}

void TraceRenderThread::stop()
{
    stopRequested = true;

    if (thread.joinable())
        thread.join();

    rendering = false;
}

void TraceRenderThread::run()
{
    renderingThread = std::this_thread::get_id();
    auto traceEnded = false;
    auto lastYield = std::chrono::steady_clock::now();

    while (! stopRequested.load())
    {
        if (! step())
        {
            traceEnded = true;
            break;
        }

        if (std::chrono::steady_clock::now() - lastYield >= yieldInterval)
        {
            std::this_thread::yield();
            lastYield = std::chrono::steady_clock::now();
        }
    }

    // Only a trace that ended on its own calls `onFinished`; a stop request leaves the loop
    // without it.
    if (traceEnded && onFinished != nullptr)
        onFinished();

    renderingThread = std::thread::id();
    rendering = false;
}
