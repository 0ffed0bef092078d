/*
 * Builds the user-facing texts of the dashboard: the header, the page status line with progress
 * and time left, the note on the heard output mode, the summary tiles' stimulus lines and the list
 * of report figures with their sources. For a chart still waiting on a running trace,
 * per-trace-type tables map each chart number to the name of the program segment it is drawn from.
 * The trace type's timetable is then summed up to the end of that segment, giving the share of the
 * program the chart needs. pendingPageText compares that share with the trace progress to choose
 * between "chapter not yet rendered" and "waiting for the final evaluation", and prorates the time
 * left to each point.
 */
#include "dashboard/DashboardTexts.h"

#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "numbers/NumberText.h"
#include "processor/PluginParameters.h"
#include "processor/audio/HeardOutput.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceCatalogue.h"

namespace
{
/** The program segment a chart is drawn from, by the segment's name in the trace type's timetable. */
struct ChartChapter
{
    // A chart number can appear in several tables with a different segment in each, since the
    // table is chosen by trace type.
    int chartNumber;
    // Compared as text with each timetable part's name, so it has to match that name exactly.
    const char* segment;
};

// Used for both EQ and dynamic EQ traces. The five charts that share the impulse segment all
// become ready at the same point in the program.
constexpr ChartChapter eqChapters[] { { 1, "Impulse / ringing" }, { 2, "Impulse / ringing" }, { 3, "Impulse / ringing" }, { 4, "Impulse / ringing" }, { 8, "Impulse / ringing" }, { 5, "Pink-noise spectrum" }, { 6, "Sweep -12 dB" }, { 7, "High-level sweep" } };
constexpr ChartChapter reverbChapters[] { { 27, "Impulse tail" }, { 28, "Impulse tail" }, { 29, "Impulse tail" }, { 30, "Noise-burst decay" }, { 31, "Low / mid / high decay" }, { 32, "Low / mid / high decay" }, { 33, "Impulse train consistency" } };
constexpr ChartChapter limiterChapters[] { { 9, "Hot stepped sine / ceiling" }, { 11, "Click peak control" }, { 13, "Soft transient control" }, { 14, "Low transient recovery" }, { 25, "Hot pink pumping" }, { 15, "Music-like loudness steps" } };
constexpr ChartChapter saturationChapters[] { { 16, "1 kHz THD level sweep" }, { 17, "Low / mid / high drive" }, { 18, "Two-tone IMD" }, { 19, "HF aliasing clue" }, { 20, "Transient asymmetry" }, { 21, "Pink-noise tone shift" }, { 22, "DC offset asymmetry" } };
constexpr ChartChapter compChapters[] { { 9, "Static transfer curve" }, { 10, "Short attack/release bursts" }, { 23, "Long attack/release bursts" }, { 24, "Level ramp / hysteresis" }, { 11, "Hard click leakage" }, { 12, "Rounded click leakage" }, { 25, "Pink-noise pumping" }, { 26, "Release floor" } };
constexpr ChartChapter multibandChapters[] { { 9, "Static transfer curve" }, { 10, "Short attack/release bursts" }, { 23, "Long attack/release bursts" }, { 24, "Level ramp / hysteresis" }, { 11, "Hard click leakage" }, { 12, "Rounded click leakage" }, { 25, "Band-limited pumping" }, { 26, "Release floor" } };

// Searches in table order, and the first entry with the chart number wins. nullptr means the table
// gives the chart no chapter.
template <size_t n>
const char* segmentOfChart (const ChartChapter (&chapters)[n], int chartNumber)
{
    for (const auto& chapter : chapters)
        if (chapter.chartNumber == chartNumber)
            return chapter.segment;

    return nullptr;
}

const char* chapterSegment (int traceKind, int chartNumber)
{
    switch (traceKind)
    {
        case traceFocusEq:
        case traceFocusDynamicEq: return segmentOfChart (eqChapters, chartNumber);
        case traceFocusReverb: return segmentOfChart (reverbChapters, chartNumber);
        case traceFocusLimiter: return segmentOfChart (limiterChapters, chartNumber);
        case traceFocusSaturation: return segmentOfChart (saturationChapters, chartNumber);
        case traceFocusMultibandComp: return segmentOfChart (multibandChapters, chartNumber);
        // Compressors and any trace kind not named above use the compressor table.
        default: return segmentOfChart (compChapters, chartNumber);
    }
}

// The marker is found regardless of case. For example, "Trend up. Measured: 3 dB" gives "3 dB".
// Text without the marker gives an empty string.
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

    // The maker and its separator are added only when the maker is non-empty.
    return targetMaker.isEmpty() ? targetName : targetName + "  /  " + targetMaker;
}

