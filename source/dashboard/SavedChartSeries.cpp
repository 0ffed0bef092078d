/*
 * Maps chart numbers to the report sections and keys that a saved trace's curves are read from,
 * with their axis titles and default y ranges. getSavedChartSeries builds a chart's axis
 * description from its table row and the live chart's dispatch entry. getSavedOverlaySeries picks
 * the series to overlay: a per-chart list for multi-series charts, otherwise the row's single key
 * pair. savedCurvesOfChart reads those series out of a report, and savedChartRange sizes the axes
 * around the resulting curves. The attack and release charts (10 and 26) read per-response curves
 * or a burst fallback instead of plain arrays.
 */
#include "dashboard/SavedChartSeries.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"

#include <cmath>

namespace
{
/** One row of the saved-chart table; its keys are also the chart's single overlay series. */
struct SavedChartRow
{
    int chart;
    const char* section;
    const char* xKey;
    const char* yKey;
    // The default y range: used as it stands when no curve has an extent, and widened or replaced
    // depending on fitY.
    float yMin, yMax;
    const char* xLabel;
    const char* yLabel;
    // logX selects the 20 Hz to 20 kHz frequency axis treatment in savedChartXRange. fitY lets the
    // y range follow the data instead of widening the defaults.
    bool logX, fitY;
};

// Key and label texts that several rows share.
constexpr auto frequency = "curve_frequency_hz";
constexpr auto frequencyLabel = "Frequency (Hz)";
constexpr auto levelReduction = "curve_level_reduction_db";
constexpr auto gainReduction = "Gain reduction (dB)";
constexpr auto clickLevels = "level_values_dbfs_peak";
constexpr auto clickChange = "median_leakage_vs_low_level_gain_db";
constexpr auto peakChange = "Peak level change (dB)";
constexpr auto gainChange = "Gain change (dB)";

// clang-format off
constexpr SavedChartRow savedChartRows[] {
    { 1, "impulse", frequency, "magnitude_curve_db", -24.0f, 24.0f, frequencyLabel, "dB", true, false },
    { 2, "impulse", frequency, "phase_curve_rad", -12.0f, 12.0f, frequencyLabel, "rad", true, false },
    { 3, "impulse", frequency, "group_delay_curve_ms", -10.0f, 10.0f, frequencyLabel, "ms", true, false },
    { 4, "impulse", "impulse_time_ms", "impulse_response", -1.0f, 1.0f, "Time after impulse (ms)", "Normalized amplitude", false, false },
    { 5, "pink_noise_average_spectral_change", frequency, "curve_db", -12.0f, 12.0f, frequencyLabel, "Level change (dB)", true, false },
    { 6, "sweep_magnitude_response", frequency, "curve_db", -24.0f, 24.0f, frequencyLabel, "dB", true, false },
    { 7, "level_dependency", frequency, "difference_curve_db", -12.0f, 12.0f, frequencyLabel, "High-low dB", true, false },
    { 9, "static_curve", "measured_input_rms_db", "measured_output_rms_db", -60.0f, 0.0f, "Input RMS level (dBFS)", "Output RMS level (dBFS)", false, true },
    { 10, "short_burst", "curve_time_sec", levelReduction, -1.0f, 1.0f, "Time after event (ms)", gainReduction, false, true },
    { 11, "click_train", clickLevels, clickChange, -1.0f, 1.0f, "Input click peak level (dBFS)", peakChange, false, true },
    { 12, "soft_click_train", clickLevels, clickChange, -1.0f, 1.0f, "Input click peak level (dBFS)", peakChange, false, true },
    { 13, "soft_transient_train", clickLevels, clickChange, -1.0f, 1.0f, "Input transient peak level (dBFS)", peakChange, false, true },
    { 14, "low_transient_recovery", "curve_time_sec", levelReduction, -1.0f, 1.0f, "Time after hot transient sequence (s)", gainReduction, false, true },
    { 15, "loudness_steps", "drive_db", "output_crest_db", -6.0f, 12.0f, "Drive (dB)", "Output crest factor (dB)", false, true },
    { 16, "sine_1k", "input_rms_dbfs", "gain_change_db", -18.0f, 12.0f, "Input RMS (dBFS)", gainChange, false, true },
    { 17, "frequency_dependent_transfer", "drive_db_1000hz", "gain_change_db_1000hz", -18.0f, 12.0f, "Drive (dB)", gainChange, false, true },
    { 18, "two_tone_imd", "drive_db", "gain_change_db", -18.0f, 12.0f, "Drive (dB)", gainChange, false, true },
    { 19, "hf_aliasing", "event_index", "peak_gain_change_db", -18.0f, 12.0f, "HF event index", "Peak gain change (dB)", false, true },
    { 20, "transient_shape", "level_dbfs_peak", "peak_gain_change_db", -18.0f, 12.0f, "Transient peak level (dBFS)", "Peak gain change (dB)", false, true },
    { 21, "pink_noise_tone_shift", "drive_db", "gain_change_db", -18.0f, 12.0f, "Pink-noise drive (dB)", gainChange, false, true },
    { 22, "dc_offset_asymmetry", "row_index", "output_mean", -0.15f, 0.15f, "Offset / level row", "Mean sample value", false, true },
    { 23, "long_burst", "curve_time_sec", levelReduction, -1.0f, 1.0f, "Recovery time after sustained tones (s)", gainReduction, false, true },
    { 24, "level_ramp", "ascending_input_rms_dbfs", "ascending_output_rms_dbfs", -64.0f, -4.0f, "Input RMS level (dBFS)", "Output RMS level (dBFS)", false, true },
    { 25, "pink_noise_burst", "curve_time_sec", levelReduction, -1.0f, 1.0f, "Time around broadband burst (s)", gainReduction, false, true },
    { 26, "release_floor_burst", "curve_time_sec", levelReduction, -1.0f, 1.0f, "Time after event (ms)", gainReduction, false, true },
    { 27, "impulse", "decay_time_sec", "decay_curve_db", -80.0f, 5.0f, "Time after impulse (s)", "Relative level / decay (dB)", false, false },
    { 28, "impulse", "decay_time_sec", "decay_curve_db", -80.0f, 5.0f, "Time after impulse (s)", "Integrated decay (dB)", false, false },
    { 29, "impulse", "late_frequency_hz", "late_relative_db", -36.0f, 12.0f, frequencyLabel, "Relative level (dB)", true, false },
    { 30, "short_noise_burst", "curve_time_sec", "tail_envelope_db", -80.0f, 5.0f, "Time after burst (s)", "Relative tail level (dB)", false, false },
    { 31, "band_decay", "band_1_time_sec", "band_1_envelope_db", -80.0f, 5.0f, "Time after impulse (s)", "Relative band envelope (dB)", false, false },
    { 32, "stereo", "time_sec", "left_waveform", -1.0f, 1.0f, "Time in stereo tail window (s)", "Tail waveform", false, false },
    { 33, "impulse_train", "event_0_time_sec", "event_0_envelope_db", -80.0f, 5.0f, "Time after each impulse (s)", "Tail envelope (dB)", false, false },
};
// clang-format on

const SavedChartRow* findSavedChartRow (int chartNumber)
{
    // A linear search where the first matching row wins. Chart numbers the table lacks, such as 8,
    // give null, and callers then return nothing.
    for (const auto& row : savedChartRows)
        if (row.chart == chartNumber)
            return &row;

    return nullptr;
}

/** Charts that overlay several series of their section rather than the table's one. */
std::vector<SavedOverlaySeries> multiSeriesOverlay (int chartNumber)
{
    // These charts overlay the listed series instead of their row's single pair. Widths grow along
    // each list, so later series draw heavier. The two level-ramp series share dash index 1 and
    // differ only by alpha and width.
    switch (chartNumber)
    {
        case 17:
            return { { "frequency_dependent_transfer", "drive_db_100hz", "gain_change_db_100hz", accentCyan, 1.8f, 0 },
                { "frequency_dependent_transfer", "drive_db_1000hz", "gain_change_db_1000hz", accentViolet, 2.2f, 1 },
                { "frequency_dependent_transfer", "drive_db_8000hz", "gain_change_db_8000hz", accentAmber, 1.8f, 2 } };
        case 24:
            return { { "level_ramp", "ascending_input_rms_dbfs", "ascending_output_rms_dbfs", accentViolet.withAlpha (0.72f), 1.8f, 1 },
                { "level_ramp", "descending_input_rms_dbfs", "descending_output_rms_dbfs", accentViolet, 2.2f, 1 } };
        case 27:
            return { { "impulse", "curve_time_sec", "rms_envelope_db", accentCyan, 1.8f, 0 },
                { "impulse", "decay_time_sec", "decay_curve_db", accentAmber, 2.2f, 1 } };
        case 29:
            return { { "impulse", "early_frequency_hz", "early_relative_db", accentCyan, 1.6f, 0 },
                { "impulse", "mid_frequency_hz", "mid_relative_db", accentGreen, 1.8f, 1 },
                { "impulse", "late_frequency_hz", "late_relative_db", accentViolet, 2.2f, 2 } };
        case 31:
            return { { "band_decay", "band_0_time_sec", "band_0_envelope_db", accentCyan, 1.6f, 0 },
                { "band_decay", "band_1_time_sec", "band_1_envelope_db", accentGreen, 1.8f, 1 },
                { "band_decay", "band_2_time_sec", "band_2_envelope_db", accentAmber, 2.2f, 2 } };
        case 32:
            return { { "stereo", "time_sec", "left_waveform", accentCyan, 1.8f, 0 },
                { "stereo", "time_sec", "right_waveform", accentViolet, 2.2f, 1 } };
        case 33:
            return { { "impulse_train", "event_0_time_sec", "event_0_envelope_db", accentCyan, 1.5f, 0 },
                { "impulse_train", "event_1_time_sec", "event_1_envelope_db", accentGreen, 1.7f, 1 },
                { "impulse_train", "event_2_time_sec", "event_2_envelope_db", accentAmber, 1.9f, 2 },
                { "impulse_train", "event_3_time_sec", "event_3_envelope_db", accentViolet, 2.2f, 3 } };
        default:
            return {};
    }
}

juce::Range<float> savedChartXRange (const std::vector<SavedCurve>& curves, bool logX)
{
    // A log axis starts from 20 Hz to 20 kHz, so its range always holds that band. A linear axis
    // starts empty (+inf, -inf), so the curves alone decide.
    auto low = logX ? 20.0f : std::numeric_limits<float>::infinity();
    auto high = logX ? 20000.0f : -std::numeric_limits<float>::infinity();

    if (const auto extent = curvesExtent (savedPointsOf (curves), logX))
    {
        low = juce::jmin (low, extent->x.getStart());
        high = juce::jmax (high, extent->x.getEnd());
    }

    // A linear chart with no extent still holds the infinities, and one with a single x value has
    // low equal to high; both fall back to 0 to 1 (or 20 Hz to 20 kHz on a log axis).
    if (! std::isfinite (low) || ! std::isfinite (high) || low >= high)
    {
        low = logX ? 20.0f : 0.0f;
        high = logX ? 20000.0f : 1.0f;
    }

    if (logX)
    {
        // The log start is clamped to 1 to 20000, and the end is at least twice the start. For
        // example, an extent starting at 0.5 Hz gives low 1; a low of 20000 gives high 40000.
        low = low < 1.0f ? 1.0f : juce::jmin (low, 20000.0f);
        high = juce::jmax (high, 2.0f * low);
    }

    return { low, high };
}

juce::Range<float> savedChartYRange (const std::vector<SavedCurve>& curves, const SavedChartSeries& series)
{
    const auto extent = curvesExtent (savedPointsOf (curves));

    // No curve has any points to measure, so the row's default range is used.
    if (! extent)
        return { series.defaultYMin, series.defaultYMax };

    auto low = extent->y.getStart(), high = extent->y.getEnd();

    // Fitted: the whole of every saved curve, a quantile range would cut off the events they hold.
    // Fixed: the defaults, widened where a curve goes beyond them.
    if (! series.fitYToData)
        return widenRangeToHold ({ series.defaultYMin, series.defaultYMax }, low, high);

    // As tall as the live chart would draw it: a flat curve is not blown up into a zigzag of noise.
    if (high - low < series.minYSpan)
    {
        const auto middle = 0.5f * (low + high);
        low = middle - 0.5f * series.minYSpan;
        high = middle + 0.5f * series.minYSpan;
    }

    // The padding is 18% of the span, with the span floored at 0.2 and the pad at 0.1. For
    // example, a curve from -3.1 to -2.9 with a minYSpan of 1 becomes -3.5 to -2.5, and a pad of
    // 0.18 gives -3.68 to -2.32.
    const auto pad = juce::jmax (juce::jmax (high - low, 0.2f) * 0.18f, 0.1f);
    return { low - pad, high + pad };
}

SavedCurve curveOfSeries (PairedArrays points, const SavedOverlaySeries& series)
{
    // Colour, width and dash index come from the series; the last member is left at its default.
    return { std::move (points), series.colour, series.width, series.seriesIndex, {} };
}
} // namespace

