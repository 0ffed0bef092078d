#include "BenchSupport.h"
#include "dashboard/TraceReportDashboard.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

/*
    Painting the report dashboard (900 x 700 px, into an image) on each page of a Reverb report
    at 48 kHz: the program through a comb reverb of 1.2 s RT60, evaluated as a completed trace.
    Reported as "medianMs" and as "medianPct" and "worstPct" of the editor's 83 ms tick interval
    over 30 paints per page. Page 0, the summary page with its tiles and no chart, is the baseline.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int paints = 30;
constexpr double tickIntervalSeconds = 1.0 / 12.0;

/** A dashboard holding the report of a completed Reverb trace. */
struct ReverbDashboard
{
    ReverbDashboard()
    {
        auto snapshot = bench::completedTraceSnapshot (traceFocusReverb, sampleRate);
        snapshot.traceProgress = 1.0f;

        TraceEvaluationInputs inputs;
        inputs.capture = copyTraceCapture (bench::reverbProgramThroughComb (sampleRate));
        inputs.sampleRate = sampleRate;
        TraceReport report;
        snapshot.reportJson = buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot));

        dashboard.setSize (900, 700);
        dashboard.updateFromSnapshot (std::move (snapshot));
    }

    void showPage (int index)
    {
        for (auto* child : dashboard.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "Summary")
                button->onClick();

        for (int i = 0; i < index; ++i)
            for (auto* child : dashboard.getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == ">")
                    button->onClick();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    TraceReportDashboard dashboard { processor };
};

void paintReverbPage (benchmark::State& state)
{
    static ReverbDashboard reverb;
    const auto page = (int) state.range (0);
    reverb.showPage (page);

    if (reverb.dashboard.getPageIndex() != page)
    {
        state.SkipWithError ("the page does not exist");
        return;
    }

    juce::Image image (juce::Image::ARGB, 900, 700, true);
    const auto seconds = bench::timeRuns (state, paints, 2, tickIntervalSeconds, [&]
        {
        juce::Graphics g (image);
        reverb.dashboard.paintEntireComponent (g, false); });

    state.counters["chart"] = reverb.dashboard.getCurrentPage().chartNumber;
    state.counters["medianMs"] = 1000.0 * seconds[seconds.size() / 2];
}
} // namespace

BENCHMARK (paintReverbPage)->DenseRange (0, 7)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