juce::String pageStatusLine (int pageIndex, int pageCount, const juce::String& subtitle, const TraceReportSnapshot& snapshot)
{
    // Counted as the summary's tiles count the chapters: the summary page is none of them.
    auto line = pageIndex <= 0 ? juce::String ("Summary") : juce::String (pageIndex) + " / " + juce::String (juce::jmax (pageCount - 1, 1));

    if (subtitle.isNotEmpty())
        line << "  |  " << subtitle;

    // What the user waits for: the share done and the time left at the render's pace, not the program's length.
    if (snapshot.traceRunning && snapshot.traceProgress < 0.999f)
    {
        line << "  |  " << formatPercent (snapshot.traceProgress) << "% done";

        // A negative estimate means none is known, so the time part is left out.
        if (snapshot.traceSecondsLeft >= 0.0f)
            line << ", " << formatDuration (snapshot.traceSecondsLeft) << " left";

        // A report measures one setting: the user hears why the progress went back to the start.
        if (snapshot.traceRestartedFor.isNotEmpty())
            line << "  |  Restarted: " << snapshot.traceRestartedFor << " changed";
    }
    else if (isTraceFinished (snapshot))
        line << "  |  Complete";

    return line;
}

juce::String heardOutputNote (int outcome, int outputMode)
{
    // The mode is clamped to 0 or 1 before indexing the names. Any outcome other than the two
    // handled cases gives empty text.
    const auto mode = outputModeNames()[juce::jlimit (0, 1, outputMode)];

    switch (outcome)
    {
        case HeardOutput::outcomeGivenBack: return "Output back to " + mode;
        case HeardOutput::outcomeKeptAsSet: return "Output Mode kept as you set it: " + mode;
        default: return {};
    }
}

// Returns where the chart's segment ends, as a share of the whole program. For parts of 10 s, 20 s
// and 30 s (total 60) with the chart on the second part, end reaches 30 at the match, giving 0.5.
float pendingPageFraction (int traceKind, int chartNumber)
{
    const auto* segment = chapterSegment (traceKind, chartNumber);
    const auto total = fullTraceDurationSeconds (traceKind);

    // A chart without a chapter of its own needs the whole program.
    if (segment == nullptr || total <= 0.0)
        return 1.0f;

    auto end = 0.0;

    for (const auto& part : fullTraceTimetable (traceKind))
    {
        // The matching part's seconds are added before the name test, so the result marks the end
        // of the segment, not its start.
        end += part.seconds;

        if (juce::String (part.name) == segment)
            return (float) juce::jlimit (0.0, 1.0, end / total);
    }

    // A segment name that is not in the timetable falls back to needing the whole program.
    return 1.0f;
}

juce::String pendingPageText (const ReportPage& page, const TraceReportSnapshot& snapshot)
{
    // The share of the program at which this chart's segment is fully rendered.
    const auto required = pendingPageFraction (snapshot.traceFocus, page.chartNumber);
    const auto progress = snapshot.traceProgress;
    auto text = page.title + "\n";

    // Only a trace that runs is rendering: an idle, stopped or finished one says what to do instead.
    if (! snapshot.traceRunning)
    {
        text << "This page's chart needs a finished " << traceDisplayName (snapshot.traceFocus) << ".\n"
             << "Run Analyze to render it.";
        return text;
    }

    // The wall-clock time left, shared out by the program's progress: the render keeps one pace.
    const auto secondsUntil = [&snapshot, progress] (float fraction)
    {
        const auto left = 1.0f - progress;
        return left > 0.0f ? snapshot.traceSecondsLeft * juce::jlimit (0.0f, 1.0f, (fraction - progress) / left) : 0.0f;
    };
    const auto remaining = [&] (float fraction)
    {
        // Without an estimate (negative seconds left), no remaining time is shown.
        return snapshot.traceSecondsLeft >= 0.0f ? "   Remaining: " + formatDuration (secondsUntil (fraction)) : juce::String();
    };

    // Below the segment's end, the page is still waiting for its chapter, and the time shown runs
    // until that chapter ends.
    if (progress < required)
    {
        text << "This page needs its trace chapter to finish before the chart is meaningful.\n"
             << "Current: " << formatPercent (progress) << "%   Required: " << formatPercent (required) << "%" << remaining (required) << "\n"
             << "Brivolan is rendering the trace internally.";
        return text;
    }

    // The chapter is rendered, but the report is evaluated once, from the whole capture.
    text << "This page's chapter is rendered; its chart opens when the report is evaluated at the end of the trace.\n"
         << "Current: " << formatPercent (progress) << "%" << remaining (1.0f) << "\n"
         << "Brivolan is rendering the trace internally.";
    return text;
}

