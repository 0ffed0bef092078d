#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace test_utils
{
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

/** Waits, sleeping between looks, until `done` holds or `timeoutMs` has passed; whether it holds. */
inline bool waitUntil (const std::function<bool()>& done, int timeoutMs = 120000)
{
    return waitStepping (done, timeoutMs, []
        { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
}

/** Runs the message loop in `stepMs` steps, as a host does all the while, until `done` holds or `timeoutMs` has passed. */
inline bool waitWhileMessagesRun (const std::function<bool()>& done, int timeoutMs, int stepMs = 5)
{
    return waitStepping (done, timeoutMs, [stepMs]
        { juce::MessageManager::getInstance()->runDispatchLoopUntil (stepMs); });
}
} // namespace test_utils
