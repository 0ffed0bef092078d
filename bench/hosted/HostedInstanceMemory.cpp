#include "BenchSupport.h"
#include "HostedSession.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <malloc.h>

/*
    Resident memory of Brivolan.vst3 from the build in a VST3 host at 48 and 192 kHz with
    512-sample blocks, in MB above the process's own (JUCE initialised, nothing hosted), each
    instance prepared and given a second of noise: "firstMB" with one instance (it brings in the
    plug-in's library and its framework), "secondMB" with a second one beside it, "unityAMB"
    once the second has the fixture target as plug-in A, loaded through its editor as a user
    loads it (that needs an X display: xvfb-run), "traceMB" once a Comp trace runs in it,
    started with the editor's "Analyze", "tracePeakMB" the most while that trace runs, and
    "reportMB" once its report is written and the instance holds it. What the second instance
    itself takes: "idleInstanceMB" without a target, "traceInstanceMB" at its trace's peak and
    "reportInstanceMB" holding its report (each less the first instance's share, which the
    library and framework dominate). Linux only (VmRSS).
*/

namespace
{
constexpr int blockSize = 512;

void playOneSecond (juce::AudioPluginInstance& plugin, double sampleRate)
{
    const auto input = bench::makeNoise (2, blockSize, 0.1f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
    {
        buffer.makeCopyOf (input, true);
        plugin.processBlock (buffer, midi);
    }
}

/**
    The fixture loaded as A through the window's "Target" and its chooser. Here, with no host
    audio running, the first click on the second instance's window, opened a moment before and
    drawn, never reached its button (no chooser ran) while a click a second later did: it is
    clicked again until the chooser answers.
*/
juce::Result loadFixtureAsA (test_utils::HostedSession& session)
{
    if (const auto opened = session.openEditor(); opened.failed())
        return opened;

    auto loaded = juce::Result::fail ("not tried");

    for (int attempt = 0; attempt < 12 && loaded.failed(); ++attempt)
        loaded = session.loadFixtureAsA (5000);

    return loaded;
}

void residentMemoryOfAHostedInstance (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    const juce::ScopedJuceInitialiser_GUI juce;

    // What a benchmark before freed would otherwise be reused here without counting.
    malloc_trim (0);
    const auto processMB = bench::residentMegabytes();

    for (auto _ : state)
    {
        test_utils::HostedSession first (sampleRate, blockSize);

        if (first.get() == nullptr)
            return state.SkipWithError (first.loadError.toRawUTF8());

        playOneSecond (*first.get(), sampleRate);
        state.counters["firstMB"] = bench::residentMegabytes() - processMB;

        test_utils::HostedSession second (sampleRate, blockSize);

        if (second.get() == nullptr)
            return state.SkipWithError (second.loadError.toRawUTF8());

        playOneSecond (*second.get(), sampleRate);
        state.counters["secondMB"] = bench::residentMegabytes() - processMB;

        if (const auto loaded = loadFixtureAsA (second); loaded.failed())
            return state.SkipWithError (loaded.getErrorMessage().toRawUTF8());

        playOneSecond (*second.get(), sampleRate);
        state.counters["unityAMB"] = bench::residentMegabytes() - processMB;

        second.setParameter ("Trace Focus", "Comp Trace");

        if (const auto started = second.startTrace(); started.failed())
            return state.SkipWithError (started.getErrorMessage().toRawUTF8());

        playOneSecond (*second.get(), sampleRate);
        state.counters["traceMB"] = bench::residentMegabytes() - processMB;

        // The trace renders on its own thread, its report written once it is evaluated; the
        // most the process holds meanwhile.
        auto tracePeakMB = 0.0;

        if (! test_utils::HostedSession::waitFor ([&tracePeakMB]
                {
                tracePeakMB = std::max (tracePeakMB, bench::residentMegabytes());
                return test_utils::HostedSession::reportFile().existsAsFile(); },
                600000))
            return state.SkipWithError ("the trace wrote no report");

        state.counters["tracePeakMB"] = tracePeakMB - processMB;

        test_utils::HostedSession::runMessageLoop (500);
        playOneSecond (*second.get(), sampleRate);
        state.counters["reportMB"] = bench::residentMegabytes() - processMB;
    }

    state.counters["processMB"] = processMB;
    state.counters["idleInstanceMB"] = state.counters["secondMB"] - state.counters["firstMB"];
    state.counters["traceInstanceMB"] = state.counters["tracePeakMB"] - state.counters["firstMB"];
    state.counters["reportInstanceMB"] = state.counters["reportMB"] - state.counters["firstMB"];
    state.SetLabel (std::to_string ((int) sampleRate) + " Hz");
}
} // namespace

BENCHMARK (residentMemoryOfAHostedInstance)->Arg (48000)->Arg (192000)->Iterations (1)->Unit (benchmark::kMillisecond);
