#include "TraceRunner.h"

#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"

int traceFocusForKey (const juce::String& key)
{
    for (int focus = 0; focus < traceDisplayNames().size(); ++focus)
        if (traceFocusKey (focus) == key.trim().toLowerCase())
            return focus;

    return -1;
}

namespace
{
TraceRunResult failure (const juce::String& message)
{
    TraceRunResult result;
    result.lines.add ("error: " + message);
    return result;
}

juce::String describeCard (const juce::var& card)
{
    return "[" + card["severity"].toString() + "] " + card["title"].toString() + ": " + card["detail"].toString();
}
} // namespace

TraceRunResult runFullTrace (const TraceRunOptions& options)
{
    const auto focus = traceFocusForKey (options.traceType);

    if (focus < 0)
        return failure ("unknown trace type \"" + options.traceType + "\" (one of comp, eq, multiband_comp, dynamic_eq, limiter, saturation, reverb)");

    if (! options.target.exists())
        return failure ("no target plug-in at " + options.target.getFullPathName());

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    juce::String error;
    if (! processor.loadHostedPluginFromFile (options.target, error))
        return failure ("the target could not be loaded: " + error);

    processor.setChoiceParameterIndex ("trace_focus", focus);
    processor.startFullTrace();

    if (! processor.isFullTraceRunning())
        return failure ("the trace did not start");

    int ticks = 0;
    while (processor.isFullTraceRunning() && ticks++ < options.maxTicks)
        processor.runOfflineTick();

    processor.runOfflineTick(); // the tick after completion writes what the last build left

    TraceReportSnapshot snapshot;
    processor.getTraceReportSnapshot (snapshot);

    if (processor.isFullTraceRunning() || processor.hasFullTraceTimedOut() || ! snapshot.traceComplete)
        return failure ("the trace timed out after " + juce::String (ticks) + " ticks (" + snapshot.traceStateLabel + ")");

    TraceRunResult result;
    result.completed = true;
    result.reportFile = lastTraceReportFile();
    result.lines.add ("Target: " + processor.getHostedPluginName() + " by " + processor.getHostedPluginMaker());
    result.lines.add ("Trace: " + traceDisplayName (focus) + ", " + juce::String (snapshot.traceDurationSeconds, 2) + " s of program in " + juce::String (ticks) + " offline ticks");
    result.lines.add ("Report: " + result.reportFile.getFullPathName());

    const auto* cards = snapshot.summaryCards.getArray();
    result.lines.add ("Summary cards: " + juce::String (cards != nullptr ? cards->size() : 0));

    if (cards != nullptr)
        for (const auto& card : *cards)
            result.lines.add ("  " + describeCard (card));

    return result;
}
