/*
 * Checks how a trace snapshot and its capture facts become the debug-state JSON, and how the last
 * report is saved. makeTraceDebugState builds the trace keys from a TraceReportSnapshot,
 * TraceCaptureFacts and a time. addTraceReportDebugState then appends report keys drawn from the
 * snapshot's reportJson and a report source. writeTraceDebugState and writeLastTraceReport pass
 * the text to a TraceFolderWriter, and the tests read the files back to compare key order, value
 * types and exact text.
 */
#include "report/TraceDebugState.h"
#include "report/JsonWriter.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace trace_debug_state_test
{
using test_utils::keysOf;

namespace
{
// Keys the debug state must hold, in exactly this order, before any report keys.
const char* const traceKeys[] = {
    "trace_focus",
    "trace_path",
    "test_set",
    "marker_id",
    "trace_running",
    "trace_complete",
    "trace_progress",
    "trace_elapsed_seconds",
    "trace_duration_seconds",
    "trace_state_label",
    "history_capacity_samples",
    "history_valid_samples",
    "required_capture_samples",
    "trace_capture_ready",
    "cached_completed_report_ready",
    "trace_generator_sample_position",
    "updated_at",
};

// Keys that addTraceReportDebugState appends after the trace keys, in this order.
const char* const reportKeys[] = {
    "report_generated",
    "report_available",
    "report_source",
    "trace_report_ready",
    "trace_capture_ready_or_cached_report_ready",
    "current_history_valid_samples",
    "effective_history_valid_samples",
    "effective_reference_trace_samples",
    "effective_measured_trace_samples",
    "effective_captured_seconds",
};

// Builds a JSON object from key and value pairs in the order given. The returned var holds the new
// DynamicObject by reference count, so nothing is freed by hand.
juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();

    for (const auto& [key, value] : properties)
        object->setProperty (key, value);

    return juce::var (object);
}

/** A completed limiter trace on the recorder path, with its report. */
std::unique_ptr<TraceReportSnapshot> completedLimiterTrace()
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = traceFocusLimiter;
    snapshot->tracePath = tracePathAaxRecorder;
    snapshot->testSetKey = "limiter";
    snapshot->markerId = "BRIVOLAN|A|limiter|limiter";
    snapshot->traceRunning = false;
    snapshot->traceComplete = true;
    // Progress stays 0.1 although the trace is complete, so the tests see that this field is
    // copied as stored rather than derived from traceComplete.
    snapshot->traceProgress = 0.1f;
    snapshot->traceElapsedSeconds = 12.7f;
    snapshot->traceDurationSeconds = 24.0f;
    snapshot->traceStateLabel = "Complete";
    return snapshot;
}

TraceCaptureFacts captureOfOneMinute()
{
    TraceCaptureFacts facts;
    // Each field gets a distinct figure so that it can be told apart in the written file. The
    // program position equals the required capture count.
    facts.historyCapacitySamples = 10584000;
    facts.historyValidSamples = 2880000;
    facts.requiredCaptureSamples = 1152000;
    facts.captureReady = true;
    facts.keptReportReady = false;
    facts.programPosition = 1152000;
    return facts;
}

class TraceDebugStateTest : public ::testing::Test
{
protected:
    // Removes the .config tree under the test home, where the trace folder lives, so that no
    // written file outlasts the test.
    void TearDown() override { test_utils::testHome().getChildFile (".config").deleteRecursively(); }
    TraceFolderWriter writer;
};
} // namespace

