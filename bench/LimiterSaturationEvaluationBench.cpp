#include "BenchSupport.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/TraceReportHelpers.h"

#include <cmath>
#include <functional>

/*
    Evaluation of a completed Limiter trace (through a hard clip at -1 dBFS) and of a
    completed Saturation trace (through tanh) at 48 kHz, each into its report and JSON text,
    against the time its program takes to play (98.15 s and 92.15 s). Reported as
    "medianPct" and "worstPct" of that duration over 9 runs. The baseline reads both copies
    of the Limiter capture once for their RMS level: the least any evaluation of the whole
    capture could cost.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int runs = 9;

TraceEvaluationInputs renderedCapture (int focus, const std::function<float (float)>& target)
{
    const auto length = fullTraceRequiredSamples (focus, sampleRate);
    ProbeGenerator generator (1);

    TraceEvaluationInputs inputs;
    inputs.sampleRate = sampleRate;
    auto& capture = inputs.capture;

    for (juce::int64 i = 0; i < length; ++i)
    {
        const auto x = fullTraceProgramSample (focus, i, sampleRate, generator);
        capture.reference.push_back (x);
        capture.measured.push_back (target (x));
    }

    capture.measuredLeft = capture.measuredRight = capture.measured;
    capture.historyCapacitySamples = capture.historyValidSamples = length;
    return inputs;
}

float hardClipAtMinusOneDbfs (float x)
{
    const auto ceiling = std::pow (10.0f, -1.0f / 20.0f);
    return juce::jlimit (-ceiling, ceiling, x);
}

void timeEvaluation (benchmark::State& state, int focus, const TraceEvaluationInputs& inputs)
{
    const auto snapshot = bench::completedTraceSnapshot (focus, sampleRate);

    bench::timeRuns (state, runs, 1, fullTraceDurationSeconds (focus), [&]
        { benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}

void limiterEvaluation (benchmark::State& state)
{
    timeEvaluation (state, traceFocusLimiter, renderedCapture (traceFocusLimiter, hardClipAtMinusOneDbfs));
}

void saturationEvaluation (benchmark::State& state)
{
    timeEvaluation (state, traceFocusSaturation, renderedCapture (traceFocusSaturation, [] (float x)
                                                     { return std::tanh (x); }));
}

void wholeCaptureRmsBaseline (benchmark::State& state)
{
    const auto inputs = renderedCapture (traceFocusLimiter, hardClipAtMinusOneDbfs);
    const auto& capture = inputs.capture;
    const auto length = (juce::int64) capture.reference.size();

    bench::timeRuns (state, runs, 1, fullTraceDurationSeconds (traceFocusLimiter), [&]
        { benchmark::DoNotOptimize (rangeRmsDb (capture.reference, 0, length) + rangeRmsDb (capture.measured, 0, length)); });
}
} // namespace

BENCHMARK (limiterEvaluation)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (saturationEvaluation)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (wholeCaptureRmsBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
