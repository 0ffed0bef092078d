/*
 * Assembles a time-based trace report. It resets the report, records the capture's sizes, the
 * suggested and declared settings and the captured parameters, then silences unusable output,
 * aligns the capture to the trace's latency and hands it to the evaluation that traceEvaluationFor
 * picks for the focus. When any output was unusable, every reliability flag is cleared and every
 * card stating a measurement is withdrawn. Only then are the notices for that output and for a
 * target that was not quiet added. The classification is taken last, from the cards that remain.
 */
#include "report/TimeBasedReportSections.h"
#include "numbers/NumberText.h"
#include "report/TraceLatency.h"
#include "report/TraceTypeEvaluations.h"

#include <algorithm>

// Reverb, limiter and saturation map one to one; every other focus is sorted by its bits below.
TraceEvaluation traceEvaluationFor (int focus) noexcept
{
    switch (focus)
    {
        case traceFocusReverb: return traceEvaluationReverb;
        case traceFocusLimiter: return traceEvaluationLimiter;
        case traceFocusSaturation: return traceEvaluationSaturation;
        default: break;
    }

    // 0 and 2 are the dynamics traces; any other bit set makes an EQ-like trace.
    return (focus & ~traceFocusMultibandComp) == 0 ? traceEvaluationComp : traceEvaluationEq;
}

bool traceEvaluationReadsChannels (int focus) noexcept
{
    // Only the reverb evaluation reads channels; every other focus, unknown ones included, gives
    // false.
    return traceEvaluationFor (focus) == traceEvaluationReverb;
}

