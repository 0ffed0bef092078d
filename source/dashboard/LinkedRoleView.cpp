#include "dashboard/LinkedRoleView.h"

#include "analysis/LevelCurveAnalysis.h"
#include "dashboard/ChartValueFormat.h"
#include "numbers/NumberText.h"
#include "processor/PluginParameters.h"
#include "processor/link/TraceMode.h"
#include "report/TraceCatalogue.h"
#include "report/TraceReportHelpers.h"

#include <cmath>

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

juce::var numberOrVoid (float value)
{
    return std::isfinite (value) ? juce::var ((double) value) : juce::var();
}

juce::DynamicObject::Ptr transferSection (const TraceReportSnapshot& s)
{
    constexpr auto grid = (size_t) curveSizes::frequencyGrid;
    std::vector<float> hz (s.frequencyHz, s.frequencyHz + grid), magnitude (s.magnitudeDb, s.magnitudeDb + grid), groupDelay (s.groupDelayMs, s.groupDelayMs + grid), phase (grid);
    auto measured = false;

    for (size_t i = 0; i < grid; ++i)
    {
        phase[i] = s.phaseDeg[i] * juce::MathConstants<float>::pi / 180.0f;
        measured = measured || std::isfinite (magnitude[i]);
    }

    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "curve_frequency_hz", hz);
    setFloatArrayProperty (*section, "magnitude_curve_db", magnitude);
    setFloatArrayProperty (*section, "phase_curve_rad", phase);
    setFloatArrayProperty (*section, "group_delay_curve_ms", groupDelay);
    section->setProperty ("latency_samples", numberOrVoid (s.latencySamples));
    section->setProperty ("latency_ms", numberOrVoid (s.latencyMs));
    section->setProperty ("magnitude_peak_db", numberOrVoid (s.curvePeakDb));
    section->setProperty ("magnitude_peak_frequency_hz", numberOrVoid (s.curvePeakFrequencyHz));
    section->setProperty ("measurement_available", measured);
    section->setProperty ("probe_name", probeName (s.analysedProbeType)); // the legend names the probe, not an impulse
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

    const auto ratio = s.ratioLike;
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    setFloatArrayProperty (*section, "measured_input_rms_db", input);
    setFloatArrayProperty (*section, "measured_output_rms_db", output);
    section->setProperty ("threshold_like_db", input.size() >= 2 ? numberOrVoid (s.thresholdLikeDb) : juce::var());
    section->setProperty ("ratio_like", input.size() >= 2 ? numberOrVoid (ratio) : juce::var());
    section->setProperty ("slope_above_threshold", input.size() >= 2 && ratio > 0.0f ? numberOrVoid (1.0f / ratio) : juce::var());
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
