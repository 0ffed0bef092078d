/*
 * Tests how a finished trace becomes the report's JSON sections. The fixtures build a unity-gain
 * sine capture, a completed trace snapshot and evaluation inputs. evaluate() passes them through
 * buildTimeBasedReportSections into a fresh TraceReport and then through buildTraceReportJson.
 * Each test changes one input (the output samples, focus, path, parameters, quiet wait, rate or a
 * reused report) and checks the keys, values and classification tags that come out. Every case
 * rebuilds its own fixtures, so only the constant focusCases table is shared between tests.
 */
#include "report/TimeBasedReportSections.h"
#include "FixtureTraceRender.h"
#include "report/JsonWriter.h"
#include "report/TraceTypeEvaluations.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <memory>

namespace time_based_report_sections_test
{
using test_utils::keysOf;
using test_utils::textsOf;

namespace
{
constexpr double sampleRate = 48000.0;
// The sine runs this many samples past the ring's capacity, so the write index wraps once before
// the capture is copied.
constexpr int captureSamples = 96000; // two seconds
// 100000 samples at 48 kHz is 100000 / 48000 = 2.0833 s, the elapsed and duration seconds that
// completedTrace reports.
constexpr int ringCapacity = 100000;

/** The four histories after a unity-gain target has played a sine that ran past the ring's end. */
TraceCapture unitySineCapture()
{
    CaptureHistories histories;
    // The histories must be allocated before writing, because the loop indexes them directly and
    // wraps on capacity().
    histories.allocate (ringCapacity);

    // 100000 + 96000 = 196000 samples of a 1 kHz sine with peak 0.5, about -6 dBFS.
    const auto sine = test_utils::makeSine (1, ringCapacity + captureSamples, sampleRate, 1000.0, 0.5f);

    for (int i = 0; i < sine.getNumSamples(); ++i)
    {
        // The slot is read before the index advances, so each sample lands where the ring's writer
        // would put it.
        const auto index = (size_t) histories.writeIndex;
        // Reference and measured hold the same sample, which makes the target unity gain.
        histories.reference[index] = histories.measured[index] = sine.getSample (0, i);
        // Both measured channels repeat the mono, so channel-reading evaluations see identical
        // left and right.
        histories.measuredLeft[index] = histories.measuredRight[index] = sine.getSample (0, i);
        // After 196000 writes the index stands at 196000 % 100000 = 96000, so the oldest kept
        // sample is mid-ring.
        histories.writeIndex = (histories.writeIndex + 1) % histories.capacity();
        // The count stops at capacity, so it ends at 100000 even though more samples were written.
        histories.count = std::min (histories.count + 1, histories.capacity());
    }

    // The whole-report test expects each copied history to hold ringCapacity samples.
    return copyTraceCapture (histories);
}

// Builds a finished trace on the host path for the given focus; the marker id joins the
// measurement type and test set keys, giving "BRIVOLAN|A|comp|comp" for the comp focus.
std::unique_ptr<TraceReportSnapshot> completedTrace (int focus)
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = focus;
    snapshot->tracePath = tracePathHost;
    snapshot->testSetKey = testSetKey (focus);
    snapshot->markerId = "BRIVOLAN|A|" + measurementTypeKey (focus) + "|" + testSetKey (focus);
    snapshot->traceComplete = true;
    snapshot->traceProgress = 1.0f;
    snapshot->traceElapsedSeconds = 2.0833333f;
    snapshot->traceDurationSeconds = 2.0833333f;
    // The whole-report test expects this live latency not to reach the report, which states 0.0
    // instead.
    snapshot->latencyMs = 0.1f;
    snapshot->sampleRateHz = (float) sampleRate;
    snapshot->hasReference = true;
    snapshot->parameterProbeSummary = "probe summary";
    return snapshot;
}

// Unity inputs at 48 kHz with two captured parameters; each call makes a new capture, so callers
// may change theirs freely.
TraceEvaluationInputs unityInputs()
{
    TraceEvaluationInputs inputs;
    inputs.capture = unitySineCapture();
    inputs.sampleRate = sampleRate;
    inputs.pluginName = "Fixture Target";
    // The second parameter's normalized value is 1.25, outside 0 to 1, to show it is reported
    // unchanged; the first keeps its unit apart from its display text.
    inputs.capturedParameters = { { "gain_db", 0.5f, "0", "dB" }, { "model", 1.25f, "Gain Delay", "" } };
    return inputs;
}

// A fresh TraceReport per call keeps one evaluation's objects out of the next.
juce::var evaluate (const TraceEvaluationInputs& inputs, const TraceReportSnapshot& snapshot)
{
    TraceReport report;
    return buildTraceReportJson (buildTimeBasedReportSections (inputs, report, snapshot));
}

// One row of what the report is expected to say for a focus value.
struct FocusCase
{
    int focus;
    const char* focusKey;
    const char* measurementType;
    const char* notePrefix;
    // The signal files expected under full_trace_tests; when empty, the key must be absent.
    juce::StringArray tests;
    // Whether the suggested setting carries default_case_ids.
    bool hasCaseIds;
    const char* intent;
    // The evaluation that traceEvaluationFor must return for this focus.
    TraceEvaluation evaluation;
};

// Rows 0 to 7 cover the named focuses; rows 42 and -1 use values outside them and record what the
// report gives then, and neither they nor row 7 list any tests.
const FocusCase focusCases[] = {
    { 0, "comp", "comp", "Use compressor controls", compTestSignalFiles(), false, "Comp Trace", traceEvaluationComp },
    { 1, "eq", "eq", "Declare EQ controls", eqTestSignalFiles(), true, "EQ Trace", traceEvaluationEq },
    { 2, "multiband_comp", "multiband_comp", "Use multiband controls", compTestSignalFiles(), false, "Multiband Comp Trace", traceEvaluationComp },
    { 3, "dynamic_eq", "dynamic_eq", "Dynamic EQ mode", eqTestSignalFiles(), true, "Dynamic EQ Trace", traceEvaluationEq },
    { 4, "limiter", "limiter", "Limiter Trace follows", limiterTestSignalFiles(), false, "Limiter Trace", traceEvaluationLimiter },
    { 5, "saturation", "saturation", "Saturation Trace follows", saturationTestSignalFiles(), false, "Saturation Trace", traceEvaluationSaturation },
    { 6, "reverb", "reverb", "Reverb Trace uses", reverbTestSignalFiles(), false, "Reverb Trace", traceEvaluationReverb },
    { 7, "parameter_probe", "parameter_probe", "Parameter Probe is", {}, false, "EQ Trace", traceEvaluationEq },
    { 42, "eq", "parameter_probe", "Parameter Probe is", {}, false, "Multiband Comp Trace", traceEvaluationEq },
    { -1, "eq", "parameter_probe", "Parameter Probe is", {}, false, "Multiband Comp Trace", traceEvaluationEq },
};
} // namespace

