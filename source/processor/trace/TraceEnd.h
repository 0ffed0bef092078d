#pragma once

#include <juce_core/juce_core.h>

/** Why a trace ended without the report the user started it for, or why its report went. */
enum TraceEndReason : int
{
    traceEndNone = 0,
    traceEndRateChanged = 1, // the host prepared us at another sample rate
    traceEndTargetReplaced = 2, // plug-in A became another plug-in
    traceEndTargetUnloaded = 3 // plug-in A was unloaded
};

/** What the window tells of such an end, once. */
struct TraceEnd
{
    int reason = traceEndNone;
    bool reportDropped = false; // the trace had completed: its report was cleared, not its render stopped
    int focus = 0; // the trace type
    juce::String targetName; // the target the trace measured
    juce::String newTargetName; // the target that replaced it
    double fromSampleRate = 0.0, toSampleRate = 0.0;
};
