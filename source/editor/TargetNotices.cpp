#include "editor/TargetNotices.h"

#include "numbers/NumberText.h"
#include "report/TraceCatalogue.h"

namespace
{
juce::String rateText (double sampleRate)
{
    return formatCompact (sampleRate, 7, 3) + " Hz";
}
} // namespace

NoticeText targetNotRespondingNotice (bool duringTrace)
{
    const juce::String what = duringTrace ? "The target has not returned from processing audio, so its trace ended as timed out. "
                                          : "The target has not returned from processing the host's audio. ";

    return { "Target Not Responding",
        what
            + "Brivolan cannot trace, load or unload a target until it returns. "
              "It runs inside the host's process: if it never returns, save the session and restart the host." };
}

NoticeText traceEndNotice (const TraceEnd& end)
{
    const auto trace = traceDisplayName (end.focus);
    const auto name = end.targetName.isNotEmpty() ? end.targetName : juce::String ("the target");

    switch (end.reason)
    {
        case traceEndRateChanged:
            return { "Trace Stopped",
                "The host changed the sample rate from " + rateText (end.fromSampleRate) + " to " + rateText (end.toSampleRate) + " while the "
                    + trace + " of " + name + " ran, so the trace stopped: what it had captured was at the old rate. Analyze runs it again at "
                    + rateText (end.toSampleRate) + "." };

        case traceEndTargetReplaced:
            if (end.reportDropped)
                return { "Report Cleared",
                    "The " + trace + " report measured " + name + ", and the target is now " + end.newTargetName
                        + ", so the report was cleared rather than shown as " + end.newTargetName + "'s. Saved traces stay in the library. Analyze traces "
                        + end.newTargetName + "." };

            return { "Trace Stopped",
                "The target changed from " + name + " to " + end.newTargetName + " while its " + trace + " ran, so the trace stopped. Analyze traces "
                    + end.newTargetName + "." };

        case traceEndTargetUnloaded:
            if (end.reportDropped)
                return { "Report Cleared", "The " + trace + " report measured " + name + ", which was unloaded, so the report was cleared. Saved traces stay in the library." };

            return { "Trace Stopped", "The target " + name + " was unloaded while its " + trace + " ran, so the trace stopped." };

        default:
            return {};
    }
}
