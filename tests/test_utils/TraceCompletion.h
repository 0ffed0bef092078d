#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <chrono>
#include <functional>
#include <thread>

namespace test_utils
{
/** Waits, sleeping between looks, until `done` holds or `timeoutMs` has passed; whether it holds. */
inline bool waitUntil (const std::function<bool()>& done, int timeoutMs = 120000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! done())
    {
        if (std::chrono::steady_clock::now() > end)
            return done();

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/**
    Waits for a started trace to end on its render thread, then runs one editor tick, which
    evaluates the report and writes the files its last publish left (as the message thread does
    once the render asks). False when the trace still runs after `timeoutMs`.
*/
inline bool finishTrace (BrivolanAudioProcessor& processor, int timeoutMs = 120000)
{
    auto& trace = processor.fullTrace();

    if (! waitUntil ([&trace]
            { return ! trace.isRunning() && ! trace.isRendering(); },
            timeoutMs))
        return false;

    processor.runOfflineTick();
    return true;
}
} // namespace test_utils
