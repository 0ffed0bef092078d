#pragma once

#include "editor/EditorWorkflow.h"

#include <juce_core/juce_core.h>

/** Display name of a TraceMode: "Hosted Auto-Probe", "Sandwich Source", "Sandwich Reader", else "Awaiting Target". */
juce::String traceModeName (int traceMode);

/** `text` trimmed; longer than `limit` characters it becomes its first `keep` characters, trimmed, and "...". */
juce::String shortenForStatus (const juce::String& text, int limit, int keep);

/** What the status line is built from. */
struct StatusLineInputs
{
    bool hasPluginA = false;
    juce::String pluginName; // plug-in A's, as the processor gives it
    juce::String pluginMaker;
    int traceFocus = 0;
    int traceMode = 0;
    bool sequenceComplete = false; // the snapshot's sequenceStarted: the first pass is over
    TraceActivity activity;
    bool scheduleWaiting = false; // a linked role's schedule waits for the user's start
};

struct StatusLineTexts
{
    juce::String status;
    juce::String tooltip; // empty when the status line has none of its own
};

StatusLineTexts buildStatusLine (const StatusLineInputs& inputs);

/** "Analyze"'s tooltip for the selected trace type; in the linked recorder, what it does there. */
juce::String analyzeButtonTooltip (int traceFocus, int traceMode);

/** What the instance is doing, as the diagnosis line shows it. */
juce::String diagnosisActivityText (const TraceReportSnapshot& snapshot, const TraceActivity& activity);

/** The parts of the diagnosis line, in order. */
struct DiagnosisLineParts
{
    juce::String modeText;
    juce::String traceName;
    juce::String testSetKey;
    juce::String activity;
    juce::String profileText;
    juce::String supportText;
    juce::String summaryTitle;
    juce::String summaryTagLine;
    bool hostedBypassed = false;
};

juce::String buildDiagnosisLine (const DiagnosisLineParts& parts);
