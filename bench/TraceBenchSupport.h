#pragma once

#include "report/TraceCatalogue.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/ScopedHome.h"
#include "test_utils/Waiting.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <string>

/** What the whole-trace benchmarks share, in process and through a VST3 host. */
namespace bench
{
inline double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Runs the message loop, as a host does all the while, until `done` or 300 s; whether it is done. The 1 ms
    steps keep the traces' "seconds" fine. */
inline bool runMessageLoopUntil (const std::function<bool()>& done)
{
    return test_utils::waitWhileMessagesRun (done, 300000, 1);
}

struct TraceTiming
{
    double seconds = 0.0; // from the start to the report
    double programSeconds = 0.0;
};

/** Every trace type at host blocks 256, 512 and 1024, with the host's audio running (1) and idle (0). */
inline void everyTraceTypeAtHostBlocks (benchmark::internal::Benchmark* b)
{
    for (const auto hostBlock : { 256, 512, 1024 })
        for (int focus = 0; focus <= 6; ++focus)
            for (const auto audio : { 1, 0 })
                b->Args ({ focus, hostBlock, audio });
}

inline void setTraceCounters (benchmark::State& state, const TraceTiming& timing, const test_utils::PacedHostAudio* audio, int traceFocus, int hostBlock)
{
    state.SetLabel (traceDisplayName (traceFocus).toStdString() + ", host block " + std::to_string (hostBlock) + (audio != nullptr ? ", audio" : ", idle"));
    state.counters["seconds"] = timing.seconds;
    state.counters["realTimeX"] = timing.seconds > 0.0 ? timing.programSeconds / timing.seconds : 0.0;

    if (audio != nullptr)
    {
        state.counters["callbacks"] = audio->callbacksWatched();
        state.counters["worstCallbackPct"] = 100.0 * audio->worstCallbackMs() / audio->budgetMs();
        state.counters["worstCallbackCpuPct"] = 100.0 * audio->worstCallbackCpuMs() / audio->budgetMs();
        state.counters["audibleCallbacks"] = audio->audibleCallbacksWatched();
    }
}
} // namespace bench
