/*
 * Resolves report sections by walking nested JSON objects, and decides which dashboard pages show
 * the current measurement. Any level that is not an object turns the lookup into a void var, so
 * callers test one result instead of each step. findMeasuredBehavior releases a section only when
 * the report's metadata matches the trace kind or marks a reverb report. isPageLive combines that
 * match with whether the trace has finished. The tail-window table feeds the silence checks, where
 * a key present with a null value marks a window that held only silence.
 */
#include "dashboard/ReportSections.h"

#include "dashboard/LinkedRoleView.h"
#include "dashboard/ReportReaders.h"
#include "report/TraceCatalogue.h"

namespace
{
juce::var objectMember (const juce::var& object, const char* name)
{
    // Both the holder and the member must be objects, so a chained call such as objectMember
    // (objectMember (...)) stops at the first missing level.
    if (! object.isObject())
        return {};

    const auto member = object[name];
    return member.isObject() ? member : juce::var();
}

bool metadataIs (const juce::var& report, const juce::String& focus, const juce::String& testSet)
{
    const auto metadata = objectMember (report, "trace_metadata");
    // Both fields must equal the expected keys; a report without an object "trace_metadata" never
    // matches.
    return metadata.isObject() && metadata["focus"].toString() == focus && metadata["test_set"].toString() == testSet;
}
} // namespace

juce::var getMeasuredSection (const juce::var& report, const juce::String& sectionName)
{
    return objectMember (objectMember (report, "measured_behavior"), sectionName.toRawUTF8());
}

bool isReverbReport (const juce::var& report)
{
    return metadataIs (report, "reverb", "reverb");
}

bool reportMatchesFocus (const juce::var& report, int traceKind)
{
    return metadataIs (report, measurementTypeKey (traceKind), testSetKey (traceKind));
}

juce::var findMeasuredBehavior (const juce::var& report, int traceKind, const juce::String& sectionName)
{
    // A reverb report passes whatever traceKind asks, so its sections are found from any kind's
    // lookup.
    if (! reportMatchesFocus (report, traceKind) && ! isReverbReport (report))
        return {};

    return getMeasuredSection (report, sectionName);
}

juce::var findMeasuredBehavior (const TraceReportSnapshot& snapshot, const juce::String& sectionName)
{
    return findMeasuredBehavior (snapshot.reportJson, snapshot.traceFocus, sectionName);
}

float getBoundarySpikeWindowSeconds (const juce::var& section)
{
    const auto spike = objectMember (section, "boundary_spike");

    if (! spike.isObject())
        return 0.0f;

    const auto windowMs = readFloat (spike, "window_ms");
    // For example, a window_ms of 12 gives 0.012 s; NaN, zero or a negative width give 0.
    return std::isfinite (windowMs) && windowMs > 0.0f ? windowMs * 0.001f : 0.0f;
}

bool isTraceFinished (bool traceComplete, float traceProgress)
{
    // Progress of 0.999 or above counts as finished even while traceComplete is still false.
    return traceComplete || traceProgress >= 0.999f;
}

bool isTraceFinished (const TraceReportSnapshot& snapshot)
{
    return isTraceFinished (snapshot.traceComplete, snapshot.traceProgress);
}

bool isPageLive (const TraceReportSnapshot& snapshot, int chartNumber)
{
    // The recorder's readings stand in for a report of every trace kind, a reverb's too, but
    // draw only the charts they hold: the others say what the pair reads instead.
    if (showsPairReadings (snapshot))
        return chartNumber == 0 || pairReadingsDrawChart (snapshot.traceFocus, chartNumber);

    // Chart 0 is always live. A reverb focus with a reverb report is live before the trace
    // finishes. Any other kind is live only once finished and matching.
    return chartNumber == 0 || (snapshot.traceFocus == traceFocusReverb && isReverbReport (snapshot.reportJson))
           || (isTraceFinished (snapshot) && reportMatchesFocus (snapshot.reportJson, snapshot.traceFocus));
}

const TailWindow tailWindows[3] { { "Early", "early_frequency_hz", "early_relative_db" },
    { "Mid", "mid_frequency_hz", "mid_relative_db" },
    { "Late", "late_frequency_hz", "late_relative_db" } };

bool isSilentTailWindow (const juce::var& impulse, const TailWindow& window)
{
    // Both tests are needed: an absent key means the window was not reported, and a present
    // non-null value is a spectrum to draw.
    return holdsKey (impulse, window.levelKey) && impulse[window.levelKey].isVoid();
}

juce::StringArray silentTailWindows (const juce::var& impulse)
{
    juce::StringArray silent;

    for (const auto& window : tailWindows)
        if (isSilentTailWindow (impulse, window))
            silent.add (window.name);

    return silent;
}
