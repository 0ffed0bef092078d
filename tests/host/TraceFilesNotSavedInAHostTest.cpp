// Brivolan.vst3 hosted as a DAW hosts it, its trace folder unable to take the report: the window
// tells the user once, in a box over it, and keeps the trace's results on screen.
#include "HostedSession.h"
#include "test_utils/DisplayUtils.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <optional>

namespace trace_files_not_saved_in_a_host_test
{
using test_utils::HostedSession;

/** Where the window draws the notice box's warning sign (the red HostedSession::showsWarningNotice finds), on the screen. */
std::optional<juce::Point<int>> warningSignOnScreen (const HostedSession& session)
{
    const auto shot = session.photographEditor();
    juce::Point<juce::int64> sum;
    juce::int64 count = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (const auto c = shot.getPixelAt (x, y); c.getRed() > 90 && c.getGreen() < 70 && c.getBlue() < 60 && c.getRed() > 2 * c.getGreen())
                sum += juce::Point<juce::int64> (x, y), ++count;

    if (count == 0 || session.getEditor() == nullptr)
        return std::nullopt;

    return session.getEditor()->getScreenPosition() + juce::Point<int> ((int) (sum.x / count), (int) (sum.y / count));
}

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

    // Its OK (Return) closes it, and the window, ticking on, tells the failure no more: it was told
    // once. The box opens without taking the keyboard from the host: the user clicks into it first.
    // On a busy machine the click may land after the Return, which then goes to the window that
    // had the keyboard: as a user would, click and press again while the box stays.
    auto closed = false;

    for (int attempt = 0; attempt < 3 && ! closed; ++attempt)
    {
        const auto sign = warningSignOnScreen (session);

        if (! sign.has_value())
        {
            closed = ! session.showsWarningNotice();
            break;
        }

        ASSERT_TRUE (test_utils::clickOnScreen (*sign));
        HostedSession::runMessageLoop (300);
        ASSERT_TRUE (test_utils::pressKey ("Return"));

        // A busy machine may also draw the closed box late.
        closed = HostedSession::waitFor ([&session]
            { return ! session.showsWarningNotice(); },
            5000);
    }

    ASSERT_TRUE (closed) << "Return closed the box";
    HostedSession::runMessageLoop (1500);
    EXPECT_FALSE (session.showsWarningNotice()) << "a second notice box";

    // The report never reached the file, and the results are the window's still.
    EXPECT_TRUE (report.getChildFile ("kept by the user").existsAsFile());
    const auto state = HostedSession::traceState();
    EXPECT_TRUE ((bool) state["report_available"]);
    EXPECT_EQ (state["trace_focus"].toString(), "reverb");
}
} // namespace trace_files_not_saved_in_a_host_test
