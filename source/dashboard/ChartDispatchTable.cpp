/*
 * Maps each report chart number to the painter that draws it and the data that painter reads:
 * section name, keys, ranges, axis titles, colours, series, event window and options. Each row
 * maker fills only the fields its kind of painter uses and leaves the rest at the entry's
 * defaults. The table is built from those makers once, on the first lookup. Two painters here wrap
 * shared ones. The level-dependency chart adds a band box on a Dynamic EQ trace. The pumping chart
 * tries the per-band view on a Multiband Comp trace and otherwise paints the broadband
 * gain-reduction curve.
 */
#include "dashboard/ChartDispatchTable.h"

#include "dashboard/ChartLabels.h"
#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "drawing/InterfacePalette.h"
#include "report/TraceCatalogue.h"

#include <cmath>
#include <limits>

namespace
{
// Only x0 and x1 are read from it in this file; each frequency row supplies its own y range.
constexpr ChartRange frequencyAxis { 20.0f, 20000.0f, 0.0f, 1.0f }; // the x range a frequency chart shows without data

/**
    A band's largest movement as the chart draws it, with its sign: the point of the difference
    curve in [lowHz, highHz) farthest from 0 dB (the report keeps only its size). The report's
    size when the curve has no point in the band.
*/
float signedBandPeak (const juce::var& section, float lowHz, float highHz, float reportedSize)
{
    const auto curve = readPairedArrays (section, "curve_frequency_hz", "difference_curve_db");
    // Starting at NaN means the first finite point in the band always replaces it, since any
    // comparison with NaN is false and the test is negated. After that, a point replaces the peak
    // only when strictly larger in size, so of -3, +2 and -3 dB the first -3 is kept.
    auto peak = std::numeric_limits<float>::quiet_NaN();

    // The band is half-open, so a point at exactly 250 Hz counts for mid, not low.
    for (size_t i = 0; i < curve.size(); ++i)
        if (curve.isFinitePair (i) && curve.x[i] >= lowHz && curve.x[i] < highHz && ! (std::abs (curve.y[i]) <= std::abs (peak)))
            peak = curve.y[i];

    // With no finite point in the band the unsigned reported size is returned, and that may itself
    // be NaN.
    return std::isfinite (peak) ? peak : reportedSize;
}

/** A Dynamic EQ's level-dependency chart ends with the box of its three bands' movement. */
void paintLevelDependencyChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    // The curve, axes and the chart's own legend come first; the band box is drawn over them
    // afterwards.
    paintFrequencyCurveChart (canvas, g, area, chart);

    // Only a Dynamic EQ trace gets the band box; every other trace keeps the plain frequency
    // chart.
    if (canvas.snapshot.traceFocus != traceFocusDynamicEq)
        return;

    const auto bands = canvas.findMeasuredBehavior (chart.section)["band_summary"];

    // A section without a band_summary object leaves the chart with no box at all rather than
    // empty rows.
    if (! bands.isObject())
        return;

    // Each band's largest movement: the curve's extremes, which the page's sentence quotes too
    // (a narrow dip hardly moves a band's mean).
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto lowSize = readFloat (bands, "low_peak_abs_db");
    const auto midSize = readFloat (bands, "mid_peak_abs_db");
    const auto highSize = readFloat (bands, "high_peak_abs_db");
    const auto anyMeasured = std::isfinite (lowSize) || std::isfinite (midSize) || std::isfinite (highSize);
    // Result is the largest finite band size, or NaN when none is finite; for example, low 1.5,
    // mid missing and high 3.0 give 3.0.
    const auto result = anyMeasured ? findMaxFinite ({ lowSize, midSize, highSize }) : std::numeric_limits<float>::quiet_NaN();

    // Signed as drawn (and as the sentence writes them): a band the loud sweep cuts reads below
    // 0 dB in its box as on its curve.
    const auto low = signedBandPeak (section, 20.0f, 250.0f, lowSize);
    const auto mid = signedBandPeak (section, 250.0f, 2500.0f, midSize);
    const auto high = signedBandPeak (section, 2500.0f, 22000.0f, highSize);

