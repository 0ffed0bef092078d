#include "BenchSupport.h"
#include "editor/EditorWorkflow.h"
#include "processor/FullTraceProgram.h"

#if BRIVOLAN_BENCH_FIXTURE_TRACES
#include "test_utils/TestUtils.h"
#endif

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

/*
    The offline tick, as the editor's 12 Hz timer runs it.

    One tick of a running Comp (or Reverb) trace at 48 kHz with 1024-sample host blocks through a
    unity plug-in A, against the editor's 83 ms tick interval: "medianPct" and "worstPct" of the
    interval over up to 5 ticks (a tick plays until half the interval is used, so a few ticks
    cover much of a trace; the tick that completes it, evaluating the report, is left out),
    "samplesPerTick" and "realTimeX", the audio rendered per second of tick time. The baseline
    renders 48 blocks' program samples alone.

    Whole traces on the fixture target (the tests' VST3, loaded as plug-in A at its defaults):
    each trace type set up as its trace-type button and "Analyze" set it up, started, and its
    offline tick run at 12 Hz until the trace is complete, at host blocks of 256, 512 and 1024.
    "seconds" is the wall time from the start to the end of the tick that completed it (which
    evaluates the report), "realTimeX" the program's length over that, "ticks" how many ran,
    "longestTickMs" the longest tick and "longestRenderTickMs" the longest one that left the
    trace running. Other work on the machine takes time from each tick's budget: quote these
    figures with the load they ran under.

    Safe blocks: the same Comp trace with a host's audio thread beside the tick, one 512-sample
    block per 10.67 ms, for 10 s. "safeBlocks" counts the callbacks that found the processing
    lock held and played the safe block instead of the target, "safePct" their share.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 1024;
constexpr int ticks = 5;
constexpr double tickIntervalSeconds = 1.0 / 12.0;
const auto tickInterval = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (tickIntervalSeconds));

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** HOME in a fresh folder for its lifetime: the traces' files go there. */
struct ScopedBenchHome
{
    ScopedBenchHome()
    {
        if (const auto* home = std::getenv ("HOME"))
            savedHome = home;

        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedBenchHome()
    {
        setenv ("HOME", savedHome.c_str(), 1);
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brivolan-bench-home", "", false);
    std::string savedHome;
};

//==============================================================================
void offlineTickOfTrace (benchmark::State& state, int traceFocus, int realityCheckMode = -1)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    bench::installUnityTarget (processor, sampleRate, blockSize);
    processor.setChoiceParameterIndex ("trace_focus", traceFocus);
    if (realityCheckMode >= 0)
        processor.setChoiceParameterIndex ("reality_check_mode", realityCheckMode);
    processor.fullTrace().start();

    // Only ticks that leave the trace running count: the one that completes it evaluates the report.
    std::vector<double> seconds;
    juce::int64 rendered = 0;

    for (auto _ : state)
    {
        while ((int) seconds.size() < ticks)
        {
            const auto position = processor.fullTrace().getPosition();
            const auto start = std::chrono::steady_clock::now();
            processor.runOfflineTick();
            const auto tick = secondsSince (start);

            if (! processor.fullTrace().isRunning())
                break;

            seconds.push_back (tick);
            rendered += processor.fullTrace().getPosition() - position;
        }
    }

    if (seconds.empty())
        return state.SkipWithError ("the trace ended in its first tick");

    double total = 0.0;
    for (const auto s : seconds)
        total += s;

    std::sort (seconds.begin(), seconds.end());
    state.counters["ticks"] = (double) seconds.size();
    state.counters["medianPct"] = 100.0 * seconds[seconds.size() / 2] / tickIntervalSeconds;
    state.counters["worstPct"] = 100.0 * seconds.back() / tickIntervalSeconds;
    state.counters["samplesPerTick"] = (double) rendered / (double) seconds.size();
    state.counters["realTimeX"] = (double) rendered / sampleRate / total;
}

void offlineTickOfCompTrace (benchmark::State& state) { offlineTickOfTrace (state, traceFocusComp); }

// As the Reverb trace button sets it: Time-Based, so every publish of the tick also measures
// delay and reverb from the histories.
void offlineTickOfReverbTrace (benchmark::State& state) { offlineTickOfTrace (state, traceFocusReverb, 2); }

void programSamplesBaseline (benchmark::State& state)
{
    // What one tick of the Comp trace above rendered when it played 48 blocks of 1024 samples.
    constexpr int samplesPerTick = 48 * blockSize;
    ProbeGenerator generator (1);
    juce::int64 position = 0;

    const auto seconds = bench::timeRuns (state, 40, 0, tickIntervalSeconds, [&]
        {
        float sum = 0.0f;
        for (int i = 0; i < samplesPerTick; ++i)
            sum += fullTraceProgramSample (traceFocusComp, position++, sampleRate, generator);
        benchmark::DoNotOptimize (sum); });

    state.counters["realTimeX"] = samplesPerTick / sampleRate / seconds[seconds.size() / 2];
}

//==============================================================================
#if BRIVOLAN_BENCH_FIXTURE_TRACES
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
    processor.setChoiceParameterIndex ("output_mode", analyze.outputMode);
    processor.setChoiceParameterIndex ("reference_source", analyze.referenceSource);
    processor.setChoiceParameterIndex ("measured_source", analyze.measuredSource);
    processor.setChoiceParameterIndex ("analysis_mode", analyze.analysisMode);
    processor.setChoiceParameterIndex ("generator_type", analyze.generatorType);
    return true;
}

