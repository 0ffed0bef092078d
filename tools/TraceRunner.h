#pragma once

#include <juce_core/juce_core.h>

/** What the headless runner is asked to do. */
struct TraceRunOptions
{
    juce::File target; // the plug-in file loaded as plug-in A
    juce::String traceType; // a trace key: "comp", "eq", "multiband_comp", ...
    double sampleRate = 48000.0;
    int blockSize = 512;
    int maxTicks = 20000; // offline ticks before the run counts as timed out
};

/** How a run ended, with the lines to print. */
struct TraceRunResult
{
    bool completed = false;
    juce::StringArray lines;
    juce::File reportFile;
};

/** The trace focus of a trace key, or -1 for an unknown key. */
int traceFocusForKey (const juce::String& key);

/**
    Loads the target as plug-in A, runs the full trace of the type by offline ticks as the
    editor would, and reports where the report was written and its summary cards.
*/
TraceRunResult runFullTrace (const TraceRunOptions& options);
