#include "BenchSupport.h"
#include "test_utils/Waiting.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <limits>

/*
    Resident memory of one instance at 48 kHz with 512-sample blocks and a unity plug-in A, in
    MB above the process's own (JUCE initialised, no instance): "idleMB" once prepared and
    loaded, "traceMB" halfway through a Comp trace (rendered on its own thread), and
    "completeMB" once the trace is complete and its report evaluated. Linux only (VmRSS).
*/

namespace
{
// The trace ends on its own, so the waits have no timeout of their own.
constexpr int untilItHolds = std::numeric_limits<int>::max();

void residentMemoryOfAnInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto processMB = bench::residentMegabytes();

    for (auto _ : state)
    {
        BrivolanAudioProcessor processor;
        bench::installUnityTarget (processor, 48000.0, 512);
        processor.runOfflineTick();
        state.counters["idleMB"] = bench::residentMegabytes() - processMB;

        processor.fullTrace().start();
        const auto halfway = processor.fullTrace().getRequiredSamples() / 2;

        test_utils::waitUntil ([&processor, halfway]
            { return ! processor.fullTrace().isRunning() || processor.fullTrace().getPosition() >= halfway; },
            untilItHolds);

        state.counters["traceMB"] = bench::residentMegabytes() - processMB;

        // The render evaluates the report once the trace ends.
        test_utils::waitUntil ([&processor]
            { return ! processor.fullTrace().isRunning() && ! processor.fullTrace().isRendering(); },
            untilItHolds);
        state.counters["completeMB"] = bench::residentMegabytes() - processMB;
    }

    state.counters["processMB"] = processMB;
}
} // namespace

BENCHMARK (residentMemoryOfAnInstance)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
