#include "dashboard/LinkedRoleView.h"

#include "analysis/LevelCurveAnalysis.h"
#include "dashboard/ChartValueFormat.h"
#include "numbers/NumberText.h"
#include "processor/PluginParameters.h"
#include "processor/link/TraceMode.h"
#include "report/CompTraceSections.h"
#include "report/TraceCatalogue.h"
#include "report/TraceReportHelpers.h"

#include <cmath>
#include <limits>

namespace
{
bool isEqKind (int traceKind)
{
    return traceKind == traceFocusEq || traceKind == traceFocusDynamicEq;
}

bool isCompressorKind (int traceKind)
{
    return traceKind == traceFocusComp || traceKind == traceFocusMultibandComp;
}

juce::String probeName (int generatorType)
{
    const auto names = generatorTypeNames();
    return juce::isPositiveAndBelow (generatorType, names.size()) ? names[generatorType] : juce::String();
}

/**
    "schedule 42.0%, Log Sweep", or once its pass is over "schedule complete", which the recorder's
    pages keep showing the results of.
*/
juce::String scheduleText (const TraceReportSnapshot& s)
{
    if (s.sequenceStarted)
        return s.traceMode == traceModeLinkedRecorder ? "last schedule's results" : "schedule complete";

    return "schedule " + formatPercent (s.sequenceProgress) + "%, " + probeName (s.analysedProbeType);
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

juce::var numberOrVoid (float value)
{
    return std::isfinite (value) ? juce::var ((double) value) : juce::var();
}

/** While the schedule's probe gives points only, the pages draw the curve an earlier probe drew. */
bool drawsKeptCurve (const TraceReportSnapshot& s)
{
    return s.keptCurveProbeType != 0 && probeGivesPointsOnly (s.analysedProbeType);
}

/** The highest measured point of a drawn curve; level and frequency stay NaN where none is measured. */
void highestPointOf (const std::vector<float>& hz, const std::vector<float>& magnitudeDb, float& peakDb, float& peakHz)
{
    peakDb = peakHz = notANumber;

    for (size_t i = 0; i < magnitudeDb.size(); ++i)
    {
        if (std::isfinite (magnitudeDb[i]) && (std::isnan (peakDb) || magnitudeDb[i] > peakDb))
        {
            peakDb = magnitudeDb[i];
            peakHz = hz[i];
        }
    }
}

juce::DynamicObject::Ptr transferSection (const TraceReportSnapshot& s)
{
    constexpr auto grid = (size_t) curveSizes::frequencyGrid;
    const auto kept = drawsKeptCurve (s);
    const auto* frequencyHz = kept ? s.keptFrequencyHz : s.frequencyHz;
    const auto* magnitudeDb = kept ? s.keptMagnitudeDb : s.magnitudeDb;
    const auto* groupDelayMs = kept ? s.keptGroupDelayMs : s.groupDelayMs;
    const auto* phaseDeg = kept ? s.keptPhaseDeg : s.phaseDeg;
    std::vector<float> hz (frequencyHz, frequencyHz + grid), magnitude (magnitudeDb, magnitudeDb + grid), groupDelay (groupDelayMs, groupDelayMs + grid), phase (grid);
    auto measured = false;

    for (size_t i = 0; i < grid; ++i)
    {
        phase[i] = phaseDeg[i] * juce::MathConstants<float>::pi / 180.0f;
        measured = measured || std::isfinite (magnitude[i]);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "curve_frequency_hz", hz);
    setFloatArrayProperty (*section, "magnitude_curve_db", magnitude);
    setFloatArrayProperty (*section, "phase_curve_rad", phase);
    setFloatArrayProperty (*section, "group_delay_curve_ms", groupDelay);
    section->setProperty ("latency_samples", numberOrVoid (s.latencySamples));
    section->setProperty ("latency_ms", numberOrVoid (s.latencyMs));
    // The live peak follows the points the playing tone gives; a kept curve's peak is its own.
    auto peakDb = s.curvePeakDb, peakHz = s.curvePeakFrequencyHz;

    if (kept)
        highestPointOf (hz, magnitude, peakDb, peakHz);

    section->setProperty ("magnitude_peak_db", numberOrVoid (peakDb));
    section->setProperty ("magnitude_peak_frequency_hz", numberOrVoid (peakHz));
    section->setProperty ("measurement_available", measured);
    section->setProperty ("probe_name", probeName (kept ? s.keptCurveProbeType : s.analysedProbeType)); // the legend names the probe, not an impulse
    return section;
}

juce::DynamicObject::Ptr levelCurveSection (const TraceReportSnapshot& s)
{
    std::vector<float> input, output;

    for (int k = 0; k < curveSizes::levelCurveBins; ++k)
    {
        if (s.levelCurveCoverage[k] >= levelCurveCoveredWeight)
        {
            input.push_back (s.levelCurveInputDb[k]);
            output.push_back (s.levelCurveOutputDb[k]);
        }
    }

    // The live ratio is smoothed on its way from 1:1 and held to 0.25..20, where an end is where the
    // fit stopped: the page reads the drawn points' own slope (flat: limiting), as a trace's report
    // reads it, and no ratio where too few of them lie above -30 dB to fit one.
    const LevelCurveView view { s.levelCurveInputDb, s.levelCurveOutputDb, s.levelCurveCoverage };
    double drawnSlope = 0.0;
    auto ratio = notANumber, slope = notANumber;

    if (fitSlopeAboveMinus30 (view, drawnSlope))
    {
        slope = (float) drawnSlope;
        ratio = slope <= 1.0f / limitingRatio ? limitingRatio : 1.0f / slope;
    }

    // The live threshold is smoothed from its start value (0 dB) and kept while the drawn points
    // hold none, as a level sweep's first steps do: the page quotes the drawn points' own.
    float drawnThresholdDb = 0.0f;
    const auto thresholdDrawn = findThresholdLikeDb (view, drawnThresholdDb);

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "measured_input_rms_db", input);
    setFloatArrayProperty (*section, "measured_output_rms_db", output);
    section->setProperty ("threshold_like_db", input.size() >= 2 && thresholdDrawn ? numberOrVoid (drawnThresholdDb) : juce::var());
    section->setProperty ("ratio_like", input.size() >= 2 ? numberOrVoid (ratio) : juce::var());
    section->setProperty ("slope_above_threshold", input.size() >= 2 ? numberOrVoid (slope) : juce::var());
    section->setProperty ("makeup_gain_like_db", input.size() >= 2 ? numberOrVoid (s.gainOffsetDb) : juce::var());
    section->setProperty ("measurement_available", input.size() >= 2);
    return section;
}
} // namespace