// A unity capture must yield every section, with keys in a fixed order, since the StringArray
// comparisons depend on order.
TEST (TimeBasedReportSections, UnityCaptureGivesTheWholeReport)
{
    const auto inputs = unityInputs();
    const auto snapshot = completedTrace (traceFocusComp);
    const auto json = evaluate (inputs, *snapshot);

    EXPECT_EQ (keysOf (json),
        juce::StringArray ({ "trace_metadata", "suggested_setting", "declared_setting", "captured_parameters", "measured_behavior", "raw_analysis", "classification", "summary_cards" }));

    const auto metadata = json["trace_metadata"];
    EXPECT_EQ (keysOf (metadata), juce::StringArray ({ "focus", "path", "measurement_type", "test_set", "marker_id" }));
    EXPECT_EQ (metadata["focus"].toString(), "comp");
    EXPECT_EQ (metadata["path"].toString(), "au_vst3_host");
    EXPECT_EQ (metadata["test_set"].toString(), "comp");
    EXPECT_EQ (metadata["marker_id"].toString(), "BRIVOLAN|A|comp|comp");

    const auto raw = json["raw_analysis"];
    EXPECT_EQ (keysOf (raw), juce::StringArray ({ "time_based_capture", "latency_ms", "sample_rate_hz", "has_reference", "parameter_probe_summary", "non_finite_output", "non_finite_output_samples", "output_over_limit", "output_over_limit_samples", "output_limit_dbfs" }));
    // The snapshot says 0.1 ms, so this proves the reported latency is not taken from it.
    EXPECT_EQ ((double) raw["latency_ms"], 0.0) << "a capture without the program's noise stretch states the reported latency, not the live reading";
    EXPECT_EQ ((double) raw["sample_rate_hz"], sampleRate);
    EXPECT_TRUE (raw["has_reference"].isBool());
    EXPECT_EQ (raw["parameter_probe_summary"].toString(), "probe summary");
    EXPECT_FALSE ((bool) raw["non_finite_output"]);
    EXPECT_EQ ((int) raw["non_finite_output_samples"], 0);
    EXPECT_FALSE ((bool) raw["output_over_limit"]);
    EXPECT_EQ ((int) raw["output_over_limit_samples"], 0);
    // The limit against which output_over_limit is judged, 60 dBFS.
    EXPECT_EQ ((int) raw["output_limit_dbfs"], 60);

    const auto capture = raw["time_based_capture"];
    EXPECT_EQ (keysOf (capture),
        juce::StringArray ({ "history_capacity_samples", "history_valid_samples", "reference_trace_samples", "measured_trace_samples", "captured_seconds", "expected_trace_seconds", "trace_elapsed_seconds", "trace_complete", "trace_progress" }));
    EXPECT_EQ ((juce::int64) capture["history_capacity_samples"], ringCapacity);

    for (const auto* key : { "history_valid_samples", "reference_trace_samples", "measured_trace_samples" })
    {
        // The ring was filled, so valid samples and both trace copies equal its capacity.
        EXPECT_EQ ((juce::int64) capture[key], ringCapacity) << key;
        // Counts must be written as integers, not doubles, so they stay integers when the JSON is
        // parsed back.
        EXPECT_FALSE (capture[key].isDouble()) << key << " is a count";
    }

    // 100000 / 48000 = 2.0833 s of capture.
    EXPECT_DOUBLE_EQ ((double) capture["captured_seconds"], ringCapacity / sampleRate);
    // The snapshot's float is widened to double, so the exact comparison is against the float's
    // own value.
    EXPECT_EQ ((double) capture["expected_trace_seconds"], (double) 2.0833333f);
    EXPECT_TRUE ((bool) capture["trace_complete"]);

    const auto declared = json["declared_setting"];
    EXPECT_EQ (keysOf (declared), juce::StringArray ({ "plugin_identity", "format", "measurement_intent", "controls_used", "notes" }));
    EXPECT_EQ (declared["plugin_identity"].toString(), "Fixture Target");
    EXPECT_EQ (declared["format"].toString(), "AU/VST3 hosted");
    // No controls are declared as used, although two parameters were captured.
    EXPECT_EQ (declared["controls_used"].getArray()->size(), 0);

    const auto* parameters = json["captured_parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (parameters->size(), 2);
    EXPECT_EQ (keysOf ((*parameters)[1]), juce::StringArray ({ "index", "name", "normalized_value", "display_value", "unit" }));
    // The index must be an integer so that it reads as a position, not a measurement.
    EXPECT_TRUE ((*parameters)[1]["index"].isInt());
    EXPECT_EQ ((int) (*parameters)[1]["index"], 1);
    EXPECT_EQ ((double) (*parameters)[1]["normalized_value"], 1.25); // as reported, not limited
    EXPECT_EQ ((*parameters)[1]["display_value"].toString(), "Gain Delay");
    EXPECT_EQ ((*parameters)[1]["unit"].toString(), "");
    EXPECT_EQ ((*parameters)[0]["display_value"].toString(), "0");
    EXPECT_EQ ((*parameters)[0]["unit"].toString(), "dB") << "the unit apart from the target's own text";

    // The trace type's evaluation filled the tests, and the classification lists its cards' tags.
    EXPECT_EQ (keysOf (json["measured_behavior"])[0], "static_curve");
    // The classification must list the cards' tags, in the order of the cards.
    juce::StringArray cardTags;
    for (const auto& card : *json["summary_cards"].getArray())
        cardTags.add (card["tag"].toString());
    EXPECT_FALSE (cardTags.isEmpty());
    EXPECT_EQ (textsOf (json["classification"]), cardTags);

    // The file's text parses back to the same report.
    const auto text = toJsonText (json);
    const auto parsed = juce::JSON::parse (text);
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (toJsonText (parsed), text);
    EXPECT_EQ ((juce::int64) parsed["raw_analysis"]["time_based_capture"]["reference_trace_samples"], ringCapacity);
    EXPECT_EQ (keysOf (parsed), keysOf (json));
}

namespace
{
/** The names of the flags under `value` that say a figure is reliable and are set. */
juce::StringArray reliabilityFlagsSet (const juce::var& value, const juce::String& path = {})
{
    // Walks objects depth first, naming each property by its slash-joined path, e.g.
    // "/static_curve/gain_reliable"; arrays and plain values are not entered and yield nothing.
    juce::StringArray set;

    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            const auto name = path + "/" + property.name.toString();

            // The test is on the whole path, so a true bool under an object whose name holds
            // "reliable" also counts; other values recurse and add only what they contain.
            if (property.value.isBool() && name.contains ("reliable") && (bool) property.value)
                set.add (name);
            else
                set.addArray (reliabilityFlagsSet (property.value, name));
        }
    }

    return set;
}
} // namespace

