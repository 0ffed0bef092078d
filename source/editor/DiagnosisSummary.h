#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_core/juce_core.h>

/*
    The live diagnosis of the editor's diagnosis line: a headline and four tags read from the
    current snapshot. Readings that are not finite count as 0, so a missing reading never
    passes a threshold. Message thread; no state.
*/

struct DiagnosisSummary
{
    juce::String title;
    juce::String tagLine; // four tags joined with "  •  "
};

DiagnosisSummary buildDiagnosisSummary (const TraceReportSnapshot& snapshot);

/** "Low latency" below 2 ms, "Moderate latency" below 10 ms, else "High latency". */
juce::String latencyWord (float latencyMs);

/** "Light CPU load" below 10 %, "Moderate CPU load" below 35 %, else "Heavy CPU load". */
juce::String cpuLoadWord (float loadPercent);

/** The profile and support the diagnosis line names. */
struct DiagnosisProfileTexts
{
    juce::String profile;
    juce::String support;
};

/**
    The classification's profile and support, or, where it is not targeted, the profile the
    target's names and readings suggest ("Shared Fallback" support for Dynamics and Reverb).
    `targetText` is plug-in A's name, a blank and its maker, or empty.
*/
DiagnosisProfileTexts diagnosisProfileTexts (const TraceReportSnapshot& snapshot, const juce::String& targetText);
