#include "processor/BrivolanAudioProcessor.h"
#include "processor/mapping/ParameterProbeEngine.h"
#include "test_utils/ProbeFakePlugin.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

/*
    Probing one candidate of the parameter probe mapping: "Band 1 Gain" of an in-process
    three-band EQ fake (a peaking band behind an enable switch, with frequency and Q companions)
    at 48 kHz with 512-sample host blocks. The mapping probes one candidate per offline tick, so
    the figure is "medianPct" and "worstPct" of the editor's 83 ms tick interval, over 10 probes;
    "moveReads" counts the measured responses of one probe and "realTimeX" the probe audio
    rendered per second of probing. The baseline is one probe response (18 tone measurements).
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int hostBlock = 512;
constexpr double tickIntervalSeconds = 1.0 / 12.0;

struct Rig
{
    Rig()
    {
        fake = std::make_unique<test_utils::ProbeFakePlugin> (test_utils::threeBandEq (0.5f, 0.0f), test_utils::bandOneBell());
        HostedTargets::prepareInstance (*fake, sampleRate, hostBlock);
        engine.runAutomaticParameterMapping ({ true, 1, 0 });
    }

    std::unique_ptr<test_utils::ProbeFakePlugin> fake;
    juce::CriticalSection lock;
    ParameterProbeEngine engine { lock, [this]
        { return ProbeTarget { fake.get(), nullptr, sampleRate, hostBlock }; } };
};

template <typename Fn>
void timeRuns (benchmark::State& state, Rig& rig, int runs, Fn&& work)
{
    std::vector<double> seconds ((size_t) runs);
    const auto blocksBefore = rig.fake->renderedBlocks;

    for (auto _ : state)
    {
        for (auto& s : seconds)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    const auto blocksPerRun = (double) (rig.fake->renderedBlocks - blocksBefore) / runs;
    std::sort (seconds.begin(), seconds.end());
    state.counters["medianPct"] = 100.0 * seconds[seconds.size() / 2] / tickIntervalSeconds;
    state.counters["worstPct"] = 100.0 * seconds.back() / tickIntervalSeconds;
    state.counters["blocks"] = blocksPerRun;
    state.counters["realTimeX"] = blocksPerRun * hostBlock / sampleRate / seconds[seconds.size() / 2];
}

void probeOneCandidate (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Rig rig;
    const auto candidate = rig.engine.getState().mappingCandidates.front();
    auto strength = 0.0f;

    timeRuns (state, rig, 10, [&]
        { strength += rig.engine.describeMappedControl (candidate).weight; });

    benchmark::DoNotOptimize (strength);
    state.SetLabel (candidate.name.toStdString());
}

void oneProbeResponse (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    Rig rig;
    const auto baseline = rig.engine.getState().baselineState;

    timeRuns (state, rig, 10, [&]
        { benchmark::DoNotOptimize (rig.engine.probeControlResponse (baseline, -1, 0.0f).valid); });
}
} // namespace

BENCHMARK (probeOneCandidate)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (oneProbeResponse)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
