/*
 * Builds the JSON debug state of a trace and writes it, and the last report, into the trace
 * folder. makeTraceDebugState creates the object from a snapshot and capture facts.
 * addTraceReportDebugState then appends report keys to that same object, so it must run
 * afterwards. Both files go through one helper that refuses on the audio thread, creates the
 * folder and hands the JSON text to the writer.
 */
#include "report/TraceDebugState.h"

#include "report/JsonWriter.h"
#include "report/TraceCatalogue.h"
#include "report/TraceFolder.h"

namespace
{
// Checks in order: deferral, then folder creation, then the write; a failed folder creation
// returns its own Result, so the caller sees why the folder could not be made.
juce::Result writeTraceFolderFile (TraceFolderWriter& writer, int file, const juce::File& target, const juce::var& json)
{
    // Not even the folder is touched on the audio thread.
    if (writer.deferredOnAudioThread (file))
        return juce::Result::fail ("Trace files are not written on the audio thread.");

    if (const auto folder = makeTraceFolder(); folder.failed())
        return folder;

    return writer.write (file, target, toJsonText (json));
}

/** The report's raw_analysis.time_based_capture when both are objects. */
juce::DynamicObject* timeBasedCaptureOf (const juce::var& report)
{
    // Returns null unless the report and its raw_analysis are both objects; a missing
    // time_based_capture yields a void var whose dynamic object is null too.
    if (! report.isObject())
        return nullptr;

    const auto rawAnalysis = report.getProperty ("raw_analysis", {});

    if (! rawAnalysis.isObject())
        return nullptr;

    return rawAnalysis.getProperty ("time_based_capture", {}).getDynamicObject();
}
} // namespace

juce::String traceReportSourceKey (int source, bool reportIsObject)
{
    switch (source)
    {
        // The suffix marks a source whose report is not an object, e.g. capture with a void report
        // gives "capture_empty"; any other source value gives "none" whatever reportIsObject says.
        case traceReportSourceCapture: return reportIsObject ? "capture" : "capture_empty";
        case traceReportSourceCache: return reportIsObject ? "cache" : "cache_empty";
        default: return "none";
    }
}

juce::var makeTraceDebugState (const TraceReportSnapshot& snapshot, const TraceCaptureFacts& facts, juce::Time updatedAt)
{
    // The var returned wraps this object and keeps it alive by reference count.
    auto* state = new juce::DynamicObject();
    state->setProperty ("trace_focus", traceFocusKey (snapshot.traceFocus));
    state->setProperty ("trace_path", tracePathKey (snapshot.tracePath));
    state->setProperty ("test_set", snapshot.testSetKey);
    state->setProperty ("marker_id", snapshot.markerId);
    state->setProperty ("trace_running", snapshot.traceRunning);
    state->setProperty ("trace_complete", snapshot.traceComplete);
    // The float figures are widened to double before being stored.
    state->setProperty ("trace_progress", (double) snapshot.traceProgress);
    state->setProperty ("trace_elapsed_seconds", (double) snapshot.traceElapsedSeconds);
    state->setProperty ("trace_duration_seconds", (double) snapshot.traceDurationSeconds);
    state->setProperty ("trace_state_label", snapshot.traceStateLabel);
    state->setProperty ("history_capacity_samples", facts.historyCapacitySamples);
    state->setProperty ("history_valid_samples", facts.historyValidSamples);
    state->setProperty ("required_capture_samples", (double) facts.requiredCaptureSamples);
    state->setProperty ("trace_capture_ready", facts.captureReady);
    state->setProperty ("cached_completed_report_ready", facts.keptReportReady);
    state->setProperty ("trace_generator_sample_position", (double) facts.programPosition);
    state->setProperty ("updated_at", updatedAt.toISO8601 (true));
    return juce::var (state);
}

void addTraceReportDebugState (juce::var& debugState, const TraceReportSnapshot& snapshot, const TraceCaptureFacts& facts, int reportSource)
{
    // A debug state that is not an object is left unchanged.
    auto* state = debugState.getDynamicObject();

    if (state == nullptr)
        return;

    const auto reportIsObject = snapshot.reportJson.isObject();
    state->setProperty ("report_generated", reportIsObject);
    state->setProperty ("report_available", reportIsObject);
    state->setProperty ("report_source", traceReportSourceKey (reportSource, reportIsObject));
    state->setProperty ("trace_report_ready", reportIsObject);
    state->setProperty ("trace_capture_ready_or_cached_report_ready", facts.captureReady || facts.keptReportReady);
    state->setProperty ("current_history_valid_samples", facts.historyValidSamples);
    // Defaults used when the report holds no capture figures: the history count from the facts,
    // and zeros for the rest.
    state->setProperty ("effective_history_valid_samples", facts.historyValidSamples);
    state->setProperty ("effective_reference_trace_samples", 0);
    state->setProperty ("effective_measured_trace_samples", 0);
    state->setProperty ("effective_captured_seconds", 0.0);

    if (const auto* capture = timeBasedCaptureOf (snapshot.reportJson))
    {
        const std::pair<const char*, const char*> effectiveFigures[] = {
            { "effective_history_valid_samples", "history_valid_samples" },
            { "effective_reference_trace_samples", "reference_trace_samples" },
            { "effective_measured_trace_samples", "measured_trace_samples" },
            { "effective_captured_seconds", "captured_seconds" },
        };

        // Each figure is replaced only where the capture has its key; e.g. a capture with
        // captured_seconds 12.5 and no reference_trace_samples leaves effective_captured_seconds
        // at 12.5 and effective_reference_trace_samples at 0.
        for (const auto& [key, source] : effectiveFigures)
            if (capture->hasProperty (source))
                state->setProperty (key, capture->getProperty (source));
    }
}

juce::Result writeTraceDebugState (TraceFolderWriter& writer, const juce::var& debugState)
{
    return writeTraceFolderFile (writer, TraceFolderWriter::traceFileDebugState, traceDebugStateFile(), debugState);
}

juce::Result writeLastTraceReport (TraceFolderWriter& writer, const juce::var& reportJson)
{
    return writeTraceFolderFile (writer, TraceFolderWriter::traceFileLastReport, lastTraceReportFile(), reportJson);
}
