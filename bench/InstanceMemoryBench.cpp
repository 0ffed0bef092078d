#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fstream>
#include <string>

/*
    Resident memory of one instance at 48 kHz with 512-sample blocks and a unity plug-in A, in
    MB above the process's own (JUCE initialised, no instance): "idleMB" once prepared and
    loaded, "traceMB" halfway through a Comp trace rendered by offline ticks, and
    "completeMB" once the trace is complete and its report evaluated. Linux only (VmRSS).
*/

namespace
{
double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0; // kB

    return 0.0;
}

void residentMemoryOfAnInstance (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto processMB = residentMegabytes();

    for (auto _ : state)
    {
        BrivolanAudioProcessor processor;
        bench::installUnityTarget (processor, 48000.0, 512);
        processor.runOfflineTick();
        state.counters["idleMB"] = residentMegabytes() - processMB;

        processor.startFullTrace();
        const auto halfway = processor.getFullTraceRequiredSamples() / 2;

        while (processor.isFullTraceRunning() && processor.getFullTracePosition() < halfway)
            processor.runOfflineTick();

        state.counters["traceMB"] = residentMegabytes() - processMB;

        while (processor.isFullTraceRunning())
            processor.runOfflineTick();

        processor.runOfflineTick(); // evaluates the report
        state.counters["completeMB"] = residentMegabytes() - processMB;
    }

    state.counters["processMB"] = processMB;
}
} // namespace

BENCHMARK (residentMemoryOfAnInstance)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
