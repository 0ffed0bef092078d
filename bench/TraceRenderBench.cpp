#include "BenchSupport.h"
#include "TraceBenchSupport.h"
#include "editor/EditorWorkflow.h"

#if BRIVOLAN_BENCH_FIXTURE_TRACES
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <thread>

/*
    Whole traces on the fixture target (the tests' VST3, loaded as plug-in A at its defaults),
    each trace type set up as its trace-type button and "Analyze" set it up and started, at host
    blocks of 256, 512 and 1024 at 48 kHz, the host's audio thread calling back in real time
    throughout ("audio") or not at all ("idle"), the message loop running as a host runs it.
    "seconds" is the wall time from the start to the report, evaluated and handed over;
    "realTimeX" the program's length over that; "worstCallbackPct" the longest callback while the
    trace rendered and published, as a percentage of its block's time ("worstCallbackCpuPct" in
    the audio thread's own processor time, without the time other threads had it), and
    "audibleCallbacks" those that did not give silence. The processor here is in-process;
    bench/hosted/HostedTraces.cpp times the same through the built plug-in in a VST3 host with its
    editor open. Other work on the machine takes time from the render: quote these figures with
    the load they ran under.
*/

#if BRIVOLAN_BENCH_FIXTURE_TRACES
namespace
{
constexpr double sampleRate = 48000.0;

/** The fixture target as plug-in A and the trace type's button and "Analyze" applied, as a user starts a trace; false when the fixture did not load. */
bool setUpEditorTrace (BrivolanAudioProcessor& processor, int traceFocus, int hostBlock, benchmark::State& state)
{
    processor.prepareToPlay (sampleRate, hostBlock);

    juce::String error;
    if (! processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error))
    {
        state.SkipWithError (("the fixture target did not load: " + error).toRawUTF8());
        return false;
    }

    const auto& button = traceTypeButtonSpecs()[(size_t) traceFocus];
    processor.setChoiceParameterIndex ("trace_focus", button.traceFocus);
    processor.setChoiceParameterIndex ("reality_check_mode", button.realityCheckMode);
    processor.setChoiceParameterIndex ("analysis_mode", button.analysisMode);
    processor.setChoiceParameterIndex ("generator_type", button.generatorType);
    processor.fullTrace().clear();

    const auto analyze = analyzeSettingsFor (button.traceFocus, processor.link().getMode());
    processor.setChoiceParameterIndex ("trace_path", analyze.tracePath);
    processor.setChoiceParameterIndex ("reference_source", analyze.referenceSource);
    processor.setChoiceParameterIndex ("measured_source", analyze.measuredSource);
    processor.setChoiceParameterIndex ("analysis_mode", analyze.analysisMode);
    processor.setChoiceParameterIndex ("generator_type", analyze.generatorType);
    return true;
}

void traceOnFixture (benchmark::State& state)
{
    const auto traceFocus = (int) state.range (0);
    const auto hostBlock = (int) state.range (1);
    const auto audioRuns = state.range (2) != 0;
    const test_utils::ScopedHome home ("brivolan-bench-home"); // the traces' files go there
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;

    if (! setUpEditorTrace (processor, traceFocus, hostBlock, state))
        return;

    // The callbacks while the trace renders and publishes count; the host has been calling back for a while.
    std::unique_ptr<test_utils::PacedHostAudio> audio;
    if (audioRuns)
    {
        audio = std::make_unique<test_utils::PacedHostAudio> (processor, sampleRate, hostBlock, [&processor]
            { return processor.fullTrace().isRenderingTrace(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }

    bench::TraceTiming timing;

    for (auto _ : state)
    {
        if (audio != nullptr)
            audio->watch (true);

        const auto start = std::chrono::steady_clock::now();
        processor.fullTrace().start();

        const auto reported = bench::runMessageLoopUntil ([&processor]
            {
            TraceReportSnapshot snapshot;
            processor.publishing().copyOut (snapshot);
            return snapshot.traceComplete && snapshot.reportJson.isObject(); });

        timing.seconds = bench::secondsSince (start);

        if (! reported)
            state.SkipWithError ("the trace did not complete");
    }

    timing.programSeconds = (double) processor.fullTrace().getRequiredSamples() / sampleRate;
    bench::setTraceCounters (state, timing, audio.get(), traceFocus, hostBlock);
}
} // namespace

BENCHMARK (traceOnFixture)->Apply (bench::everyTraceTypeAtHostBlocks)->Iterations (1)->Unit (benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