LinkedRoleHeader linkedRoleHeader (const TraceReportSnapshot& s)
{
    // Short: beside the header's buttons a window of the least width leaves it about 190 px.
    if (s.traceMode == traceModeLinkedGenerator)
        return { "Linked generator", s.partnerValid ? scheduleText (s) : juce::String ("waiting for the recorder") };

    if (s.traceMode == traceModeLinkedRecorder)
        return { "Linked recorder", s.partnerValid ? scheduleText (s) : juce::String ("waiting for the generator") };

    return {};
}

bool showsPairReadings (const TraceReportSnapshot& snapshot)
{
    return snapshot.traceMode == traceModeLinkedRecorder;
}

bool pairReadingsDrawChart (int traceKind, int chartNumber)
{
    if (isEqKind (traceKind))
        return chartNumber >= 1 && chartNumber <= 4;

    return isCompressorKind (traceKind) && chartNumber == 9;
}

juce::var pairReadingsReport (const TraceReportSnapshot& s)
{
    juce::DynamicObject::Ptr metadata (new juce::DynamicObject());
    metadata->setProperty ("focus", measurementTypeKey (s.traceFocus));
    metadata->setProperty ("test_set", testSetKey (s.traceFocus));

    juce::DynamicObject::Ptr sections (new juce::DynamicObject());

    if (isEqKind (s.traceFocus))
        sections->setProperty ("impulse", juce::var (transferSection (s).get()));
    else if (isCompressorKind (s.traceFocus))
        sections->setProperty ("static_curve", juce::var (levelCurveSection (s).get()));

    juce::DynamicObject::Ptr report (new juce::DynamicObject());
    report->setProperty ("trace_metadata", juce::var (metadata.get()));
    report->setProperty ("measured_behavior", juce::var (sections.get()));
    return juce::var (report.get());
}

