#include "processor/trace/FullTraceProgram.h"
#include "report/JsonWriter.h"
#include "report/TimeBasedReportSections.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

/*
    Evaluation of a completed EQ trace at 48 kHz (the whole report frame with the EQ tests,
    then the report's JSON text) on a capture of the program through a 1 kHz bell, against
    the program's 62 s. "programPct" is the median evaluation as a percentage of the program's
    duration. The baseline is the same frame on a trace short of completion, which copies
    and measures nothing of the capture.
*/

namespace
{
constexpr double sampleRate = 48000.0;

TraceEvaluationInputs bellCapture()
{
    ProbeGenerator generator (1);
    const auto samples = fullTraceRequiredSamples (traceFocusEq, sampleRate);
    TraceEvaluationInputs inputs;
    inputs.sampleRate = sampleRate;
    auto& capture = inputs.capture;
    capture.reference.resize ((size_t) samples);

    for (juce::int64 i = 0; i < samples; ++i)
        capture.reference[(size_t) i] = fullTraceProgramSample (traceFocusEq, i, sampleRate, generator);

    juce::dsp::IIR::Filter<float> bell (juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, 1000.0f, 1.0f, 2.0f));
    capture.measured.reserve (capture.reference.size());

    for (const auto x : capture.reference)
        capture.measured.push_back (bell.processSample (x));

    capture.measuredLeft = capture.measuredRight = capture.measured;
    capture.historyCapacitySamples = capture.historyValidSamples = samples;
    return inputs;
}

void evaluate (benchmark::State& state, float traceProgress)
{
    static const auto inputs = bellCapture();
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = traceFocusEq;
    snapshot->traceProgress = traceProgress;
    snapshot->traceComplete = traceProgress >= 1.0f;
    snapshot->sampleRateHz = (float) sampleRate;

    std::vector<double> seconds;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        TraceReport report;
        const auto text = toJsonText (buildTraceReportJson (buildTimeBasedReportSections (inputs, report, *snapshot)));
        benchmark::DoNotOptimize (text.length());
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters["programPct"] = 100.0 * seconds[seconds.size() / 2] / fullTraceDurationSeconds (traceFocusEq);
}

void eqTraceEvaluation (benchmark::State& state) { evaluate (state, 1.0f); }
void unfinishedTraceBaseline (benchmark::State& state) { evaluate (state, 0.97f); }
} // namespace

BENCHMARK (eqTraceEvaluation)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK (unfinishedTraceBaseline)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