// Output that is non-finite or beyond the 60 dBFS limit must be counted and flagged, and must not
// be read as unity or stated as a finding.
TEST (TimeBasedReportSections, OutputNotFiniteOrBeyond60DbfsIsCountedFlaggedAndNeverReadAsUnity)
{
    // Returns a function that scales a sample by the given dB; on the -6 dBFS sine, 65 dB gives
    // peaks near +59 dBFS and 67 dB near +61 dBFS.
    const auto gain = [] (float db)
    { return [g = juce::Decibels::decibelsToGain (db)] (float x)
      { return x * g; }; };

    struct Case
    {
        const char* what;
        std::function<float (float)> output; // what the target made of each measured sample of a unity sine at -6 dBFS
        // allNonFinite means every frame is counted non-finite; allOverLimit means every frame is
        // over the limit; someOverLimit means output_over_limit must be set.
        bool allNonFinite, allOverLimit, someOverLimit;
    };
    // 1e30 is about +600 dBFS, so every frame is over the limit whatever its sign; NaN is counted
    // only as non-finite and never as over the limit.
    const Case cases[] {
        { "unity", [] (float x)
            { return x; },
            false,
            false,
            false },
        { "+59 dBFS peaks", gain (65.0f), false, false, false },
        { "+61 dBFS peaks", gain (67.0f), false, false, true },
        { "every sample 1e30", [] (float)
            { return 1.0e30f; },
            false,
            true,
            true },
        { "every sample -1e30", [] (float)
            { return -1.0e30f; },
            false,
            true,
            true },
        { "every sample NaN", [] (float)
            { return std::numeric_limits<float>::quiet_NaN(); },
            true,
            false,
            false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto inputs = unityInputs();
        auto& capture = inputs.capture;

        // All three measured copies get the same change, so the mono and the channels agree about
        // every frame.
        for (auto* copy : { &capture.measured, &capture.measuredLeft, &capture.measuredRight })
            for (auto& sample : *copy)
                sample = c.output (sample);

        const auto json = evaluate (inputs, *completedTrace (traceFocusComp));
        const auto raw = json["raw_analysis"];
        // The three copies hold the same frames, so the expected count is the mono length, not
        // three times it.
        const auto samples = (juce::int64) capture.measured.size(); // frames, each counted once
        const auto overLimit = (juce::int64) raw["output_over_limit_samples"];

        EXPECT_EQ ((juce::int64) raw["non_finite_output_samples"], c.allNonFinite ? samples : 0);
        EXPECT_EQ ((bool) raw["output_over_limit"], c.someOverLimit);

        if (c.allOverLimit)
        {
            EXPECT_EQ (overLimit, samples);
        }
        else if (c.someOverLimit)
        {
            // A sine crosses +60 dBFS only near its peaks, so some frames but not all must be
            // over.
            EXPECT_TRUE (overLimit > 0 && overLimit < samples) << overLimit;
        }
        else
        {
            EXPECT_EQ (overLimit, 0);
        }

        // A capture that kept only the measured mono, its frames with unusable samples counted as
        // they passed (as a Comp trace captures), reads the same.
        auto monoOnly = inputs;
        // The copy keeps the mono; the channels are dropped below after their bad samples are
        // counted.
        auto& kept = monoOnly.capture;

        // Each frame is counted before the channels are cleared, as a trace would count them while
        // they passed; the report must come out unchanged.
        for (size_t i = 0; i < kept.measured.size(); ++i)
            kept.unkeptChannels.countFrame (kept.measured[i], kept.measuredLeft[i], kept.measuredRight[i]);

        kept.measuredLeft.clear();
        kept.measuredRight.clear();

        EXPECT_EQ (toJsonText (evaluate (monoOnly, *completedTrace (traceFocusComp))), toJsonText (json));

        const auto tags = textsOf (json["classification"]);
        // Output counts as silenced when any frame is non-finite or over the limit.
        const auto silenced = c.allNonFinite || c.someOverLimit;
        EXPECT_EQ (tags.contains ("output_over_limit"), c.someOverLimit) << tags.joinIntoString (",");
        EXPECT_EQ (tags.contains ("output_non_finite"), c.allNonFinite) << tags.joinIntoString (",");
        // The unity finding and its "close to unity" text appear only when the output can be read.
        EXPECT_EQ (tags.contains ("static_no_compression"), ! silenced) << tags.joinIntoString (",");
        EXPECT_EQ (toJsonText (json).contains ("close to unity"), ! silenced);

        // Nothing read from silenced output is reliable or stated in a card: the notice and the guide stay.
        if (silenced)
        {
            // A silenced report keeps exactly two tags: the guide tag and the notice for the kind
            // of bad output.
            EXPECT_EQ (tags, juce::StringArray ({ "short_burst_silent_off_guard", c.allNonFinite ? "output_non_finite" : "output_over_limit" }));
            // No figure read from silenced output may be marked reliable anywhere in the measured
            // behavior.
            EXPECT_EQ (reliabilityFlagsSet (json["measured_behavior"]), juce::StringArray()) << "set flags";
        }
    }
}

// The focus alone decides the metadata keys, the suggested setting, the declared intent and which
// evaluation runs.
TEST (TimeBasedReportSections, FocusDecidesTextsTestsAndEvaluation)
{
    const auto inputs = unityInputs();

    for (const auto& c : focusCases)
    {
        auto snapshot = completedTrace (c.focus);
        // With the test set key empty, the metadata's test_set must equal the focus's measurement
        // type, while the suggested test_set stays empty.
        snapshot->testSetKey = {}; // the metadata falls back to the focus's own key
        const auto json = evaluate (inputs, *snapshot);

        const auto metadata = json["trace_metadata"];
        EXPECT_EQ (metadata["focus"].toString(), c.focusKey) << c.focus;
        EXPECT_EQ (metadata["measurement_type"].toString(), c.measurementType) << c.focus;
        EXPECT_EQ (metadata["test_set"].toString(), c.measurementType) << c.focus;

        const auto suggested = json["suggested_setting"];
        // The keys are expected in this order, with the optional ones appended only when their row
        // calls for them.
        juce::StringArray expectedKeys { "measurement_type", "test_set", "note" };

        if (! c.tests.isEmpty())
            expectedKeys.add ("full_trace_tests");

        if (c.hasCaseIds)
            expectedKeys.add ("default_case_ids");

        EXPECT_EQ (keysOf (suggested), expectedKeys) << c.focus;
        EXPECT_EQ (suggested["measurement_type"].toString(), c.measurementType) << c.focus;
        EXPECT_EQ (suggested["test_set"].toString(), "") << c.focus;
        EXPECT_TRUE (suggested["note"].toString().startsWith (c.notePrefix)) << c.focus;
        // For rows with no tests the key is absent, and the comparison expects an empty list.
        EXPECT_EQ (textsOf (suggested["full_trace_tests"]), c.tests) << c.focus;

        if (c.hasCaseIds)
        {
            // Both the EQ and the dynamic EQ rows expect the dynamic EQ case folders.
            EXPECT_EQ (textsOf (suggested["default_case_ids"]), dynamicEqCaseFolders()) << c.focus;
        }

        EXPECT_EQ (json["declared_setting"]["measurement_intent"].toString(), c.intent) << c.focus;
        EXPECT_EQ (traceEvaluationFor (c.focus), c.evaluation) << c.focus;
    }
}

// Checks traceEvaluationReadsChannels against what each evaluation actually does with the measured
// channels.
TEST (TimeBasedReportSections, OnlyTheTypesThatSayTheyReadTheChannelsReadThem)
{
    // A trace keeps the measured channels only for the types whose evaluation says it reads
    // them; every other type must report the same from the mono alone.
    constexpr double rate = 16000.0;

    // Runs every focus from comp through reverb.
    for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
    {
        SCOPED_TRACE (traceFocusKey (focus).toStdString());
        FixtureSettings settings;
        settings.model = FixtureModel::gainDelay;
        settings.gainDb = -3.0f;

        // A gain-delay fixture at -3 dB and 16 kHz gives each trace type a real, non-unity
        // rendering.
        auto withChannels = renderTraceThroughFixture (focus, settings, rate);
        // The channels repeat the mono, so a type that reads them must still give different text
        // for that reading to be seen.
        withChannels.measuredLeft = withChannels.measuredRight = withChannels.measured;
        auto monoOnly = withChannels;
        monoOnly.measuredLeft.clear();
        monoOnly.measuredRight.clear();

        const auto same = toJsonText (evaluateCompletedTrace (focus, withChannels, rate)) == toJsonText (evaluateCompletedTrace (focus, monoOnly, rate));
        // The texts must match exactly when the evaluation says it does not read the channels, and
        // differ when it says it does.
        EXPECT_EQ (same, ! traceEvaluationReadsChannels (focus));
    }
}

TEST (TimeBasedReportSections, DeclaredSettingFollowsPathAndName)
{
    struct PathCase
    {
        int path;
        const char* key;
        const char* format;
    };

    // Path 5 is not a named path: its key is expected to fall back to the host key while its
    // format reads "AAX routed".
    const PathCase cases[] = {
        { tracePathHost, "au_vst3_host", "AU/VST3 hosted" },
        { tracePathAaxGenerator, "aax_generator", "AAX routed" },
        { tracePathAaxRecorder, "aax_recorder", "AAX routed" },
        { 5, "au_vst3_host", "AAX routed" },
    };

    auto inputs = unityInputs();
    // An empty plug-in name must be reported as "Unspecified".
    inputs.pluginName = {};

    for (const auto& c : cases)
    {
        auto snapshot = completedTrace (traceFocusLimiter);
        snapshot->tracePath = c.path;
        const auto json = evaluate (inputs, *snapshot);

        EXPECT_EQ (json["trace_metadata"]["path"].toString(), c.key) << c.path;
        EXPECT_EQ (json["declared_setting"]["format"].toString(), c.format) << c.path;
        EXPECT_EQ (json["declared_setting"]["plugin_identity"].toString(), "Unspecified");
    }
}

// Of 70 captured parameters only the first 64 are reported, indexed 0 to 63 with no gaps.
TEST (TimeBasedReportSections, CapturedParametersStopAtSixtyFourWithoutGaps)
{
    auto inputs = unityInputs();
    inputs.capturedParameters.clear();

    for (int i = 0; i < 70; ++i)
        inputs.capturedParameters.push_back ({ "p" + juce::String (i), (float) i / 70.0f, juce::String (i), {} });

    const auto json = evaluate (inputs, *completedTrace (traceFocusEq));
    const auto* parameters = json["captured_parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (parameters->size(), 64);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ ((int) (*parameters)[i]["index"], i);
        EXPECT_EQ ((*parameters)[i]["name"].toString(), "p" + juce::String (i));
    }

    // An empty parameter list must give an empty array, not a missing key.
    inputs.capturedParameters.clear(); // no plug-in A instance
    EXPECT_EQ (evaluate (inputs, *completedTrace (traceFocusEq))["captured_parameters"].getArray()->size(), 0);
}

// The wait for a quiet target is reported only when it carried something, and earns a card only
// when the target stayed loud.
TEST (TimeBasedReportSections, TheWaitForAQuietTargetIsToldOnlyWhereItCarriedSomething)
{
    const auto quietFrom = [] (bool carried, int outcome)
    {
        auto inputs = unityInputs();
        // The third and fourth values return as waited_ms and from_level_dbfs; the last is the
        // peak still heard, -41.04 dBFS only when the outcome is not quiet.
        inputs.quietBefore = { carried, outcome, 6240.0, -23.46, outcome == quietWaitNotQuiet ? -41.04 : -96.0 };
        return evaluate (inputs, *completedTrace (traceFocusComp));
    };

    const auto quiet = evaluate (unityInputs(), *completedTrace (traceFocusComp));
    // A wait that carried nothing must leave the report exactly as it is without one.
    EXPECT_EQ (toJsonText (quietFrom (false, quietWaitQuiet)), toJsonText (quiet)) << "nothing carried: the report as it was";
    EXPECT_FALSE (quiet["raw_analysis"].hasProperty ("quiet_before_trace"));

    const struct
    {
        int outcome;
        const char* key;
        bool card;
    } cases[] = { { quietWaitQuiet, "quiet", false }, { quietWaitSteady, "steady_floor", false }, { quietWaitNotQuiet, "not_quiet", true } };

    for (const auto& c : cases)
    {
        const auto json = quietFrom (true, c.outcome);
        const auto wait = json["raw_analysis"]["quiet_before_trace"];
        EXPECT_EQ (wait["outcome"].toString(), c.key);
        EXPECT_EQ ((double) wait["waited_ms"], 6240.0) << c.key;
        EXPECT_EQ ((double) wait["from_level_dbfs"], -23.46) << c.key;
        // Only the not_quiet outcome adds the target_not_quiet card.
        EXPECT_EQ (json["classification"].getArray()->contains ("target_not_quiet"), c.card) << c.key << ": a card only where the figures hold what the target played on its own";
    }

    const auto notQuiet = quietFrom (true, quietWaitNotQuiet);
    for (const auto& card : *notQuiet["summary_cards"].getArray())
    {
        if (card["tag"] == "target_not_quiet")
        {
            // The numbers in the text are rounded: 6240 ms reads 6.24 s, -41.04 reads -41.0 and
            // -23.46 reads -23.5.
            EXPECT_EQ (card["detail"].toString(), "After 6.24 s of silence the target still put out peaks of -41.0 dBFS (-23.5 dBFS when the trace began to wait); the figures include what it played on its own.");
        }
    }
}

// Empty captures and unusable rates must give zero or finite figures rather than failures.
TEST (TimeBasedReportSections, MissingCaptureAndRateGiveZerosNotErrors)
{
    struct RateCase
    {
        double rate;
        int samples;
        double seconds;
    };

    // A rate of 0 or below, or not a number, is taken as 1 Hz.
    const RateCase cases[] = {
        { sampleRate, 0, 0.0 },
        { 0.0, 0, 0.0 },
        { 0.0, 300, 300.0 },
        { -48000.0, 300, 300.0 },
        { std::numeric_limits<double>::quiet_NaN(), 300, 300.0 },
    };

    for (const auto& c : cases)
    {
        TraceEvaluationInputs inputs;
        inputs.sampleRate = c.rate;
        // With 300 samples and the rate taken as 1 Hz, captured_seconds is 300 / 1 = 300 s; with
        // no samples it is 0 s.
        inputs.capture.reference.assign ((size_t) c.samples, 0.25f);
        // The measured copy is 7 samples longer, so captured_seconds must follow the shorter
        // reference.
        inputs.capture.measured.assign ((size_t) c.samples + 7, 0.25f);
        // The capacity is reported as set, independent of the vectors' lengths.
        inputs.capture.historyCapacitySamples = 4096;
        inputs.capture.historyValidSamples = c.samples;

        const auto capture = evaluate (inputs, *completedTrace (traceFocusReverb))["raw_analysis"]["time_based_capture"];
        EXPECT_EQ ((juce::int64) capture["history_capacity_samples"], 4096) << c.rate;
        EXPECT_EQ ((juce::int64) capture["reference_trace_samples"], c.samples) << c.rate;
        EXPECT_EQ ((juce::int64) capture["measured_trace_samples"], c.samples + 7) << c.rate;
        EXPECT_DOUBLE_EQ ((double) capture["captured_seconds"], c.seconds) << c.rate; // the shorter copy counts
    }
}

// Evaluating again into the same TraceReport must build new objects, leaving JSON taken from the
// first evaluation untouched.
TEST (TimeBasedReportSections, ReevaluationLeavesTheKeptReportAlone)
{
    const auto inputs = unityInputs();
    TraceReport report;

    const auto kept = buildTraceReportJson (buildTimeBasedReportSections (inputs, report, *completedTrace (traceFocusComp)));
    const auto keptText = toJsonText (kept);

    // The same record evaluated again, with leftovers in it, fills fresh objects: the kept
    // report shares the first evaluation's objects and must not change.
    report.measuredBehavior = new juce::DynamicObject();
    report.measuredBehavior->setProperty ("stale", 1);
    report.summaryCards.add (makeFinding ({ "stale", "Stale", "Left over.", "info" }));
    auto snapshot = completedTrace (traceFocusReverb);
    snapshot->tracePath = tracePathAaxGenerator;
    // A different focus and path show that every section is rebuilt, not only the ones that held
    // leftovers.
    const auto fresh = buildTraceReportJson (buildTimeBasedReportSections (inputs, report, *snapshot));

    // The kept JSON shares the first evaluation's objects, so any change to them would show here.
    EXPECT_EQ (toJsonText (kept), keptText);
    EXPECT_FALSE (keysOf (fresh["measured_behavior"]).contains ("stale"));
    EXPECT_FALSE (textsOf (fresh["classification"]).contains ("stale"));
    // The first card must come from the reverb evaluation, not from the leftover.
    EXPECT_TRUE (textsOf (fresh["classification"])[0].startsWith ("reverb_decay")) << "the cards are the reverb's own";
    EXPECT_EQ (fresh["trace_metadata"]["focus"].toString(), "reverb");
}

// Tags come from the cards in order, and entries that are not cards are skipped.
TEST (TraceReportJson, ClassificationListsTheTagsOfTheCardsInOrder)
{
    TraceReport report;
    report.summaryCards.add (makeFinding ({ "ceiling_measured", "Ceiling / peak control", "Sample peak measured around -1.00 dBFS.", "info" }));
    // A plain string among the cards has no tag: it is left out of the classification but still
    // counted in summary_cards, giving 3.
    report.summaryCards.add ("not a card");
    report.summaryCards.add (makeFinding ({ "limiter_signal_set", "Limiter signal set", "Limiter Trace used ...", "info" }));
    report.classification = tagsOfSummaryCards (report.summaryCards);

    const auto json = buildTraceReportJson (report);
    EXPECT_EQ (textsOf (json["classification"]), juce::StringArray ({ "ceiling_measured", "limiter_signal_set" }));
    EXPECT_EQ (json["summary_cards"].getArray()->size(), 3);

    // The record's objects are the report's own, not copies.
    EXPECT_EQ (json["measured_behavior"].getDynamicObject(), report.measuredBehavior.get());
    // A default TraceReport is expected to describe an EQ trace on the host path.
    EXPECT_EQ (json["trace_metadata"]["focus"].toString(), "eq"); // a fresh record is an EQ trace on the host path
    EXPECT_EQ (json["trace_metadata"]["test_set"].toString(), "eq");
}
} // namespace time_based_report_sections_test