std::optional<SavedChartSeries> getSavedChartSeries (const juce::var& report, int chartNumber)
{
    const auto* row = findSavedChartRow (chartNumber);

    if (row == nullptr)
        return std::nullopt;

    SavedChartSeries series;
    // A report without this section leaves a void section for readers to treat as empty.
    series.section = getMeasuredSection (report, row->section);
    series.xKey = row->xKey;
    series.yKey = row->yKey;
    series.defaultYMin = row->yMin;
    series.defaultYMax = row->yMax;
    series.xLabel = row->xLabel;
    series.yLabel = row->yLabel;
    series.logX = row->logX;
    series.fitYToData = row->fitY;

    // The live chart's least height where it fits y to its data; where it sets none, 12 dB for a
    // level curve (as a static curve that does not spread gets), else 1 dB.
    const auto* live = findChartDispatchEntry (chartNumber);
    // For example, chart 24's label ends in "(dBFS)", so it gets 12 dB when its live entry sets no
    // minimum; a "Gain change (dB)" label gets 1 dB.
    series.minYSpan = live != nullptr && live->minYSpan > 0.0f ? live->minYSpan : (series.yLabel.endsWith ("(dBFS)") ? 12.0f : 1.0f);

    // The attack and release charts show ms from the event, as their live charts do: after it
    // where the saved trace has responses to draw, around it where its burst curve stands in.
    if (chartNumber == 10 || chartNumber == 26)
        series.xLabel = hasDrawableResponse (series.section, chartNumber == 10, true) ? "Time after event (ms)" : "Time around event (ms)";

    return series;
}