namespace
{
// Limit on the parameters written into the report; any beyond it are dropped.
constexpr int maxCapturedParameters = 64;

juce::var makeTimeBasedCapture (const TraceCapture& capture, double rate, const TraceReportSnapshot& snapshot)
{
    const auto referenceSamples = (juce::int64) capture.reference.size();
    const auto measuredSamples = (juce::int64) capture.measured.size();

    auto* object = new juce::DynamicObject();
    object->setProperty ("history_capacity_samples", capture.historyCapacitySamples);
    object->setProperty ("history_valid_samples", capture.historyValidSamples);
    object->setProperty ("reference_trace_samples", referenceSamples);
    object->setProperty ("measured_trace_samples", measuredSamples);
    // Seconds of the shorter copy, as far as the two overlap; the caller passes a rate of at least
    // 1, so this never divides by zero.
    object->setProperty ("captured_seconds", (double) std::min (referenceSamples, measuredSamples) / rate);
    object->setProperty ("expected_trace_seconds", snapshot.traceDurationSeconds);
    object->setProperty ("trace_elapsed_seconds", snapshot.traceElapsedSeconds);
    object->setProperty ("trace_complete", snapshot.traceComplete);
    object->setProperty ("trace_progress", snapshot.traceProgress);
    return juce::var (object);
}

juce::var textArray (const juce::StringArray& texts)
{
    juce::Array<juce::var> array;

    for (const auto& text : texts)
        array.add (text);

    return array;
}

void fillSuggestedSetting (juce::DynamicObject& suggested, int focus, const juce::String& testSet)
{
    suggested.setProperty ("measurement_type", measurementTypeKey (focus));
    suggested.setProperty ("test_set", testSet);

    // The note is always set, but each list only when it has entries, so an empty list leaves its
    // key out rather than writing an empty array.
    const auto suggest = [&suggested] (const char* note, const juce::StringArray& tests, const juce::StringArray& caseIds = {})
    {
        suggested.setProperty ("note", note);

        if (! tests.isEmpty())
            suggested.setProperty ("full_trace_tests", textArray (tests));

        if (! caseIds.isEmpty())
            suggested.setProperty ("default_case_ids", textArray (caseIds));
    };

    // Each case returns the lambda's void result, which ends the switch; only the EQ and dynamic
    // EQ focuses write default_case_ids.
    switch (focus)
    {
        case traceFocusComp:
            return suggest ("Use compressor controls as declared context only; measured attack/release/ratio-like values are not assumed to equal displayed labels.",
                compTestSignalFiles());
        case traceFocusMultibandComp:
            return suggest ("Use multiband controls as declared context only; Brivolan reports aggregate level-dependent dynamics and broadband pumping, not per-band gain-reduction unless band-isolated traces are added.",
                compTestSignalFiles());
        case traceFocusLimiter:
            return suggest ("Limiter Trace follows the Quellmere limiter signal set: hot stepped sine, transient trains, recovery, IMD, true-peak-like clues, and music-like loudness steps.",
                limiterTestSignalFiles());
        case traceFocusSaturation:
            return suggest ("Saturation Trace follows the Quellmere saturation signal set: THD level sweeps, frequency-dependent drive, IMD, HF aliasing clues, transient asymmetry, tone shift, and DC asymmetry.",
                saturationTestSignalFiles());
        case traceFocusEq:
            return suggest ("Declare EQ controls as bands or named controls; fixed Band 1-8 forms are intentionally avoided.",
                eqTestSignalFiles(),
                dynamicEqCaseFolders());
        case traceFocusDynamicEq:
            return suggest ("Dynamic EQ mode emphasizes level-dependent spectral change; fixed Band 1-8 assumptions are intentionally avoided.",
                eqTestSignalFiles(),
                dynamicEqCaseFolders());
        case traceFocusReverb:
            return suggest ("Reverb Trace uses impulse, noise-burst, band-decay, and impulse-train tests. Decay values are RT-like observations under these test conditions, not lab RT60.",
                reverbTestSignalFiles());
        // Any other focus gets only a note: its empty test list writes no full_trace_tests.
        default:
            return suggest ("Parameter Probe is advanced/experimental and is not the v1 product center.", {});
    }
}

void fillDeclaredSetting (juce::DynamicObject& declared, int focus, int path, const juce::String& pluginName)
{
    // An empty plugin name is written as Unspecified, so the key always holds text.
    declared.setProperty ("plugin_identity", pluginName.isNotEmpty() ? pluginName : juce::String ("Unspecified"));
    // Only tracePathHost counts as hosted; any other path value is written as routed.
    declared.setProperty ("format", path != tracePathHost ? "AAX routed" : "AU/VST3 hosted");
    declared.setProperty ("measurement_intent", traceDisplayName (focus));
    declared.setProperty ("controls_used", juce::Array<juce::var>());
    declared.setProperty ("notes", "Declared settings are user-authored context, not measured truth.");
}

juce::Array<juce::var> makeCapturedParameters (const std::vector<CapturedParameter>& parameters)
{
    juce::Array<juce::var> captured;

    for (const auto& parameter : parameters)
    {
        // Checked before each add, so at most 64 entries are written, indexed 0 to 63 in input
        // order.
        if (captured.size() >= maxCapturedParameters)
            break;

        auto* object = new juce::DynamicObject();
        object->setProperty ("index", captured.size());
        object->setProperty ("name", parameter.name);
        object->setProperty ("normalized_value", parameter.normalisedValue);
        object->setProperty ("display_value", parameter.displayValue);
        object->setProperty ("unit", parameter.unit);
        captured.add (juce::var (object));
    }

    return captured;
}

void evaluateMeasuredTests (TraceReport& report, const TraceReportSnapshot& snapshot, const TraceEvaluationInputs& inputs, double rate)
{
    const auto& capture = inputs.capture;

    // All five kinds get the same report, snapshot, capture and rate; only EQ also takes the
    // magnitude smoothing.
    switch (traceEvaluationFor (report.focus))
    {
        case traceEvaluationReverb: return buildReverbTraceSections (report, snapshot, capture, rate);
        case traceEvaluationLimiter: return buildLimiterTraceSections (report, snapshot, capture, rate);
        case traceEvaluationSaturation: return buildSaturationTraceSections (report, snapshot, capture, rate);
        case traceEvaluationEq: return buildEqTraceSections (report, snapshot, capture, rate, inputs.magnitudeSmoothing);
        case traceEvaluationComp: return buildCompTraceSections (report, snapshot, capture, rate);
    }
}

/** Sets every flag of the sections (and of the objects within them) that says a figure is reliable to false. */
void clearReliabilityFlags (const juce::var& value)
{
    // Walks objects and arrays depth first; a value of any other kind ends the walk at that point.
    if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
        {
            // A flag is a bool whose name contains reliable; a property with such a name that is
            // not a bool is walked into instead, so only true/false flags change.
            if (property.value.isBool() && property.name.toString().contains ("reliable"))
                object->setProperty (property.name, false);
            else
                clearReliabilityFlags (property.value);
        }
    }
    else if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            clearReliabilityFlags (element);
    }
}