juce::String summaryTileStimulusLine (const ReportPage& page, const juce::String& trendText)
{
    const auto chart = page.chartNumber;

    // Charts 16 to 22 and 27 to 33 show the measured part of the trend text, which is empty when
    // the trend has no "Measured: " marker.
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
        // The band-burst variant of chart 25 is recognised only by an exact match of the page's
        // subtitle.
        case 25: return page.subtitle == bandBurstPumpingSubtitle ? "Each band's movement under its steady tone burst suggests pumping." : "Steady noise movement suggests pumping.";
        case 26: return "Quiet recovery after a loud burst shows low-level release.";
        // Charts without a fixed sentence, including 9 and those below it, show the page's own
        // subtitle.
        default: return page.subtitle;
    }
}

// Each line names a report key, followed by text from orNotMeasured built from the read value and
// its formatted form.
juce::String metricProvenanceText (const TraceReportSnapshot& snapshot)
{
    // The figures named by report keys are the report's own: the live readings a trace ends
    // with are no trace result. What the report does not hold is said so.
    const auto reported = [&snapshot] (const char* sectionName, const char* key)
    { return readFloat (findMeasuredBehavior (snapshot, sectionName), key); };

    juce::StringArray lines;

    // EQ and dynamic EQ traces list impulse figures, and every other trace type lists compressor
    // figures. The trailing lines of each branch are fixed descriptions, not values.
    if (snapshot.traceFocus == traceFocusEq || snapshot.traceFocus == traceFocusDynamicEq)
    {
        const auto samples = reported ("impulse", "latency_samples");
        const auto peakHz = reported ("impulse", "magnitude_peak_frequency_hz");
        const auto peakDb = reported ("impulse", "magnitude_peak_db");
        const auto latencyMs = reported ("impulse", "latency_ms");
        lines.add ("impulse.latency_samples: " + orNotMeasured (samples, formatFixed (samples, 0)));
        lines.add ("impulse.magnitude_peak_frequency_hz: " + orNotMeasured (peakHz, formatFrequency (peakHz)));
        lines.add ("impulse.magnitude_peak_db: " + orNotMeasured (peakDb, formatSignedDb (peakDb)));
        lines.add ("phase/group_delay.latency_ms: " + orNotMeasured (latencyMs, formatMilliseconds (latencyMs)));
        // This figure comes from the snapshot itself, not from a report section.
        lines.add ("declared_vs_measured.mae_db: " + orNotMeasured (snapshot.eqModelMeanAbsDiffDb, formatSignedDb (snapshot.eqModelMeanAbsDiffDb)));
        lines.add ("level_dependency: high/low sweep STFT ratio after trace completes");
    }
    else
    {
        const auto threshold = reported ("static_curve", "threshold_like_db");
        const auto ratio = reported ("static_curve", "ratio_like");
        const auto slope = reported ("static_curve", "slope_above_threshold");
        const auto attack = reported ("short_burst", "attack_63_percent_ms");
        const auto release = reported ("short_burst", "release_63_percent_ms");
        lines.add ("static_curve.threshold_like_db: " + orNotMeasured (threshold, formatSignedDb (threshold)));
        lines.add ("static_curve.ratio_like: " + orNotMeasured (ratio, formatRatio (ratio)));
        lines.add ("static_curve.slope_above_threshold: " + orNotMeasured (slope, formatSignificant (slope, 3, 3)));
        lines.add ("short_burst.attack_63_percent_ms: " + orNotMeasured (attack, formatMilliseconds (attack)));
        lines.add ("short_burst.release_63_percent_ms: " + orNotMeasured (release, formatMilliseconds (release)));
        lines.add ("short_burst.off_residual_peak/rms/tail: measured from selected off window");
        lines.add ("level_ramp.hysteresis_width_db: measured from ascending/descending ramp");
        lines.add ("click_train.median_peak_gain_change_db: computed from trace events");
        lines.add ("soft_click_train.median_peak_gain_change_db: computed from trace events");
        lines.add ("pink_noise_burst.pumping_depth_db: measured inside inner-on broadband region");
    }

    const auto& report = snapshot.reportJson;

    // The captured-parameter count is added only when that field is an array. Otherwise the line
    // is absent.
    if (report.isObject() && report["captured_parameters"].isArray())
        lines.add ("Captured parameters: " + juce::String (report["captured_parameters"].size()));

    // The lines are joined with newlines, and the text ends with one more newline.
    return lines.joinIntoString ("\n") + "\n";
}