ChartRange savedChartRange (const SavedChartSeries& series, const std::vector<SavedCurve>& curves)
{
    const auto x = savedChartXRange (curves, series.logX);
    const auto y = savedChartYRange (curves, series);
    return { x.getStart(), x.getEnd(), y.getStart(), y.getEnd() };
}

std::vector<SavedOverlaySeries> getSavedOverlaySeries (int chartNumber)
{
    // The multi-series list takes precedence even where the chart also has a table row, as charts
    // 17 and 24 do.
    if (auto several = multiSeriesOverlay (chartNumber); ! several.empty())
        return several;

    if (const auto* row = findSavedChartRow (chartNumber))
        return { { row->section, row->xKey, row->yKey, accentViolet, 2.2f, 1 } };

    return {};
}

std::vector<SavedCurve> savedCurvesOfChart (const juce::var& report, int chartNumber, SavedUnits units)
{
    std::vector<SavedCurve> curves;
    const auto attackRelease = chartNumber == 10 || chartNumber == 26;

    for (const auto& series : getSavedOverlaySeries (chartNumber))
    {
        const auto section = getMeasuredSection (report, series.section);

        // Chart 29's saved spectra get the same smoothing as paintTailSpectrumChart applies to the
        // live ones, so the two compare like for like.
        if (chartNumber == 29)
        {
            // The tail spectra are drawn smoothed, the saved ones as the current ones.
            auto spectrum = readPairedArrays (section, series.xKey, series.yKey);
            spectrum.y = smoothSpectrumCurve (spectrum.y);
            curves.push_back (curveOfSeries (std::move (spectrum), series));
        }
        else if (! attackRelease)
        {
            curves.push_back (curveOfSeries (readPairedArrays (section, series.xKey, series.yKey), series));
        }
        else if (units == SavedUnits::liveResponses || (units == SavedUnits::savedChart && hasDrawableResponse (section, chartNumber == 10, true)))
        {
            for (const auto& response : readResponseSeries (section, chartNumber == 10, true))
            {
                if (! response.drawable())
                    continue;

                // Each response up to its own view, as its own chart shows it.
                const auto end = attackReleaseXMax ({ response });
                PairedArrays shown;

                for (size_t i = 0; i < juce::jmin (response.curve.times.size(), response.curve.gains.size()); ++i)
                {
                    if (response.curve.times[i] >= 0.0f && response.curve.times[i] <= end)
                    {
                        shown.x.push_back (response.curve.times[i]);
                        shown.y.push_back (response.curve.gains[i]);
                    }
                }

                curves.push_back (curveOfSeries (std::move (shown), series));
            }
        }
        else if (const auto fallback = burstFallbackCurve (section, chartNumber == 26))
        {
            curves.push_back (curveOfSeries ({ fallback->timesMs, fallback->gains }, series));
        }
    }

    return curves;
}

std::vector<size_t> savedSeriesMarkerPoints (size_t count)
{
    // The step is a fifth of the count, but at least 2. For example, 23 points give a step of 4
    // and marks at 0, 4, 8, 12, 16 and 20; 3 points give marks at 0 and 2; 0 points give none.
    const auto step = juce::jmax (count / 5, (size_t) 2);
    std::vector<size_t> marked;

    for (size_t i = 0; i < count; i += step)
        marked.push_back (i);

    return marked;
}