/** The cards that state nothing the capture measured: guides to the trace and to reading it. */
bool measuresNothing (const juce::var& card)
{
    // Tags of the cards kept when measured findings are withdrawn; a card with any other tag
    // counts as a measurement.
    static const juce::StringArray tags { "short_burst_silent_off_guard", "limiter_signal_set", "saturation_signal_set", "declared_curve_missing", "eq_multi_case_batch" };
    return tags.contains (card["tag"].toString());
}

/**
    Figures read from output that was in part replaced by silence describe no target: none of
    them is reliable, and no card states one.
*/
void withdrawMeasuredFindings (TraceReport& report)
{
    // The whole measured-behaviour tree is walked, so flags nested inside rows are cleared as
    // well.
    clearReliabilityFlags (juce::var (report.measuredBehavior.get()));
    // Keeps only the guide cards; the notices added after this call are untouched.
    report.summaryCards.removeIf ([] (const juce::var& card)
        { return ! measuresNothing (card); });
}

/** A notice for each kind of output the figures could not read; they describe no target. */
void addUnusableOutputFindings (TraceReport& report, const UnusableOutput& unusable)
{
    const juce::String unread = "; the figures read them as silence, so they do not describe the target.";

    // Each kind gets its card only when at least one frame had it, so none, one or both may
    // appear.
    if (unusable.nonFinite > 0)
        report.summaryCards.add (makeFinding ({ "output_non_finite",
            "Output not finite",
            "In " + juce::String (unusable.nonFinite) + " of its output frames (a frame is one sample of each output channel) the target put out samples that were not finite numbers (NaN or infinity)" + unread,
            "notice" }));

    if (unusable.overLimit > 0)
        report.summaryCards.add (makeFinding ({ "output_over_limit",
            "Output beyond +" + juce::String (maxSaneOutputDbfs) + " dBFS",
            "In " + juce::String (unusable.overLimit) + " of its output frames (a frame is one sample of each output channel) the target put out samples beyond +" + juce::String (maxSaneOutputDbfs) + " dBFS, a thousand times full scale" + unread,
            "notice" }));
}
/**
    What the target still played when the trace started, told only where it played anything:
    a report of a target that was quiet from the start stays as it was.
*/
void addQuietBeforeTrace (TraceReport& report, const QuietBeforeTrace& quiet)
{
    // When nothing was carried, nothing is written at all, not even the raw entry.
    if (! quiet.carried)
        return;

    // Output that is no number has no level: null, and named as such.
    static const juce::StringArray outcomes { "quiet", "steady_floor", "not_quiet" };
    auto* wait = new juce::DynamicObject();
    wait->setProperty ("waited_ms", quiet.waitedMs);
    wait->setProperty ("from_level_dbfs", quiet.fromNotFinite ? juce::var() : juce::var (quiet.fromLevelDbfs));
    wait->setProperty ("end_level_dbfs", quiet.endNotFinite ? juce::var() : juce::var (quiet.endLevelDbfs));
    // The outcome is clamped to the three names, so -1 writes quiet and 5 writes not_quiet.
    wait->setProperty ("outcome", outcomes[juce::jlimit (0, outcomes.size() - 1, quiet.outcome)]);

    // Set only when a level was not finite, so an ordinary wait has no such key.
    if (quiet.fromNotFinite || quiet.endNotFinite)
        wait->setProperty ("output_not_finite", true);

    report.rawAnalysis->setProperty ("quiet_before_trace", juce::var (wait));

    // Only a target that never fell quiet changes the figures: they hold what it played on its own.
    if (quiet.outcome != quietWaitNotQuiet)
        return;

    const juce::String notFinite = "samples that were not finite numbers (NaN or infinity)";
    const auto atEnd = quiet.endNotFinite ? notFinite : "peaks of " + formatSignificant (quiet.endLevelDbfs) + " dBFS";
    // A start level at or below -240 dBFS is called silent rather than quoted.
    const auto atStart = quiet.fromNotFinite             ? juce::String ("not finite")
                         : quiet.fromLevelDbfs <= -240.0 ? juce::String ("silent")
                                                         : formatSignificant (quiet.fromLevelDbfs) + " dBFS";

    // waitedMs times 0.001 gives seconds, so a 1500 ms wait is quoted as 1.5 s.
    report.summaryCards.add (makeFinding ({ "target_not_quiet",
        "Target not quiet",
        "After " + formatSignificant (quiet.waitedMs * 0.001) + " s of silence the target still put out " + atEnd + " (" + atStart
            + " when the trace began to wait); the figures include what it played on its own.",
        "notice" }));
}
} // namespace

