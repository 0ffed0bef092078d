// Brivolan.vst3 hosted as a DAW hosts it, its trace folder unable to take the report: the window
// tells the user once, in a box over it, and keeps the trace's results on screen.
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

namespace trace_files_not_saved_in_a_host_test
{
using test_utils::HostedSession;

TEST (TraceFilesNotSavedInAHostFocus, AReportThatCannotBeWrittenIsToldOnceAndTheResultsStay)
{
    if (! test_utils::prepareDisplayForWindows())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    HostedSession session (48000.0, 512);
    ASSERT_NE (session.get(), nullptr) << session.loadError;
    ASSERT_TRUE (session.openEditor().wasOk());
    const auto loaded = session.loadFixtureAsA();
    ASSERT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
    ASSERT_TRUE (session.setParameter ("Trace Focus", "Reverb Trace"));
    HostedSession::runMessageLoop (500);
    EXPECT_FALSE (session.showsWarningNotice()) << "a warning before the trace";

    // A folder the user keeps stands where the report goes: no rename may replace it.
    const auto report = HostedSession::reportFile();
    ASSERT_TRUE (report.getChildFile ("kept by the user").create().wasOk());

    const auto started = session.startTrace();
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();
    ASSERT_TRUE (HostedSession::waitFor ([]
        {
            const auto state = HostedSession::traceState();
            return (bool) state["trace_complete"] && (bool) state["report_available"]; },
        test_utils::patientWaitMs))
        << "the trace completes, its report evaluated";

    EXPECT_TRUE (HostedSession::waitFor ([&session]
        { return session.showsWarningNotice(); },
        10000))
        << "a notice box";
    test_utils::writeScreenshot (test_utils::captureScreenArea (test_utils::capturableScreenArea()), "brivolan-hosted-report-not-saved.png");

    // Its OK (Return) closes it, and the window, ticking on, tells the failure no more: it was told once.
    ASSERT_TRUE (test_utils::pressKey ("Return"));
    HostedSession::runMessageLoop (1500);
    EXPECT_FALSE (session.showsWarningNotice()) << "a second notice box";

    // The report never reached the file, and the results are the window's still.
    EXPECT_TRUE (report.getChildFile ("kept by the user").existsAsFile());
    const auto state = HostedSession::traceState();
    EXPECT_TRUE ((bool) state["report_available"]);
    EXPECT_EQ (state["trace_focus"].toString(), "reverb");
}
} // namespace trace_files_not_saved_in_a_host_test