juce::String pairResponseSentence (const TraceReportSnapshot& s, int chartNumber, const juce::String& usual)
{
    if (! showsPairReadings (s) || ! isEqKind (s.traceFocus) || chartNumber < 1 || chartNumber > 3 || ! usual.startsWith ("Measured: "))
        return usual;

    const auto playing = probeName (s.analysedProbeType);
    const auto reading = usual.fromFirstOccurrenceOf ("Measured: ", false, false);

    if (drawsKeptCurve (s))
        return "Measured by the " + probeName (s.keptCurveProbeType) + " (kept while the " + playing + " gives points): " + reading;

    std::vector<int> measured;

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        if (std::isfinite (s.magnitudeDb[i]))
            measured.push_back (i);

    if (measured.empty())
        return usual;

    if (probeGivesPointsOnly (s.analysedProbeType))
    {
        juce::StringArray points;

        for (const auto i : measured)
            points.add (formatSignedDb (s.magnitudeDb[i]) + " at " + formatFrequency (s.frequencyHz[i]));

        return "Measured: " + points.joinIntoString (", ") + " under the " + playing
               + ": points, not a curve; the response is judged once a sweep of the schedule has drawn one.";
    }

    // A sweep on its first pass has measured the band up to where it is: nothing beyond is judged.
    constexpr int wholeBandShort = 8; // grid points, about half an octave
    const auto reachedHz = s.frequencyHz[measured.back()];

    if (s.analysedProbeType == LiveAnalysisContext::logSweepGenerator && measured.back() < curveSizes::frequencyGrid - wholeBandShort)
        return "Measured so far, up to " + formatFrequency (reachedHz) + " where the " + playing + " has come: "
               + (usual.contains (" is flat") ? juce::String ("nothing boosted or cut up to there.") : reading);

    return usual;
}

juce::String linkedRolePendingText (const ReportPage& page, const TraceReportSnapshot& s)
{
    const auto traceName = traceDisplayName (s.traceFocus);
    auto text = page.title + "\n";

    if (s.traceMode == traceModeLinkedGenerator)
        return text + "This instance plays the linked pair's probe into the target; the recorder after the target shows what the pair reads.\n"
               + "This page's chart needs a hosted " + traceName + ": load the target into Brivolan and run Analyze.";

    return text + "The linked pair reads the live response (the first four pages of the EQ Trace) and the static curve (the first page of the Comp Trace).\n"
           + "This page's chart needs a hosted " + traceName + ": load the target into Brivolan and run Analyze.";
}

juce::String latencyReadingText (const TraceReportSnapshot& s)
{
    switch (s.latencyState)
    {
        case latencyMeasured:
            if (std::isfinite (s.latencySamples) && std::isfinite (s.latencyMs))
                return formatFixed (s.latencySamples, 0) + " samples (" + formatMilliseconds (s.latencyMs) + ")";
            break;
        case latencyBeyondReach: return juce::String::fromUTF8 ("beyond \xc2\xb1") + juce::String (latencyReachSamples) + " samples";
        case latencySettling: return "not settled";
        case latencyUnmeasured: break;
    }

    return notMeasured;
}
