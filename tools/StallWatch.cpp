#include "StallWatch.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

StallWatch::StallWatch (double stallSecondsToAllow)
    : stallMs (stallSecondsToAllow * 1000.0)
    , thread ([this]
          { run(); })
{
}

StallWatch::~StallWatch()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }

    wake.notify_all();
    thread.join();
}

void StallWatch::watch (const juce::String& what, std::function<juce::int64()> progress, std::function<juce::String()> where)
{
    const std::lock_guard<std::mutex> lock (mutex);
    stalledWhat = what;
    stageProgress = std::move (progress);
    stageWhere = std::move (where);
    lastProgress = stageProgress != nullptr ? stageProgress() : 0;
    movedAtMs = juce::Time::getMillisecondCounterHiRes();
}

void StallWatch::idle()
{
    const std::lock_guard<std::mutex> lock (mutex);
    stageProgress = nullptr;
    stageWhere = nullptr;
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

        if (const auto progress = stageProgress(); progress != lastProgress)
        {
            lastProgress = progress;
            movedAtMs = now;
        }
        else if (now - movedAtMs > stallMs)
        {
            std::cout << "error: the " << stalledWhat << " has not returned from a block for " << juce::String (stallMs / 1000.0, 1) << " s, "
                      << (stageWhere != nullptr ? stageWhere() : juce::String ("while processing")) << std::endl;
            std::_Exit (stalledExitCode); // the stuck thread can be neither joined nor unwound
        }
    }
}
