#include "BenchSupport.h"
#include "processor/trace/FullTraceProgram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

/*
    Evaluation of a completed Reverb trace at 48 kHz into its report and JSON text, against the
    38 s the program takes to play: "medianPct" and "worstPct" of the program's duration over
    7 runs. The capture is the program through a comb reverb of 1.2 s RT60. "withCopy" adds
    taking the program out of the 240 s capture histories, as the snapshot builder does before
    the evaluation. The baseline evaluates an empty capture: the frame and its JSON alone.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int runs = 7;
const double programSeconds = fullTraceDurationSeconds (traceFocusReverb);

void reverbEvaluation (benchmark::State& state)
{
    const auto snapshot = bench::completedTraceSnapshot (traceFocusReverb, sampleRate);
    TraceEvaluationInputs inputs;
    inputs.capture = copyTraceCapture (bench::reverbProgramThroughComb (sampleRate));
    inputs.sampleRate = sampleRate;

    bench::timeRuns (state, runs, 1, programSeconds, [&]
        { benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}

void reverbEvaluationWithCopy (benchmark::State& state)
{
    const auto histories = bench::reverbProgramThroughComb (sampleRate);
    const auto snapshot = bench::completedTraceSnapshot (traceFocusReverb, sampleRate);
    const auto programSamples = fullTraceRequiredSamples (traceFocusReverb, sampleRate);

    bench::timeRuns (state, runs, 1, programSeconds, [&]
        {
        TraceEvaluationInputs inputs;
        inputs.capture = copyTraceCapture (histories, programSamples);
        inputs.sampleRate = sampleRate;
        benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}

void emptyCaptureBaseline (benchmark::State& state)
{
    const auto snapshot = bench::completedTraceSnapshot (traceFocusReverb, sampleRate);
    TraceEvaluationInputs inputs;
    inputs.sampleRate = sampleRate;

    bench::timeRuns (state, runs, 1, programSeconds, [&]
        { benchmark::DoNotOptimize (bench::evaluateToJsonText (inputs, snapshot)); });
}
} // namespace

BENCHMARK (reverbEvaluation)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbEvaluationWithCopy)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (emptyCaptureBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
