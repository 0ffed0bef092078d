#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** What the headless runner is asked to do. */
struct TraceRunOptions
{
    juce::File target; // the plug-in file loaded as plug-in A
    juce::String traceType; // a trace key: "comp", "eq", "multiband_comp", ...
    double sampleRate = 48000.0;
    int blockSize = 512;
    double timeLimitSeconds = 600.0; // wall time the trace may render before the run counts as timed out
    double stallSeconds = 10.0; // how long the target may stay inside one block before the run is ended
    double playBeforeSeconds = 0.0; // pink noise the host plays through the target before the trace starts, as a DAW plays up to the click

    /** The target's parameters to set before the trace: a name and the text a user would type. */
    std::vector<std::pair<juce::String, juce::String>> settings;
};

/** Exit codes of the runner: a bad request (arguments, rate, block size, a setting) is refused before anything is traced. */
enum TraceRunExitCode : int
{
    traceRunCompleted = 0,
    traceRunFailed = 1,
    traceRunBadRequest = 2
};

/** How a run ended, with the lines to print. */
struct TraceRunResult
{
    bool completed = false;
    int exitCode = traceRunFailed;
    juce::StringArray lines;
    juce::File reportFile;
};

/** The trace focus of a trace key, or -1 for an unknown key. */
int traceFocusForKey (const juce::String& key);

/** The arguments of `trace` read into options, or the error text of a bad one. */
struct TraceCommand
{
    TraceRunOptions options;
    juce::String error;
};

/**
    Reads `<target> [type] [--set "Name=text"]... [--rate Hz] [--block N] [--stall seconds]
    [--play-before seconds]`,
    the arguments after "trace"; a relative target is found from `workingDirectory`.
*/
TraceCommand parseTraceArguments (const juce::StringArray& arguments, const juce::File& workingDirectory);

/**
    Loads the target as plug-in A, sets its parameters through the processor's own
    text-to-value path, runs the full trace of the type on its render thread as the plug-in
    does, and reports where the report was written, its summary cards and the figures it
    measured (MeasuredFigures.h). With `playBeforeSeconds` the host first plays that long of
    pink noise at -18 dBFS RMS through the target (Output Mode "Pass Through", blocks of the
    run's size), as a DAW plays up to the click on "Analyze". A bad rate or
    block size, an unknown parameter or a text a parameter cannot take ends the run before
    the trace with `traceRunBadRequest`.

    A target that stays inside one call for `stallSeconds` (a step of its loading, from its
    library's start-up code to its preparation, a setting, or a block of the noise played before,
    of the wait for it to fall quiet or of the program) holds the thread that called it, and
    nothing can take that thread back: the run prints which step or where on the standard output,
    marks a trace under way as timed out in the trace folder, and ends the process with
    `traceRunFailed`.

    A report that could not be written whole fails the run with `traceRunFailed` and a line
    saying why; the report file is named ("Report: ...", `reportFile`) only when it holds this
    run's report.
*/
TraceRunResult runFullTrace (const TraceRunOptions& options);

/** parseTraceArguments, then runFullTrace; a bad argument ends with `traceRunBadRequest`. */
TraceRunResult runTraceCommand (const juce::StringArray& arguments, const juce::File& workingDirectory);
