#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "report/TraceFolderWriter.h"

#include <juce_core/juce_core.h>

/** What a snapshot build knows of the capture and the program when it writes the debug file. */
struct TraceCaptureFacts
{
    juce::int64 historyCapacitySamples = 0; // length of the reference-mono capture history
    juce::int64 historyValidSamples = 0;
    juce::int64 requiredCaptureSamples = 0; // the capture a complete trace needs
    bool captureReady = false;
    bool keptReportReady = false; // the kept report was an object when the build started
    juce::int64 programPosition = 0; // samples of the full-trace program rendered
};

/** Where the report in a snapshot came from. */
enum TraceReportSource : int
{
    traceReportSourceNone = 0,
    traceReportSourceCapture, // evaluated from the capture in this build
    traceReportSourceCache // the kept report reused
};

/** "none", "capture" or "capture_empty", "cache" or "cache_empty" (empty: the report is not an object). */
juce::String traceReportSourceKey (int source, bool reportIsObject);

/** The debug state every build writes: the seventeen keys of the trace, in order. */
juce::var makeTraceDebugState (const TraceReportSnapshot& snapshot, const TraceCaptureFacts& facts, juce::Time updatedAt);

/**
    Appends the report keys a build adds while the snapshot's trace is complete. The four
    effective figures start from the capture and are replaced in place by those of the
    report's raw_analysis.time_based_capture where it holds them.
*/
void addTraceReportDebugState (juce::var& debugState, const TraceReportSnapshot& snapshot, const TraceCaptureFacts& facts, int reportSource);

/** Replaces "trace_debug_state.json" with the state, creating the trace folder when needed. */
juce::Result writeTraceDebugState (TraceFolderWriter& writer, const juce::var& debugState);

/** Replaces "last_trace_report.json" with the report, creating the trace folder when needed. */
juce::Result writeLastTraceReport (TraceFolderWriter& writer, const juce::var& reportJson);
