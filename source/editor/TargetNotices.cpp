/*
 * Composes the notice texts the window shows: one when the target stops answering, one for each
 * reason a trace ended, and one for a trace file that could not be written. Trace-end notices set
 * the event recorded in TraceEnd against the present TraceSetting. This way the closing sentence
 * about Analyze reflects the target and rate when the notice is shown, not when the trace stopped.
 */
#include "editor/TargetNotices.h"

#include "numbers/NumberText.h"
#include "report/TraceCatalogue.h"

namespace
{
juce::String rateText (double sampleRate)
{
    // The rate as formatCompact renders it, followed by " Hz".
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

namespace
{
/** What Analyze does now: trace the target loaded now, or nothing until one is loaded. */
juce::String analyzeSentence (const TraceSetting& now)
{
    return now.targetName.isNotEmpty() ? "Analyze traces " + now.targetName + "." : "Load a target to trace it.";
}

/** The end of a trace whose target was replaced, by another plug-in or by the same one loaded again. */
NoticeText replacedNotice (const TraceEnd& end, const juce::String& trace, const juce::String& name, const TraceSetting& now)
{
    // Loaded again from the same bundle: a new instance, which the report never measured.
    const auto loadedAgain = end.targetName.isNotEmpty() && end.newTargetName == end.targetName;
    const auto stillNew = now.targetName == end.newTargetName;
    auto whatNow = analyzeSentence (now);

    // Worked cases for a trace of A. If A was replaced by B and C is loaded now, this gives "The
    // target is now C. Analyze traces C."; with B still loaded it stays "Analyze traces B."; if A
    // was loaded again and is still loaded, it gives "Analyze traces the newly loaded A."
    if (now.targetName.isNotEmpty() && ! stillNew)
        whatNow = "The target is now " + now.targetName + ". " + whatNow;
    else if (loadedAgain && stillNew)
        whatNow = "Analyze traces the newly loaded " + now.targetName + ".";

    if (end.reportDropped)
    {
        // A reload keeps the same name, so this text speaks of the replaced instance rather than
        // naming a different target.
        if (loadedAgain)
            return { "Report Cleared",
                "The " + trace + " report measured " + name + " before it was loaded again, so the report was cleared: it belonged to the instance that was replaced. Saved traces stay in the library. "
                    + whatNow };

        return { "Report Cleared",
            "The " + trace + " report measured " + name + ", and the target " + (stillNew ? "is now " : "became ") + end.newTargetName
                + ", so the report was cleared rather than shown as " + end.newTargetName + "'s. Saved traces stay in the library. " + whatNow };
    }

    if (loadedAgain)
        return { "Trace Stopped", name + " was loaded again while its " + trace + " ran, so the trace stopped. " + whatNow };

    return { "Trace Stopped", "The target changed from " + name + " to " + end.newTargetName + " while its " + trace + " ran, so the trace stopped. " + whatNow };
}

/** The end of a trace whose rate the host changed; the host may have moved on again before the notice. */
NoticeText rateChangedNotice (const TraceEnd& end, const juce::String& trace, const juce::String& name, const TraceSetting& now)
{
    const auto stopped = "The host changed the sample rate from " + rateText (end.fromSampleRate) + " to " + rateText (end.toSampleRate) + " while the " + trace + " of " + name
                         + " ran, so the trace stopped: what it had captured was at the old rate.";
    // With no rate prepared now (0), the rate the change moved to is used.
    const auto rateNow = now.sampleRate > 0.0 ? now.sampleRate : end.toSampleRate;

    if (now.targetName.isEmpty())
        return { "Trace Stopped", stopped + " " + analyzeSentence (now) };

    // From 44100 to 48000 Hz with 48000 now, this short sentence is used; with 44100 now the text
    // says "back at", and with 96000 now it says "now at".
    if (rateNow == end.toSampleRate)
        return { "Trace Stopped", stopped + " Analyze runs it again at " + rateText (rateNow) + "." };

    const auto back = rateNow == end.fromSampleRate ? "The host is back at " : "The host is now at ";
    return { "Trace Stopped", stopped + " " + back + rateText (rateNow) + ": Analyze runs it again at " + rateText (rateNow) + "." };
}
} // namespace

NoticeText traceEndNotice (const TraceEnd& end, const TraceSetting& now)
{
    const auto trace = traceDisplayName (end.focus);
    // Notices name the target when the end recorded one, else they say "the target".
    const auto name = end.targetName.isNotEmpty() ? end.targetName : juce::String ("the target");

    switch (end.reason)
    {
        case traceEndRateChanged:
            return rateChangedNotice (end, trace, name, now);

        case traceEndTargetReplaced:
            return replacedNotice (end, trace, name, now);

        // Unlike the other reasons, the unload texts carry no sentence about what Analyze does
        // now.
        case traceEndTargetUnloaded:
            if (end.reportDropped)
                return { "Report Cleared", "The " + trace + " report measured " + name + ", which was unloaded, so the report was cleared. Saved traces stay in the library." };

            return { "Trace Stopped", "The target " + name + " was unloaded while its " + trace + " ran, so the trace stopped." };

        // Any other reason, traceEndNone included, yields an empty title and text.
        default:
            return {};
    }
}

NoticeText traceFileNotSavedNotice (bool isReport, const juce::String& reason)
{
    // Trailing full stops are trimmed and one is put back, so "Disk full." and "Disk full..." both
    // end in a single full stop.
    const auto why = reason.trimCharactersAtEnd (".") + ".";

    if (isReport)
        return { "Report Not Saved",
            "Brivolan could not save this trace's report. " + why
                + " The trace's results stay on screen; a report file left at that path by an earlier trace is not this trace's report." };

    return { "Trace Folder Not Writable", "Brivolan could not write to its trace folder. " + why + " The trace's results stay on screen." };
}