TraceReport& buildTimeBasedReportSections (TraceEvaluationInputs inputs, TraceReport& report, const TraceReportSnapshot& snapshot)
{
    // Starting from a fresh report means nothing from an earlier build survives; focus and path
    // are copied in before anything reads them.
    report = TraceReport();
    report.focus = snapshot.traceFocus;
    report.path = snapshot.tracePath;
    report.testSet = snapshot.testSetKey;
    report.markerId = snapshot.markerId;

    // Written as "rate > 1" so that a rate that is not a number also becomes 1 Hz.
    const auto rate = inputs.sampleRate > 1.0 ? inputs.sampleRate : 1.0;
    auto& capture = inputs.capture;

    report.rawAnalysis->setProperty ("time_based_capture", makeTimeBasedCapture (capture, rate, snapshot));
    fillSuggestedSetting (*report.suggestedSetting, report.focus, snapshot.testSetKey);
    fillDeclaredSetting (*report.declaredSetting, report.focus, snapshot.tracePath, inputs.pluginName);
    report.capturedParameters = makeCapturedParameters (inputs.capturedParameters);

    // The capture's latency, or the one the target reports; never the live reading, which by
    // now describes whatever the program played last. Every evaluation reads the capture with
    // the measured copies moved back by it, so a latent target reads as the same target without.
    const auto unusable = silenceUnusableSamples (capture);
    // Found after the unusable samples are silenced, so the latency search reads the same samples
    // the tests will.
    const auto latency = traceLatencyOf (report.focus, capture, rate, snapshot.traceProgress);
    alignCaptureToLatency (capture, latency.samples);
    // The sections are built before the withdrawal below, so that step has findings to clear.
    evaluateMeasuredTests (report, snapshot, inputs, rate);

    report.rawAnalysis->setProperty ("latency_ms", latency.ms);
    report.rawAnalysis->setProperty ("sample_rate_hz", snapshot.sampleRateHz);
    report.rawAnalysis->setProperty ("has_reference", snapshot.hasReference);
    report.rawAnalysis->setProperty ("parameter_probe_summary", snapshot.parameterProbeSummary);
    // The counts are written even when zero, beside the flags that say whether any occurred.
    report.rawAnalysis->setProperty ("non_finite_output", unusable.nonFinite > 0);
    report.rawAnalysis->setProperty ("non_finite_output_samples", unusable.nonFinite);
    report.rawAnalysis->setProperty ("output_over_limit", unusable.overLimit > 0);
    report.rawAnalysis->setProperty ("output_over_limit_samples", unusable.overLimit);
    report.rawAnalysis->setProperty ("output_limit_dbfs", maxSaneOutputDbfs);
    if (unusable.nonFinite + unusable.overLimit > 0)
        withdrawMeasuredFindings (report);

    // Added after the withdrawal, so these notices are never removed by it.
    addUnusableOutputFindings (report, unusable);
    // The not-quiet notice is also added after the withdrawal and stands beside it.
    addQuietBeforeTrace (report, inputs.quietBefore);

    // Taken last, so it reflects the cards left after withdrawal plus the notices added after it.
    report.classification = tagsOfSummaryCards (report.summaryCards);
    return report;
}
