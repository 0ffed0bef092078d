#include "dashboard/DashboardTexts.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartDrawingRules.h"
#include "report/TraceCatalogue.h"

namespace
{
struct ChapterSeconds
{
    int chartNumber;
    float seconds;
};

// The compressor-like programs' chapters in the order they are rendered.
constexpr ChapterSeconds compChapters[] { { 9, 11.78f }, { 10, 24.5f }, { 24, 42.0f }, { 11, 12.0f }, { 12, 12.0f }, { 25, 42.5f }, { 26, 8.0f } };

float compChapterFraction (int chartNumber)
{
    auto total = 0.0f;

    for (const auto& chapter : compChapters)
        total += chapter.seconds;

    auto sum = 0.0f;

    for (const auto& chapter : compChapters)
    {
        sum += chapter.seconds;

        if (chapter.chartNumber == chartNumber)
            return juce::jlimit (0.0f, 1.0f, sum / juce::jmax (total, 0.001f));
    }

    return 0.0f;
}

float eqChapterFraction (int chartNumber)
{
    switch (chartNumber)
    {
        case 1:
        case 2:
        case 3:
        case 4:
        case 8: return 6.0f / 31.0f;
        case 5: return 21.0f / 31.0f;
        case 6: return 5.0f / 31.0f;
        case 7: return 1.0f;
        default: return 0.0f;
    }
}

float reverbChapterFraction (int chartNumber)
{
    switch (chartNumber)
    {
        case 27:
        case 28:
        case 29: return 4.0f / 19.0f;
        case 30: return 8.0f / 19.0f;
        case 31:
        case 32: return 13.0f / 19.0f;
        case 33: return 1.0f;
        default: return 0.0f;
    }
}

juce::String textAfterMeasured (const juce::String& text)
{
    const juce::String marker ("Measured: ");
    const auto index = text.indexOfIgnoreCase (marker);
    return index < 0 ? juce::String() : text.substring (index + marker.length());
}
} // namespace

juce::String dashboardHeaderText (const juce::String& targetName, const juce::String& targetMaker)
{
    if (targetName.isEmpty())
        return "No target loaded";

    return targetMaker.isEmpty() ? targetName : targetName + "  /  " + targetMaker;
}

juce::String pageStatusLine (int pageIndex, int pageCount, const juce::String& subtitle, const TraceReportSnapshot& snapshot)
{
    auto line = juce::String (pageIndex + 1) + " / " + juce::String (pageCount) + "  |  " + subtitle;

    if (snapshot.traceRunning && snapshot.traceProgress < 0.999f)
        line << "  |  " << formatDuration (snapshot.traceElapsedSeconds) << " / " << formatDuration (snapshot.traceDurationSeconds)
             << "  " << formatPercent (snapshot.traceProgress) << "%";
    else if (isTraceFinished (snapshot))
        line << "  |  Complete";

    return line;
}

float pendingPageFraction (int traceKind, int chartNumber)
{
    switch (traceKind)
    {
        case traceFocusEq:
        case traceFocusDynamicEq: return eqChapterFraction (chartNumber);
        case traceFocusReverb: return reverbChapterFraction (chartNumber);
        default: return compChapterFraction (chartNumber);
    }
}

juce::String pendingPageText (const ReportPage& page, const TraceReportSnapshot& snapshot)
{
    const auto required = pendingPageFraction (snapshot.traceFocus, page.chartNumber);
    const auto remaining = juce::jmax ((required - snapshot.traceProgress) * snapshot.traceDurationSeconds, 0.0f);

    return page.title + "\n"
           + "This page needs the trace chapter to finish before the chart is meaningful.\n"
           + "Current: " + formatPercent (snapshot.traceProgress) + "%"
           + "   Required: " + formatPercent (required) + "%"
           + "   Remaining: " + formatDuration (remaining) + "\n"
           + "Brivolan is rendering the trace internally. The page will open when this chapter is complete.";
}

juce::String summaryTileStimulusLine (const ReportPage& page, const juce::String& trendText)
{
    const auto chart = page.chartNumber;

    if ((chart >= 16 && chart <= 22) || (chart >= 27 && chart <= 33))
        return textAfterMeasured (trendText);

    switch (chart)
    {
        case 10: return "Tone-on shows attack; tone-off shows release.";
        case 11: return "Sharp click peaks show transient reduction.";
        case 12: return "Rounded clicks show whether softened attacks behave differently.";
        case 13: return "Soft transients show peak control without hard-click edge.";
        case 14: return "Low-level recovery after a hot transient shows release hold.";
        case 15: return "Drive steps show RMS and crest-factor headroom.";
        case 24: return "Rising and falling sweeps reveal level memory.";
        case 25: return "Steady noise movement suggests pumping.";
        case 26: return "Quiet recovery after a loud burst shows low-level release.";
        default: return page.subtitle;
    }
}

juce::String metricProvenanceText (const TraceReportSnapshot& snapshot)
{
    juce::StringArray lines;

    if (snapshot.traceFocus == traceFocusEq || snapshot.traceFocus == traceFocusDynamicEq)
    {
        lines.add ("impulse.latency_samples: " + formatChartNumber (snapshot.latencySamples, 0));
        lines.add ("impulse.magnitude_peak_frequency_hz: " + formatFrequency (snapshot.curvePeakFrequencyHz));
        lines.add ("impulse.magnitude_peak_db: " + formatSignedDb (snapshot.curvePeakDb));
        lines.add ("phase/group_delay.latency_ms: " + formatMilliseconds (snapshot.latencyMs));
        lines.add ("declared_vs_measured.mae_db: " + formatSignedDb (snapshot.eqModelMeanAbsDiffDb));
        lines.add ("level_dependency: high/low sweep STFT ratio after trace completes");
    }
    else
    {
        const auto ratio = snapshot.ratioLike;
        lines.add ("static_curve.threshold_like_db: " + formatSignedDb (snapshot.thresholdLikeDb));
        lines.add ("static_curve.ratio_like: " + formatChartNumber (ratio, 2) + ":1");
        lines.add ("static_curve.slope_above_threshold: " + formatChartNumber (ratio > 0.0f ? 1.0f / ratio : 1.0f, 3));
        lines.add ("short_burst.attack_63_percent_ms: " + formatMilliseconds (snapshot.attackMs));
        lines.add ("short_burst.release_63_percent_ms: " + formatMilliseconds (snapshot.releaseMs));
        lines.add ("short_burst.off_residual_peak/rms/tail: measured from selected off window");
        lines.add ("level_ramp.hysteresis_width_db: measured from ascending/descending ramp");
        lines.add ("click_train.median_peak_gain_change_db: computed from trace events");
        lines.add ("soft_click_train.median_peak_gain_change_db: computed from trace events");
        lines.add ("pink_noise_burst.pumping_depth_db: measured inside inner-on broadband region");
    }

    const auto& report = snapshot.reportJson;

    if (report.isObject() && report["captured_parameters"].isArray())
        lines.add ("Captured parameters: " + juce::String (report["captured_parameters"].size()));

    return lines.joinIntoString ("\n") + "\n";
}
