#include "BenchSupport.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/TraceReportHelpers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

/*
    Evaluation of a completed Comp trace at 48 kHz into its report and JSON text, against the
    203.28 s the program takes to play. Reported as "medianPct" and "worstPct" of the program's
    duration over 7 runs. "withCopy" adds copying the four 240 s capture histories, as the
    snapshot builder does before each evaluation. The baseline reads both copies once for
    their RMS level: the least any evaluation of the whole capture could cost.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int runs = 7;

/** The Comp program in the histories, through a target that compresses 4:1 above -30 dB (per sample, no timing). */
CaptureHistories renderedHistories()
{
    CaptureHistories histories;
    histories.allocate (CaptureHistories::capacityFor (sampleRate));

    const auto length = fullTraceRequiredSamples (traceFocusComp, sampleRate);
    ProbeGenerator generator (1);

    for (juce::int64 i = 0; i < length; ++i)
    {
        const auto x = fullTraceProgramSample (traceFocusComp, i, sampleRate, generator);
        const auto levelDb = 20.0f * std::log10 (std::max (std::abs (x), 1.0e-6f));
        const auto gain = levelDb > -30.0f ? std::pow (10.0f, -0.75f * (levelDb + 30.0f) / 20.0f) : 1.0f;
        const auto index = (size_t) i;
        histories.reference[index] = x;
        histories.measured[index] = histories.measuredLeft[index] = histories.measuredRight[index] = x * gain;
    }

    histories.writeIndex = histories.count = (int) length;
    return histories;
}

template <typename Fn>
void timeRuns (benchmark::State& state, Fn&& runOnce)
{
    std::vector<double> seconds ((size_t) runs);

    for (auto _ : state)
    {
        for (auto& s : seconds)
        {
            const auto start = std::chrono::steady_clock::now();
            runOnce();
            s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    std::sort (seconds.begin(), seconds.end());
    const auto programSeconds = fullTraceDurationSeconds (traceFocusComp);
    state.counters["medianPct"] = 100.0 * seconds[seconds.size() / 2] / programSeconds;
    state.counters["worstPct"] = 100.0 * seconds.back() / programSeconds;
}

void compEvaluation (benchmark::State& state)
{
    const auto histories = renderedHistories();
    const auto snapshot = bench::completedTraceSnapshot (traceFocusComp, sampleRate);
    TraceEvaluationInputs inputs;
    inputs.capture = copyTraceCapture (histories);
    inputs.sampleRate = sampleRate;

    timeRuns (state, [&]
        { benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}

void compEvaluationWithCopy (benchmark::State& state)
{
    const auto histories = renderedHistories();
    const auto snapshot = bench::completedTraceSnapshot (traceFocusComp, sampleRate);

    timeRuns (state, [&]
        {
        TraceEvaluationInputs inputs;
        inputs.capture = copyTraceCapture (histories);
        inputs.sampleRate = sampleRate;
        benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}

void wholeCaptureRmsBaseline (benchmark::State& state)
{
    const auto capture = copyTraceCapture (renderedHistories());

    timeRuns (state, [&]
        {
        const auto length = (juce::int64) capture.reference.size();
        benchmark::DoNotOptimize (rangeRmsDb (capture.reference, 0, length) + rangeRmsDb (capture.measured, 0, length)); });
}
} // namespace

BENCHMARK (compEvaluation)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (compEvaluationWithCopy)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeCaptureRmsBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
