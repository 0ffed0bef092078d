#include "CallbackTiming.h"
#include "HostedSession.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <thread>

/*
    The callback as a DAW pays for it, beside the in-process figures of the same run:
    Brivolan.vst3 from the build loaded through VST3 hosting, its processBlock timed per
    512-sample stereo block at 48 kHz over 10,000 blocks as "medianPct", "p99Pct" and
    "worstPct" of the 10.67 ms budget. Set-ups: no target passing noise through; the fixture
    target (unity by default) as plug-in A, passing noise through; the generator playing into
    that A; a Comp trace rendering through it (on its own thread: the callback gives silence). A is loaded and the trace started through the
    plug-in's own editor, as a user does, so those set-ups need an X display (xvfb-run). The
    editor offers no plug-in B, so the compare paths are timed in-process only.
*/

namespace
{
using namespace bench::callback;

void hostedProcessBlocks (benchmark::State& state, SetUp setUp)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // The instance of the set-up before stays a possible linked partner for 1500 ms after its last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    test_utils::HostedSession brivolan (sampleRate, blockSize);
    auto* plugin = brivolan.get();

    if (plugin == nullptr)
    {
        state.SkipWithError (brivolan.loadError.toRawUTF8());
        return;
    }

    const auto fail = [&state] (const juce::Result& result)
    {
        state.SkipWithError (result.getErrorMessage().toRawUTF8());
    };

    if (setUp != SetUp::noTarget)
        if (const auto loaded = brivolan.loadFixtureAsA(); loaded.failed())
            return fail (loaded);

    if (setUp == SetUp::runningTrace)
    {
        brivolan.setParameter ("Trace Focus", "Comp Trace");

        if (const auto started = brivolan.startTrace(); started.failed())
            return fail (started);
    }
    else
    {
        brivolan.setParameter ("Output Mode", setUp == SetUp::generatorIntoUnity ? "Generator" : "Pass Through");
    }

    timeBlocks (state, *plugin);

    // Only with a plug-in A does "Analyze" start a trace: A was there all along.
    if (setUp == SetUp::unityTarget || setUp == SetUp::generatorIntoUnity)
        if (const auto started = brivolan.startTrace(); started.failed())
            fail (juce::Result::fail ("plug-in A was not loaded: " + started.getErrorMessage()));

    if (setUp == SetUp::runningTrace)
        if (const auto running = brivolan.checkTraceRunning(); running.failed())
            fail (juce::Result::fail ("the trace ended before the last block: " + running.getErrorMessage()));
}
} // namespace

BENCHMARK_CAPTURE (hostedProcessBlocks, noTarget, SetUp::noTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (hostedProcessBlocks, unityTarget, SetUp::unityTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (hostedProcessBlocks, generatorIntoUnity, SetUp::generatorIntoUnity)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (hostedProcessBlocks, runningTrace, SetUp::runningTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
