// What the window says of a trace's end is told at its next tick: by then the host may have
// moved again and the target may have changed again. Each notice says what holds when shown.
#include "editor/TargetNotices.h"
#include "drawing/OpenDialogs.h"
#include "report/TraceCatalogue.h"
#include "test_utils/DisplayUtils.h"

#include <gtest/gtest.h>

namespace target_notices_test
{
namespace
{
// Builds the end of a Comp trace of "Fixture Target" that stopped because the host's sample rate
// changed; from and to are the rates before and after, and the expected texts show them as whole
// hertz, so 48000.0 reads "48000 Hz".
TraceEnd rateEnd (double from, double to)
{
    TraceEnd end;
    end.reason = traceEndRateChanged;
    end.focus = traceFocusComp;
    end.targetName = "Fixture Target";
    end.fromSampleRate = from;
    end.toSampleRate = to;
    return end;
}

// Builds the end of a Comp trace whose target was replaced. With reportDropped false the expected
// title is "Trace Stopped"; with it true the title is "Report Cleared". When from and to are the
// same name, the notice treats it as the same bundle loaded again.
TraceEnd replacedEnd (const juce::String& from, const juce::String& to, bool reportDropped)
{
    TraceEnd end;
    end.reason = traceEndTargetReplaced;
    end.reportDropped = reportDropped;
    end.focus = traceFocusComp;
    end.targetName = from;
    end.newTargetName = to;
    return end;
}
} // namespace

TEST (TraceEndNotices, SayTheRateAndTheTargetAsTheyAreWhenShown)
{
    // The opening that every rate-change case shares; each case appends what the setting at the
    // time of the notice calls for.
    const juce::String stopped = "The host changed the sample rate from 48000 Hz to 96000 Hz while the Comp Trace of Fixture Target ran, so the trace stopped: what it had captured was at the old rate.";

    struct Case
    {
        const char* what;
        TraceEnd end;
        // The setting when the notice is shown: the host's rate and the current target's name. An
        // empty name means no target is loaded.
        TraceSetting now;
        juce::String title, text;
    };

    // Each case pairs one trace end with a later setting. In the second case, for example, the
    // trace ended on a change from 48000 to 96000 Hz, but by the next tick the host is back at
    // 48000, so Analyze runs again at 48000 Hz. In the last case the target was replaced once more
    // before the notice, so the text also names the third target.
    const std::vector<Case> cases {
        { "the host stays at the new rate", rateEnd (48000.0, 96000.0), { 96000.0, "Fixture Target" }, "Trace Stopped", stopped + " Analyze runs it again at 96000 Hz." },
        { "the host went back before the notice", rateEnd (48000.0, 96000.0), { 48000.0, "Fixture Target" }, "Trace Stopped", stopped + " The host is back at 48000 Hz: Analyze runs it again at 48000 Hz." },
        { "the host moved on to a third rate", rateEnd (48000.0, 96000.0), { 44100.0, "Fixture Target" }, "Trace Stopped", stopped + " The host is now at 44100 Hz: Analyze runs it again at 44100 Hz." },
        { "the target went after the rate change", rateEnd (48000.0, 96000.0), { 96000.0, "" }, "Trace Stopped", stopped + " Load a target to trace it." },

        { "another target mid-trace", replacedEnd ("Fixture Target", "Fixture Target Latent", false), { 48000.0, "Fixture Target Latent" }, "Trace Stopped", "The target changed from Fixture Target to Fixture Target Latent while its Comp Trace ran, so the trace stopped. Analyze traces Fixture Target Latent." },
        { "another target after the trace", replacedEnd ("Fixture Target Latent", "Fixture Target", true), { 48000.0, "Fixture Target" }, "Report Cleared", "The Comp Trace report measured Fixture Target Latent, and the target is now Fixture Target, so the report was cleared rather than shown as Fixture Target's. Saved traces stay in the library. Analyze traces Fixture Target." },
        { "the same bundle mid-trace", replacedEnd ("Fixture Target", "Fixture Target", false), { 48000.0, "Fixture Target" }, "Trace Stopped", "Fixture Target was loaded again while its Comp Trace ran, so the trace stopped. Analyze traces the newly loaded Fixture Target." },
        { "the same bundle after the trace", replacedEnd ("Fixture Target", "Fixture Target", true), { 48000.0, "Fixture Target" }, "Report Cleared", "The Comp Trace report measured Fixture Target before it was loaded again, so the report was cleared: it belonged to the instance that was replaced. Saved traces stay in the library. Analyze traces the newly loaded Fixture Target." },
        { "replaced, then unloaded before the notice", replacedEnd ("Fixture Target", "Fixture Target Latent", false), { 48000.0, "" }, "Trace Stopped", "The target changed from Fixture Target to Fixture Target Latent while its Comp Trace ran, so the trace stopped. Load a target to trace it." },
        { "replaced twice before the notice", replacedEnd ("Fixture Target Latent", "Fixture Target", true), { 48000.0, "ZamGateX2" }, "Report Cleared", "The Comp Trace report measured Fixture Target Latent, and the target became Fixture Target, so the report was cleared rather than shown as Fixture Target's. Saved traces stay in the library. The target is now ZamGateX2. Analyze traces ZamGateX2." },
    };

    test_utils::prepareDisplayForWindows();

    for (const auto& c : cases)
    {
        // Title and text come only from the end and the current setting, and both are checked as
        // whole strings.
        const auto notice = traceEndNotice (c.end, c.now);
        EXPECT_EQ (notice.title, c.title) << c.what;
        EXPECT_EQ (notice.text, c.text) << c.what;

        // As the window shows it, in its box (painted, not put on the screen).
        const auto box = OpenDialogs::makeMessageBox (juce::MessageBoxIconType::InfoIcon, notice.title, notice.text);
        // The file name is made from the case's description, with spaces turned into hyphens and
        // commas dropped: "replaced, then unloaded before the notice" gives
        // "notice-replaced-then-unloaded-before-the-notice.png".
        test_utils::writeScreenshot (box->createComponentSnapshot (box->getLocalBounds(), false), "notice-" + juce::String (c.what).replace (" ", "-").replace (",", "") + ".png");
    }
}
} // namespace target_notices_test