    // Values show the signed peaks, but each dot colour comes from the unsigned size, so a cut and
    // a boost of equal size share a colour. The four rows stay within the box's five-row limit.
    const std::vector<LegendValueRow> rows { { "Low", formatSignedDb (low), getBandMovementColour (lowSize) },
        { "Mid", formatSignedDb (mid), getBandMovementColour (midSize) },
        { "High", formatSignedDb (high), getBandMovementColour (highSize) },
        { "Result", describeBandMovement (result), getBandMovementColour (result) } };

    // Over every curve, where none of them (current or saved) runs.
    canvas.paintSavedCurves (g);
    // The box is placed clear of the curves the canvas has recorded, inside the plot of the same
    // area the chart was drawn in.
    paintLegendBoxAt (g, placeLegendBox (reportPlotArea (area), (int) rows.size(), canvas.curves()), rows);
}

/** A Multiband Comp trace shows its bands' pumping where it has them; everything else the broadband curve. */
void paintPumpingChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    // The && short-circuits, so the band painter runs only on a Multiband Comp trace; when it
    // returns false the broadband chart is painted instead.
    if (canvas.snapshot.traceFocus == traceFocusMultibandComp && paintBandPumpingChart (canvas, g, area, chart))
        return;

    paintGainReductionTimeChart (canvas, g, area, chart);
}

//==============================================================================
// Row makers, one per kind of painter.

ChartDispatchEntry frequencyCurve (int chart, ChartPainter painter, const char* section, const char* yKey, float yMin, float yMax, float minYSpan, const char* yTitle, const char* legendName, juce::Colour colour)
{
    // The x key is fixed to the frequency array, and x spans 20 Hz to 20 kHz; y bounds, the
    // minimum fitted span, titles and colour come from the caller.
    ChartDispatchEntry entry;
    entry.chartNumber = chart;
    entry.painter = painter;
    entry.section = section;
    entry.xKey = "curve_frequency_hz";
    entry.yKey = yKey;
    entry.range = { frequencyAxis.x0, frequencyAxis.x1, yMin, yMax };
    entry.minYSpan = minYSpan;
    entry.yTitle = yTitle;
    entry.legendName = legendName;
    entry.colour = colour;
    return entry;
}

// Every field except the chart number and painter stays at its default, the section name included.
ChartDispatchEntry ownSection (int chart, ChartPainter painter)
{
    ChartDispatchEntry entry;
    entry.chartNumber = chart;
    entry.painter = painter;
    return entry;
}

ChartDispatchEntry sectionByName (int chart, ChartPainter painter, const char* section)
{
    auto entry = ownSection (chart, painter);
    entry.section = section;
    return entry;
}

// Both flags pass through to paintAttackReleaseChart; chart 26 turns on only the release option.
ChartDispatchEntry attackRelease (int chart, const char* section, bool attackOption, bool releaseOption)
{
    auto entry = sectionByName (chart, paintAttackReleaseChart, section);
    entry.attackOption = attackOption;
    entry.releaseOption = releaseOption;
    return entry;
}

ChartDispatchEntry gainReduction (int chart, ChartPainter painter, const char* section, float emptyXMin, float emptyXMax, float defaultTop, const char* xTitle, const char* windowLabel, float windowStart, float windowEnd)
{
    auto entry = sectionByName (chart, painter, section);
    // y always starts at -0.2 and tops out at defaultTop, while the x bounds come from the caller.
    // The rows with an empty window label pass a 0-to-0 window.
    entry.range = { emptyXMin, emptyXMax, -0.2f, defaultTop };
    entry.xTitle = xTitle;
    entry.windowLabel = windowLabel;
    entry.windowStart = windowStart;
    entry.windowEnd = windowEnd;
    return entry;
}

ChartDispatchEntry sectionCurve (int chart, const char* section, const char* xKey, const char* yKey, ChartRange range, float minYSpan, const char* xTitle, const char* yTitle, juce::Colour colour)
{
    auto entry = sectionByName (chart, paintSectionCurveChart, section);
    entry.xKey = xKey;
    entry.yKey = yKey;
    entry.range = range;
    entry.minYSpan = minYSpan;
    entry.xTitle = xTitle;
    entry.yTitle = yTitle;
    entry.colour = colour;
    return entry;
}

