#pragma once

#include "processor/BrivolanAudioProcessor.h"
#include "processor/trace/FullTraceProgram.h"
#include "report/JsonWriter.h"
#include "report/TimeBasedReportSections.h"
#include "test_utils/FakePluginInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace bench
{
/**
    Times `runs` calls of `work` after `warmUp` untimed ones, with `untimed` run before each
    call and left out of its time; the median, 99th percentile and worst as percentages of
    `budgetSeconds`.
*/
template <typename Untimed, typename Fn>
std::vector<double> timeRunsAfter (benchmark::State& state, int runs, int warmUp, double budgetSeconds, Untimed&& untimed, Fn&& work)
{
    std::vector<double> seconds ((size_t) runs);

    for (int i = 0; i < warmUp; ++i)
    {
        untimed();
        work();
    }

    for (auto _ : state)
    {
        for (auto& s : seconds)
        {
            untimed();
            const auto start = std::chrono::steady_clock::now();
            work();
            s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters["medianPct"] = 100.0 * seconds[seconds.size() / 2] / budgetSeconds;
    state.counters["p99Pct"] = 100.0 * seconds[seconds.size() * 99 / 100] / budgetSeconds;
    state.counters["worstPct"] = 100.0 * seconds.back() / budgetSeconds;
    return seconds;
}

/** Times `runs` calls of `work` after `warmUp` untimed ones; the median, 99th percentile and worst as percentages of `budgetSeconds`. */
template <typename Fn>
std::vector<double> timeRuns (benchmark::State& state, int runs, int warmUp, double budgetSeconds, Fn&& work)
{
    return timeRunsAfter (
        state, runs, warmUp, budgetSeconds, [] {}, std::forward<Fn> (work));
}

/** The process's resident memory in MB (VmRSS; Linux only, 0 elsewhere). */
inline double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0; // kB

    return 0.0;
}

/** A prepared processor whose plug-in A is a unity in-process fake fed by the generator. */
inline void installUnityTarget (BrivolanAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.prepareToPlay (sampleRate, blockSize);

    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Unity", "Bench");
    fake->getLog()->spinWhileRendering = false;
    fake->getLog()->gain = 1.0f;
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);

    auto* outputMode = processor.getParameterTree().getParameter ("output_mode");
    outputMode->setValueNotifyingHost (1.0f); // the generator feeds plug-in A
}

/** Uniform noise of `amplitude` peak, the same on every run. */
inline juce::AudioBuffer<float> makeNoise (int channels, int samples, float amplitude)
{
    juce::Random random (1);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

/** Plug-in B beside A: an in-process fake at half gain, so both compare paths carry signal. */
inline void installHalfGainCompare (BrivolanAudioProcessor& processor)
{
    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Half", "Bench");
    fake->getLog()->spinWhileRendering = false;
    fake->getLog()->gain = 0.5f;
    const auto description = fake->getPluginDescription();
    processor.targets().installCompare (std::move (fake), description);
}

/** The record of a completed trace as its evaluation reads it. */
inline TraceReportSnapshot completedTraceSnapshot (int focus, double sampleRate)
{
    TraceReportSnapshot snapshot;
    snapshot.traceFocus = focus;
    snapshot.traceComplete = true;
    snapshot.sampleRateHz = (float) sampleRate;
    return snapshot;
}

/** The whole evaluation of a trace: its report and the report's JSON text. */
inline juce::String evaluateToJsonText (const TraceEvaluationInputs& inputs, const TraceReportSnapshot& snapshot)
{
    TraceReport report;
    return toJsonText (buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot)));
}
/** The Reverb program in 240 s histories, through a comb y[n] = x[n] + g y[n - 37] of 1.2 s RT60. */
inline CaptureHistories reverbProgramThroughComb (double sampleRate)
{
    constexpr int combDelay = 37;
    CaptureHistories histories;
    histories.allocate (CaptureHistories::capacityFor (sampleRate));

    const auto length = fullTraceRequiredSamples (traceFocusReverb, sampleRate);
    const auto g = std::pow (10.0, -3.0 * combDelay / (1.2 * sampleRate));
    ProbeGenerator generator (1);

    for (juce::int64 i = 0; i < length; ++i)
    {
        const auto index = (size_t) i;
        const auto x = fullTraceProgramSample (traceFocusReverb, i, sampleRate, generator);
        const auto feedback = i >= combDelay ? g * histories.measured[index - combDelay] : 0.0;
        histories.reference[index] = x;
        histories.measured[index] = histories.measuredLeft[index] = histories.measuredRight[index] = (float) (x + feedback);
    }

    histories.writeIndex = histories.count = (int) length;
    histories.written = length;
    return histories;
}
} // namespace bench
