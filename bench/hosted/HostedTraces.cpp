#include "HostedSession.h"
#include "TraceBenchSupport.h"
#include "editor/EditorWorkflow.h"
#include "processor/PluginParameters.h"
#include "report/FullTraceSchedule.h"

#include <benchmark/benchmark.h>

#include <thread>

/*
    Whole traces as a DAW runs them: Brivolan.vst3 from the build in a VST3 host, its editor open
    in a window on the X display throughout (xvfb-run), the fixture target loaded as plug-in A
    through the editor's "Target" and its file chooser, the trace type chosen through the
    plug-in's parameters as its trace-type button sets them, and the trace started by clicking
    "Analyze". The host's audio thread calls back in real time throughout ("audio") or not at all
    ("idle"); its message loop runs all the while. Every trace type at host blocks of 256, 512 and
    1024 at 48 kHz: "seconds" from the click to the report file, "realTimeX" the program's length
    over that, and with audio the longest callback meanwhile ("worstCallbackPct" of its block's
    time) and the callbacks that did not give silence ("audibleCallbacks").
*/

namespace
{
constexpr double sampleRate = 48000.0;

void hostedTraceOnFixture (benchmark::State& state)
{
    const auto traceFocus = (int) state.range (0);
    const auto hostBlock = (int) state.range (1);
    const auto audioRuns = state.range (2) != 0;
    const juce::ScopedJuceInitialiser_GUI juce;

    // The instance of the run before stays a possible linked partner for 1500 ms after its last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    test_utils::HostedSession session (sampleRate, hostBlock);

    if (session.get() == nullptr)
        return state.SkipWithError (session.loadError.toRawUTF8());

    const auto fail = [&state] (const juce::Result& result)
    { state.SkipWithError (result.getErrorMessage().toRawUTF8()); };

    std::unique_ptr<test_utils::PacedHostAudio> audio;
    if (audioRuns)
        audio = std::make_unique<test_utils::PacedHostAudio> (*session.get(), sampleRate, hostBlock);

    if (const auto opened = session.openEditor(); opened.failed())
        return fail (opened);

    if (const auto loaded = session.loadFixtureAsA(); loaded.failed())
        return fail (loaded);

    const auto& button = traceTypeButtonSpecs()[(size_t) traceFocus];
    session.setParameter ("Trace Focus", traceDisplayName (button.traceFocus));
    session.setParameter ("Reality Check", realityCheckModeNames()[button.realityCheckMode]);
    session.setParameter ("Output Mode", "Generator"); // as "Analyze" sets it, before the click
    session.runMessageLoop (200);

    bench::TraceTiming timing;

    for (auto _ : state)
    {
        if (audio != nullptr)
            audio->watch (true);

        const auto start = std::chrono::steady_clock::now();

        if (const auto started = session.startTrace(); started.failed())
            return fail (started);

        if (! bench::runMessageLoopUntil ([]
                { return test_utils::HostedSession::reportFile().existsAsFile(); }))
            return fail (juce::Result::fail ("no report"));

        timing.seconds = bench::secondsSince (start);

        if (audio != nullptr)
            audio->watch (false);
    }

    timing.programSeconds = fullTraceDurationSeconds (button.traceFocus);
    bench::setTraceCounters (state, timing, audio.get(), traceFocus, hostBlock);
}
} // namespace

BENCHMARK (hostedTraceOnFixture)->Apply (bench::everyTraceTypeAtHostBlocks)->Iterations (1)->Unit (benchmark::kMillisecond);
