#include "BenchSupport.h"
#include "processor/FullTraceProgram.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

/*
    One offline tick of a running Comp (or Reverb) trace at 48 kHz with 1024-sample host blocks (48 blocks,
    about 1 s of audio) through a unity plug-in A, against the editor's 83 ms tick interval.
    Reported as "medianPct" and "worstPct" of the interval over 40 ticks and as "realTimeX", the
    audio rendered per second of tick time. The baseline renders the same program samples alone.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 1024;
constexpr int ticks = 40;
constexpr double tickIntervalSeconds = 1.0 / 12.0;
constexpr int samplesPerTick = BrivolanAudioProcessor::maxOfflineBlocksPerTick * blockSize;

template <typename Fn>
void timeTicks (benchmark::State& state, Fn&& runOneTick)
{
    const auto seconds = bench::timeRuns (state, ticks, 0, tickIntervalSeconds, runOneTick);
    state.counters["realTimeX"] = samplesPerTick / sampleRate / seconds[seconds.size() / 2];
}

void offlineTickOfTrace (benchmark::State& state, int traceFocus, int realityCheckMode = -1)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    bench::installUnityTarget (processor, sampleRate, blockSize);
    processor.setChoiceParameterIndex ("trace_focus", traceFocus);
    if (realityCheckMode >= 0)
        processor.setChoiceParameterIndex ("reality_check_mode", realityCheckMode);
    processor.startFullTrace();

    timeTicks (state, [&]
        { processor.runOfflineTick(); });
}

void offlineTickOfCompTrace (benchmark::State& state) { offlineTickOfTrace (state, traceFocusComp); }

// As the Reverb trace button sets it: Time-Based, so every publish of the tick also measures
// delay and reverb from the histories.
void offlineTickOfReverbTrace (benchmark::State& state) { offlineTickOfTrace (state, traceFocusReverb, 2); }

void programSamplesBaseline (benchmark::State& state)
{
    ProbeGenerator generator (1);
    juce::int64 position = 0;

    timeTicks (state, [&]
        {
        float sum = 0.0f;
        for (int i = 0; i < samplesPerTick; ++i)
            sum += fullTraceProgramSample (traceFocusComp, position++, sampleRate, generator);
        benchmark::DoNotOptimize (sum); });
}
} // namespace

BENCHMARK (offlineTickOfCompTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (offlineTickOfReverbTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (programSamplesBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