ChartDispatchEntry multiSeries (int chart, const char* section, std::vector<ChartSeriesSpec> series, ChartRange range, float minYSpan, const char* xTitle, const char* yTitle)
{
    auto entry = sectionByName (chart, paintMultiSeriesChart, section);
    // The by-value list is moved into the entry, so it is not copied a second time.
    entry.series = std::move (series);
    entry.range = range;
    entry.minYSpan = minYSpan;
    entry.xTitle = xTitle;
    entry.yTitle = yTitle;
    return entry;
}

/** Levels falling over time to a floor (envelopes and decays): the range ends where they reach it. */
ChartDispatchEntry fallingToFloor (ChartDispatchEntry entry)
{
    // Takes a finished row by value and only sets decay. fitRange then uses the decay window and
    // skips the minYSpan fit, which these rows leave at 0 anyway.
    entry.decay = true;
    return entry;
}

std::vector<ChartDispatchEntry> makeChartDispatchTable()
{
    // Chart 4 is built by hand because no maker fits it: it has no section or keys, a linear
    // 0-to-1 x range and a fixed -1-to-1 y range.
    ChartDispatchEntry impulseWaveform;
    impulseWaveform.chartNumber = 4; // the report's impulse (the live one without a report), linear x
    impulseWaveform.painter = paintTimeValueChart;
    impulseWaveform.range = { 0.0f, 1.0f, -1.0f, 1.0f };
    impulseWaveform.yTitle = "Normalized amplitude";
    impulseWaveform.legendName = "Impulse response";
    impulseWaveform.colour = accentCyan;

    // Rows are listed in chart order, 1 to 33 each once. Lookup compares numbers rather than
    // positions, so a repeated number would only ever find its first row.
    return {
        frequencyCurve (1, paintFrequencyCurveChart, "impulse", "magnitude_curve_db", -24.0f, 24.0f, 12.0f, "dB", "Magnitude (impulse)", accentCyan),
        frequencyCurve (2, paintFrequencyCurveChart, "impulse", "phase_curve_rad", -12.0f, 12.0f, 0.5f, "rad", "Phase (impulse)", accentAmber),
        frequencyCurve (3, paintFrequencyCurveChart, "impulse", "group_delay_curve_ms", -10.0f, 10.0f, 1.0f, "ms", "Group delay (impulse)", accentGreen),
        impulseWaveform,
        frequencyCurve (5, paintFrequencyCurveChart, "pink_noise_average_spectral_change", "curve_db", -12.0f, 12.0f, 12.0f, "Level change (dB)", "Change under pink noise", accentCyan),
        frequencyCurve (6, paintFrequencyCurveChart, "sweep_magnitude_response", "curve_db", -24.0f, 24.0f, 12.0f, "dB", "Magnitude (sweep)", accentCyan),
        frequencyCurve (7, paintLevelDependencyChart, "level_dependency", "difference_curve_db", -12.0f, 12.0f, 2.0f, "High-low dB", "Loud sweep less quiet sweep", accentAmber),
        ownSection (8, paintResidualChart),
        ownSection (9, paintStaticCurveChart),
        attackRelease (10, "short_burst", true, true),
        sectionByName (11, paintClickPeakChart, "click_train"),
        sectionByName (12, paintClickPeakChart, "soft_click_train"),
        sectionByName (13, paintClickPeakChart, "soft_transient_train"),
        gainReduction (14, paintGainReductionTimeChart, "low_transient_recovery", 0.0f, 7.5f, 8.0f, "Time after hot transient sequence (s)", "", 0.0f, 0.0f),
        sectionCurve (15, "loudness_steps", "drive_db", "output_crest_db", { -6.0f, 12.0f, 0.0f, 30.0f }, 3.0f, "Drive (dB)", "Output crest factor (dB)", accentAmber),
        sectionCurve (16, "sine_1k", "input_rms_dbfs", "gain_change_db", { -42.0f, 6.0f, -18.0f, 12.0f }, 2.0f, "Input RMS (dBFS)", "Gain change (dB)", accentCyan),
        multiSeries (17, "frequency_dependent_transfer", { { "100 Hz", "drive_db_100hz", "gain_change_db_100hz", accentCyan }, { "1 kHz", "drive_db_1000hz", "gain_change_db_1000hz", accentViolet }, { "8 kHz", "drive_db_8000hz", "gain_change_db_8000hz", accentAmber } }, { -30.0f, 6.0f, -18.0f, 12.0f }, 2.0f, "Drive (dB)", "Gain change (dB)"),
        sectionCurve (18, "two_tone_imd", "drive_db", "gain_change_db", { -24.0f, 6.0f, -18.0f, 12.0f }, 2.0f, "Drive (dB)", "Gain change (dB)", accentGreen),
        sectionCurve (19, "hf_aliasing", "event_index", "peak_gain_change_db", { 1.0f, 20.0f, -18.0f, 12.0f }, 2.0f, "HF event index", "Peak gain change (dB)", accentAmber),
        sectionCurve (20, "transient_shape", "level_dbfs_peak", "peak_gain_change_db", { -18.0f, 6.0f, -18.0f, 12.0f }, 2.0f, "Transient peak level (dBFS)", "Peak gain change (dB)", accentAmber),
        sectionCurve (21, "pink_noise_tone_shift", "drive_db", "gain_change_db", { -24.0f, 6.0f, -18.0f, 12.0f }, 2.0f, "Pink-noise drive (dB)", "Gain change (dB)", accentGreen),
        multiSeries (22, "dc_offset_asymmetry", { { "Input mean", "row_index", "input_mean", accentCyan }, { "Output mean", "row_index", "output_mean", accentViolet } }, { 1.0f, 12.0f, -0.15f, 0.15f }, 0.02f, "Offset / level row", "Mean sample value"),
        gainReduction (23, paintGainReductionTimeChart, "long_burst", 0.0f, 40.5f, 7.0f, "Recovery time after sustained tones (s)", "", 0.0f, 0.0f),
        ownSection (24, paintLevelRampChart),
        gainReduction (25, paintPumpingChart, "pink_noise_burst", -0.5f, 2.0f, 5.5f, "Time around broadband burst (s)", "noise on", 0.0f, 0.5f),
        attackRelease (26, "release_floor_burst", false, true),
        fallingToFloor (multiSeries (27, "impulse", { { "RMS envelope", "curve_time_sec", "rms_envelope_db", accentCyan }, { "Schroeder decay", "decay_time_sec", "decay_curve_db", accentAmber } }, { 0.0f, 4.0f, -80.0f, 5.0f }, 0.0f, "Time after impulse (s)", "Relative level / decay (dB)")),
        ownSection (28, paintDecayCurveChart),
        ownSection (29, paintTailSpectrumChart),
        fallingToFloor (sectionCurve (30, "short_noise_burst", "curve_time_sec", "tail_envelope_db", { 0.0f, 4.0f, -80.0f, 5.0f }, 0.0f, "Time after burst (s)", "Relative tail level (dB)", accentGreen)),
        fallingToFloor (multiSeries (31, "band_decay", { { "Low 125 Hz", "band_0_time_sec", "band_0_envelope_db", accentCyan }, { "Mid 1 kHz", "band_1_time_sec", "band_1_envelope_db", accentGreen }, { "High 8 kHz", "band_2_time_sec", "band_2_envelope_db", accentAmber } }, { 0.0f, 2.5f, -80.0f, 5.0f }, 0.0f, "Time after impulse (s)", "Relative band envelope (dB)")),
        ownSection (32, paintStereoChart),
        fallingToFloor (multiSeries (33, "impulse_train", { { "0.5 s impulse", "event_0_time_sec", "event_0_envelope_db", accentCyan }, { "3.0 s impulse", "event_1_time_sec", "event_1_envelope_db", accentGreen }, { "5.5 s impulse", "event_2_time_sec", "event_2_envelope_db", accentAmber }, { "8.0 s impulse", "event_3_time_sec", "event_3_envelope_db", accentViolet } }, { 0.0f, 2.0f, -80.0f, 5.0f }, 0.0f, "Time after impulse (s)", "Relative envelope (dB)")),
    };
}
} // namespace

const ChartDispatchEntry* findChartDispatchEntry (int chartNumber)
{
    // As a function-local static the table is built on the first call, thread-safely under C++11
    // rules, and kept for the program's life, so the pointers handed out stay valid.
    static const auto table = makeChartDispatchTable();

    // A linear scan, at most 33 comparisons per call.
    for (const auto& entry : table)
        if (entry.chartNumber == chartNumber)
            return &entry;

    // Any number without a row, such as 0 or 34, gets nullptr, which callers have to check before
    // use.
    return nullptr;
}