TEST_F (TraceDebugStateTest, FileHoldsTheTraceKeysInOrderWithTheRecordsValues)
{
    const auto snapshot = completedLimiterTrace();
    const auto facts = captureOfOneMinute();
    // A fixed UTC time, so that updated_at can be compared with its ISO 8601 form.
    const auto updatedAt = juce::Time (2024, 0, 15, 8, 30, 0, 250, true);

    ASSERT_TRUE (writeTraceDebugState (writer, makeTraceDebugState (*snapshot, facts, updatedAt)).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (traceDebugStateFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // 0.1f widened to double is 0.1000000014901161…, and the writer prints it to 15 significant
    // digits rather than as 0.1.
    EXPECT_TRUE (text.contains ("\"trace_progress\": 0.100000001490116,")) << "a float written as widened";

    const auto state = juce::JSON::parse (text);
    EXPECT_EQ (keysOf (state), juce::StringArray (traceKeys, (int) std::size (traceKeys)));
    EXPECT_EQ (state["trace_focus"].toString(), "limiter");
    EXPECT_EQ (state["trace_path"].toString(), "aax_recorder");
    EXPECT_EQ (state["test_set"].toString(), "limiter");
    EXPECT_EQ (state["marker_id"].toString(), "BRIVOLAN|A|limiter|limiter");
    EXPECT_EQ (state["trace_running"], juce::var (false));
    EXPECT_EQ (state["trace_complete"], juce::var (true));
    EXPECT_NEAR ((double) state["trace_progress"], (double) 0.1f, 1.0e-15);
    EXPECT_NEAR ((double) state["trace_elapsed_seconds"], (double) 12.7f, 1.0e-15);
    EXPECT_DOUBLE_EQ ((double) state["trace_duration_seconds"], 24.0);
    EXPECT_EQ (state["trace_state_label"].toString(), "Complete");
    // Sample counts keep distinct types: the capacity and valid counts come back as ints, while
    // the required count and the program position come back as doubles.
    EXPECT_TRUE (state["history_capacity_samples"].isInt());
    EXPECT_EQ ((int) state["history_capacity_samples"], 10584000);
    EXPECT_EQ ((int) state["history_valid_samples"], 2880000);
    EXPECT_TRUE (state["required_capture_samples"].isDouble()) << "written as a double";
    EXPECT_EQ ((double) state["required_capture_samples"], 1152000.0);
    EXPECT_EQ (state["trace_capture_ready"], juce::var (true));
    EXPECT_EQ (state["cached_completed_report_ready"], juce::var (false));
    EXPECT_EQ ((double) state["trace_generator_sample_position"], 1152000.0);
    EXPECT_EQ (state["updated_at"].toString(), updatedAt.toISO8601 (true));
}

TEST_F (TraceDebugStateTest, ReportKeysFollowAndTakeTheCapturedFiguresInPlace)
{
    auto snapshot = completedLimiterTrace();
    const auto facts = captureOfOneMinute();

    // The report's capture figures, one of them missing.
    const auto capture = objectWith ({ { "history_capacity_samples", 10584000 },
        { "history_valid_samples", 1152000 },
        { "reference_trace_samples", 1152000 },
        { "captured_seconds", 24.0 } });
    // The capture figures sit under raw_analysis.time_based_capture. The effective values are read
    // from there, not from the facts.
    snapshot->reportJson = objectWith ({ { "trace_metadata", objectWith ({}) }, { "raw_analysis", objectWith ({ { "time_based_capture", capture } }) } });

    auto state = makeTraceDebugState (*snapshot, facts, juce::Time::getCurrentTime());
    // Report keys are added to the state already built, so they come after all the trace keys.
    addTraceReportDebugState (state, *snapshot, facts, traceReportSourceCapture);
    ASSERT_TRUE (writeTraceDebugState (writer, state).wasOk());

    const auto written = juce::JSON::parse (traceDebugStateFile());
    juce::StringArray expectedKeys (traceKeys, (int) std::size (traceKeys));
    expectedKeys.addArray (juce::StringArray (reportKeys, (int) std::size (reportKeys)));
    EXPECT_EQ (keysOf (written), expectedKeys);

    EXPECT_EQ (written["report_generated"], juce::var (true));
    EXPECT_EQ (written["report_available"], juce::var (true));
    EXPECT_EQ (written["report_source"].toString(), "capture");
    EXPECT_EQ (written["trace_report_ready"], juce::var (true));
    // True here through facts.captureReady; keptReportReady is false.
    EXPECT_EQ (written["trace_capture_ready_or_cached_report_ready"], juce::var (true));
    // The current count comes from the facts (2880000), while the effective count is the report's
    // 1152000.
    EXPECT_EQ ((int) written["current_history_valid_samples"], 2880000);
    EXPECT_EQ ((int) written["effective_history_valid_samples"], 1152000);
    EXPECT_EQ ((int) written["effective_reference_trace_samples"], 1152000);
    EXPECT_EQ ((int) written["effective_measured_trace_samples"], 0) << "absent from the report: keeps its start value";
    EXPECT_EQ ((double) written["effective_captured_seconds"], 24.0);
}

TEST_F (TraceDebugStateTest, WithoutACapturedReportTheFiguresAreTheCaptures)
{
    auto snapshot = completedLimiterTrace();
    auto facts = captureOfOneMinute();
    // Only the kept report is ready, so the combined flag must still come out true through
    // keptReportReady.
    facts.captureReady = false;
    facts.keptReportReady = true;
    // A report that is not an object counts as empty. No report is generated, and the source key
    // gets the _empty suffix.
    snapshot->reportJson = juce::var ("not an object");

    auto state = makeTraceDebugState (*snapshot, facts, juce::Time::getCurrentTime());
    addTraceReportDebugState (state, *snapshot, facts, traceReportSourceCache);
    const auto text = toJsonText (state);
    const auto parsed = juce::JSON::parse (text);

    EXPECT_EQ (parsed["report_generated"], juce::var (false));
    EXPECT_EQ (parsed["report_source"].toString(), "cache_empty");
    EXPECT_EQ (parsed["trace_capture_ready_or_cached_report_ready"], juce::var (true));
    // With no captured figures, the effective history falls back to the facts' 2880000.
    EXPECT_EQ ((int) parsed["effective_history_valid_samples"], 2880000);
    // toJsonText separates entries with a comma and a space, closes the object with no line end,
    // and writes a zero double as 0.0.
    EXPECT_TRUE (text.endsWith ("\"effective_measured_trace_samples\": 0, \"effective_captured_seconds\": 0.0}"));
}

TEST (TraceReportSource, KeysByOriginAndShape)
{
    // The key is the origin's name, with _empty appended when the second argument is false.
    EXPECT_EQ (traceReportSourceKey (traceReportSourceCapture, true), "capture");
    EXPECT_EQ (traceReportSourceKey (traceReportSourceCapture, false), "capture_empty");
    EXPECT_EQ (traceReportSourceKey (traceReportSourceCache, true), "cache");
    EXPECT_EQ (traceReportSourceKey (traceReportSourceCache, false), "cache_empty");
    EXPECT_EQ (traceReportSourceKey (traceReportSourceNone, false), "none");
    // An origin outside the known values maps to none, whatever the second argument is.
    EXPECT_EQ (traceReportSourceKey (7, true), "none");
}

TEST_F (TraceDebugStateTest, ReportFileHoldsTheReportUnchanged)
{
    const auto report = objectWith ({ { "trace_metadata", objectWith ({ { "focus", "limiter" } }) }, { "summary_cards", juce::var (juce::Array<juce::var>()) } });
    ASSERT_TRUE (writeLastTraceReport (writer, report).wasOk());
    // The saved report must be exactly toJsonText of the var given, with nothing added or
    // reordered.
    EXPECT_EQ (lastTraceReportFile().loadFileAsString(), toJsonText (report));
}
} // namespace trace_debug_state_test