void editorTraceOnFixture (benchmark::State& state)
{
    const auto traceFocus = (int) state.range (0);
    const auto hostBlock = (int) state.range (1);
    const ScopedBenchHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;

    if (! setUpEditorTrace (processor, traceFocus, hostBlock, state))
        return;

    double seconds = 0.0, longestTick = 0.0, longestRenderTick = 0.0;
    int tickCount = 0;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.fullTrace().start();
        auto nextTick = start;

        while (processor.fullTrace().isRunning())
        {
            const auto tickStart = std::chrono::steady_clock::now();
            processor.runOfflineTick();
            const auto tick = secondsSince (tickStart);
            longestTick = std::max (longestTick, tick);
            ++tickCount;

            if (processor.fullTrace().isRunning())
            {
                longestRenderTick = std::max (longestRenderTick, tick);
                nextTick += tickInterval;
                std::this_thread::sleep_until (nextTick);
            }
        }

        seconds = secondsSince (start);
    }

    if (! processor.fullTrace().isComplete())
        state.SkipWithError ("the trace did not complete");

    const auto programSeconds = (double) processor.fullTrace().getRequiredSamples() / sampleRate;
    state.SetLabel (traceDisplayName (traceFocus).toStdString() + ", host block " + std::to_string (hostBlock));
    state.counters["seconds"] = seconds;
    state.counters["realTimeX"] = programSeconds / seconds;
    state.counters["ticks"] = tickCount;
    state.counters["longestTickMs"] = 1000.0 * longestTick;
    state.counters["longestRenderTickMs"] = 1000.0 * longestRenderTick;
}

void everyTraceTypeAtHostBlocks (benchmark::internal::Benchmark* b)
{
    for (const auto hostBlock : { 256, 512, 1024 })
        for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
            b->Args ({ focus, hostBlock });
}

//==============================================================================
void safeBlocksDuringTrace (benchmark::State& state)
{
    constexpr int hostBlock = 512;
    constexpr double audioSeconds = 10.0;
    const ScopedBenchHome home;
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;

    if (! setUpEditorTrace (processor, traceFocusComp, hostBlock, state))
        return;

    // Every callback that gets the lock takes its block in; the rest played the safe block.
    std::atomic<std::thread::id> audioThread;
    std::atomic<int> takenInByCallback { 0 };
    processor.intake().setObserverForTesting ([&] (const auto&, const auto&)
        {
        if (std::this_thread::get_id() == audioThread.load())
            ++takenInByCallback; });

    std::atomic<bool> stop { false };
    int callbacks = 0;

    for (auto _ : state)
    {
        processor.fullTrace().start();

        std::thread audio ([&]
            {
            audioThread = std::this_thread::get_id();
            juce::AudioBuffer<float> buffer (2, hostBlock);
            juce::MidiBuffer midi;
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (hostBlock / sampleRate));
            auto next = std::chrono::steady_clock::now();

            while (! stop.load())
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
                ++callbacks;
                next += period;
                std::this_thread::sleep_until (next);
            } });

        const auto start = std::chrono::steady_clock::now();
        auto nextTick = start;

        while (secondsSince (start) < audioSeconds && processor.fullTrace().isRunning())
        {
            processor.runOfflineTick();
            nextTick += tickInterval;
            std::this_thread::sleep_until (nextTick);
        }

        stop = true;
        audio.join();
    }

    if (! processor.fullTrace().isRunning())
        state.SkipWithError ("the trace ended before the audio did: the figures cover less than the whole time");

    const auto safeBlocks = callbacks - takenInByCallback.load();
    state.counters["callbacks"] = callbacks;
    state.counters["safeBlocks"] = safeBlocks;
    state.counters["safePct"] = callbacks > 0 ? 100.0 * safeBlocks / callbacks : 0.0;
}
#endif
} // namespace

BENCHMARK (offlineTickOfCompTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (offlineTickOfReverbTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (programSamplesBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
#if BRIVOLAN_BENCH_FIXTURE_TRACES
BENCHMARK (editorTraceOnFixture)->Apply (everyTraceTypeAtHostBlocks)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (safeBlocksDuringTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
#endif
BENCHMARK_MAIN();
