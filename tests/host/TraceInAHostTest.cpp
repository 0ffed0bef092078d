// Brivolan.vst3 hosted as a DAW hosts it: the host's audio thread calls back in real time
// throughout, the editor is open in a real window, and a trace started from it renders.
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace trace_in_a_host_test
{
using test_utils::HostedSession;

namespace
{
/** The window as the screen shows it, beside the test executable. */
void photograph (const HostedSession& session, const juce::String& name)
{
    EXPECT_TRUE (test_utils::writeScreenshot (session.photographEditor(), name) != juce::File()) << name;
}
} // namespace

TEST (TraceInAHostFocus, CompTraceCompletesWhileTheHostCallsBackWithTheWindowOpen)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;

    // From here to the end the host calls back every 10.67 ms with a tone at its input.
    test_utils::PacedHostAudio audio (*session.get(), 48000.0, 512);
    ASSERT_TRUE (session.openEditor().wasOk());
    const auto loaded = session.loadFixtureAsA();
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_TRUE (session.setParameter ("Trace Focus", "Comp Trace"));
    ASSERT_TRUE (session.setParameter ("Reality Check", "Comp"));
    // As "Analyze" sets it: the host hears the silence of the hosted set-up from before the click on.
    ASSERT_TRUE (session.setParameter ("Output Mode", "Generator"));
    // The tone fades out over the next block.
    const auto callbacksBefore = audio.callbacks();
    ASSERT_TRUE (HostedSession::waitFor ([&]
        { return audio.callbacks() > callbacksBefore + 2; },
        20000));

    audio.watch (true);
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto started = session.startTrace();
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();

    // Photographed once it is well under way; the progress line says what is left.
    ASSERT_TRUE (HostedSession::waitFor ([]
        { return (double) HostedSession::traceState().getProperty ("trace_progress", 0.0) > 0.3 || HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs));
    photograph (session, "brivolan-hosted-trace-running.png");

    ASSERT_TRUE (HostedSession::waitFor ([]
        { return HostedSession::reportFile().existsAsFile(); },
        test_utils::patientWaitMs))
        << "the trace's report";
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
    audio.watch (false);

    const auto state = HostedSession::traceState();
    EXPECT_TRUE ((bool) state["trace_complete"]);
    EXPECT_FALSE ((bool) state["trace_running"]);
    EXPECT_EQ (state["trace_focus"].toString(), "comp");
    EXPECT_TRUE (juce::JSON::parse (HostedSession::reportFile()).isObject());

    // The host kept calling back, each callback well within its block's time (its own processor
    // time: the wall time also holds whatever else the machine ran meanwhile), and heard silence.
    EXPECT_GT (audio.callbacksWatched(), (int) (seconds * 48000.0 / 512.0 * 0.5));
    EXPECT_EQ (audio.audibleCallbacksWatched(), 0);
    // A callback that took the trace's work on would be heavy nearly every time; on a busy machine
    // the odd ordinary one can be too (other processes' use of the caches and cores shows in its
    // processor time), so the bound is on how many, and the worst figure belongs to the benchmark.
    EXPECT_LE (audio.heavyCallbacksWatched(), audio.callbacksWatched() / 20);
    std::cout << "Comp trace in " << seconds << " s (" << 203.28 / seconds << "x real time); " << audio.callbacksWatched()
              << " callbacks meanwhile, the longest " << audio.worstCallbackMs() << " ms (" << audio.worstCallbackCpuMs()
              << " ms of processor time) of " << audio.budgetMs() << std::endl;

    const auto complete = session.photographSettledEditor();
    photograph (session, "brivolan-hosted-trace-complete.png");

    // Closed and opened again, the window shows the finished trace as it was: the same header,
    // page title and status line ("... | Complete").
    session.closeEditor();
    ASSERT_TRUE (session.openEditor().wasOk());
    const auto reopened = session.photographSettledEditor();
    photograph (session, "brivolan-hosted-trace-reopened.png");
    const juce::Rectangle<int> reportHead { 7, 54, 631, 120 };
    ASSERT_TRUE (complete.isValid() && reopened.isValid());
    int differing = 0;
    for (int y = reportHead.getY(); y < reportHead.getBottom(); ++y)
        for (int x = reportHead.getX(); x < reportHead.getRight(); ++x)
            if (complete.getPixelAt (x, y) != reopened.getPixelAt (x, y))
                ++differing;
    EXPECT_LT (differing, 20) << "see brivolan-hosted-trace-complete.png and brivolan-hosted-trace-reopened.png";

    // Another trace, its window closed under way and opened again: it goes on where it stood,
    // its progress never falling back, and completes.
    HostedSession::forgetTraceFiles();
    ASSERT_TRUE (session.startTrace().wasOk());
    auto progress = 0.0, fellBackFrom = -1.0;
    juce::String stateWhenItFell;
    const auto progressMoves = [&] (double beyond)
    {
        return HostedSession::waitFor ([&]
            {
            const auto read = HostedSession::traceState();
            const auto now = (double) read.getProperty ("trace_progress", 0.0);
            if (now < progress)
            {
                fellBackFrom = progress;
                stateWhenItFell = juce::JSON::toString (read, true);
            }
            progress = juce::jmax (progress, now);
            return progress > beyond || HostedSession::reportFile().existsAsFile(); },
            60000);
    };

    ASSERT_TRUE (progressMoves (0.2));
    session.closeEditor();
    ASSERT_TRUE (progressMoves (progress + 0.1)) << "without a window";
    ASSERT_TRUE (session.openEditor().wasOk());
    ASSERT_TRUE (progressMoves (2.0)) << "the report";
    EXPECT_LT (fellBackFrom, 0.0) << "the progress fell back from " << fellBackFrom << " to the state " << stateWhenItFell;
    EXPECT_TRUE ((bool) HostedSession::traceState()["trace_complete"]);
}
} // namespace trace_in_a_host_test
