#pragma once

#include "analysis/TraceReportSnapshot.h"

/*
    Where the dashboard finds its report's sections, and whether a page can show the current
    measurement. A lookup that misses any level gives a void var ("no section").
*/

/** The report's "measured_behavior" member `sectionName` when every level is an object. */
juce::var getMeasuredSection (const juce::var& report, const juce::String& sectionName);

/** The report's "trace_metadata" carries "focus" and "test_set" both "reverb". */
bool isReverbReport (const juce::var& report);

/** The report's "trace_metadata" "focus" and "test_set" are the keys of `traceKind`. */
bool reportMatchesFocus (const juce::var& report, int traceKind);

/** The report's section, only while the report belongs to `traceKind` (or is a reverb report). */
juce::var findMeasuredBehavior (const juce::var& report, int traceKind, const juce::String& sectionName);

/** The snapshot's report section, only while the report belongs to the snapshot's trace kind (or is a reverb report). */
juce::var findMeasuredBehavior (const TraceReportSnapshot& snapshot, const juce::String& sectionName);

/** The section's "boundary_spike" "window_ms" in seconds; 0 when missing, not finite or not above 0. */
float getBoundarySpikeWindowSeconds (const juce::var& section);

/** The trace has been rendered to its end (progress 0.999 counts). */
bool isTraceFinished (bool traceComplete, float traceProgress);
bool isTraceFinished (const TraceReportSnapshot& snapshot);

/** The page of chart `chartNumber` shows the current measurement rather than a saved trace or the pending notice. */
bool isPageLive (const TraceReportSnapshot& snapshot, int chartNumber);

/** One of the impulse tail's three spectrum windows, as the report keys it. */
struct TailWindow
{
    const char* name;
    const char* frequencyKey;
    const char* levelKey;
};

/** The early, mid and late windows, in that order. */
extern const TailWindow tailWindows[3];

/** The report holds the window's spectrum as null: the window held only silence, so it has no spectrum. */
bool isSilentTailWindow (const juce::var& impulse, const TailWindow& window);

/** The names of the windows of the "impulse" section that held only silence, in order. */
juce::StringArray silentTailWindows (const juce::var& impulse);
