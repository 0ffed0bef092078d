// The frequency-curve, impulse-waveform, residual and multi-series charts.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/ReportReaders.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace
{
/** The impulse waveform of the snapshot, or any curve given as two lists, over a linear x axis. */
void paintTimeValue (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& xs, const std::vector<float>& ys, const ChartDispatchEntry& chart, const juce::String& legendName)
{
    PairedArrays curve { xs, ys };
    const auto n = juce::jmin (xs.size(), ys.size());
    curve.x.resize (n);
    curve.y.resize (n);

    const auto plot = reportPlotArea (area);
    const auto visible = canvas.registerAxes (timeValueRange (finitePairs (curve), chart.range.y0, chart.range.y1), plot, plot, false, g);
    {
        const ScopedPlotClip clip (g, plot);
        canvas.strokeCurveAsIs (g, { plot, visible, false, false }, curve, chart.colour, 1.25f);
    }

    canvas.legend = { { legendName, chart.colour } };
    canvas.paintAxisLabels (g, "Time (ms)", chart.yTitle);
}

/** One bar of the residual chart: a level re full scale, or one relative to the input. */
struct ResidualBar
{
    const char* label;
    const char* key;
    bool fullScale;
};

constexpr ResidualBar residualBars[] { { "RMS", "residual_rms_dbfs", true }, { "Peak", "residual_peak_dbfs", true }, { "Vs input", "residual_to_input_rms_db", false } };

/** A level at the report's silent floor (-120 dBFS) is no measured level. */
bool atSilentFloor (float db) noexcept
{
    return db <= -119.95f;
}

/** A measured bar's value. */
juce::String residualBarText (const ResidualBar& bar, float value)
{
    return bar.fullScale ? formatSignedDbfs (value) : formatSignedDb (value);
}

/**
    The residual axis: -96 dB up to 0, widened to every bar's value, with room above the highest
    for its label (a silent bar has no value to place).
*/
ChartRange residualAxisRange (const std::array<float, 3>& values, float plotHeight)
{
    auto low = -96.0f, high = 0.0f;

    for (const auto v : values)
    {
        if (std::isfinite (v) && ! atSilentFloor (v))
        {
            low = juce::jmin (low, std::floor (v / 12.0f) * 12.0f);
            high = juce::jmax (high, v);
        }
    }

    constexpr auto labelRoom = 20.0f;
    const auto share = plotHeight > 2.0f * labelRoom ? labelRoom / plotHeight : 0.1f;
    return { 0.0f, 1.0f, low, (high - share * low) / (1.0f - share) };
}

/** The legend's name for a curve; a section read live names the probe it was read under instead of the trace's section. */
juce::String legendNameOf (const ChartDispatchEntry& chart, const juce::var& section, const juce::Identifier& probeKey = "probe_name")
{
    const auto probe = section.getProperty (probeKey, {}).toString();

    if (probe.isEmpty())
        return chart.legendName;

    return chart.legendName.upToFirstOccurrenceOf (" (", false, false) + " (" + probe + ")";
}

} // namespace

//==============================================================================
void paintFrequencyCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto all = readPairedArrays (section, chart.xKey, chart.yKey);
    const auto curve = finitePairs (all);
    const auto plot = reportPlotArea (area);

    if (curve.size() == 0)
    {
        const ChartAxes empty { plot, plot, 20.0f, 20000.0f, chart.range.y0, chart.range.y1, true };
        paintAxesGrid (g, empty);
        paintAxesLabels (g, empty, "Frequency (Hz)", chart.yTitle);
        canvas.message = canvas.emptyMessage();
        paintEmptyChartMessage (g, plot, canvas.message);
        return;
    }

    const auto range = canvas.fitRange (chart, frequencyCurveRange (curve, chart.range.y0, chart.range.y1), { curve }).range;
    const auto visible = canvas.registerAxes (range, plot, plot, true, g);
    {
        const ScopedPlotClip clip (g, plot);
        canvas.strokeCurveAsIs (g, { plot, visible, true, false }, all, chart.colour, 1.35f);
    }

    canvas.legend = { { legendNameOf (chart, section), chart.colour } };
    canvas.paintAxisLabels (g, "Frequency (Hz)", chart.yTitle);
}

void paintTimeValueChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    // The impulse the report keeps: the live one keeps changing with whatever the host plays
    // after the trace, which is not what the trace measured nor what its file holds.
    const auto impulse = canvas.findMeasuredBehavior ("impulse");

    if (const auto kept = readPairedArrays (impulse, "impulse_time_ms", "impulse_response"); kept.size() > 0)
    {
        paintTimeValue (canvas, g, area, kept.x, kept.y, chart, legendNameOf (chart, impulse, "impulse_probe_name"));
        return;
    }

    // Without a report (linked readings), the live impulse: all 0 when the probe placed none.
    const auto& snapshot = canvas.snapshot;
    const auto isZero = [] (float value)
    { return value == 0.0f; };

    // The recorder's readings hold every impulse it may draw: one left out (placed while its
    // delay still measures) is not drawn from the snapshot either.
    if (showsPairReadings (snapshot) || std::all_of (std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse), isZero))
    {
        const auto x0 = snapshot.impulseTimeMs[0], x1 = snapshot.impulseTimeMs[curveSizes::impulse - 1];
        paintPlaceholder (canvas, g, area, { x0, x1 > x0 ? x1 : x0 + 1.0f, chart.range.y0, chart.range.y1 }, "Time (ms)", chart.yTitle);
        return;
    }

    paintTimeValue (canvas,
        g,
        area,
        { std::begin (snapshot.impulseTimeMs), std::end (snapshot.impulseTimeMs) },
        { std::begin (snapshot.impulseResponse), std::end (snapshot.impulseResponse) },
        chart,
        chart.legendName);
}

void paintResidualChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("residual");

    const auto noteHeight = juce::jmin (area.getHeight(), 34.0f);
    const auto remaining = area.getHeight() - noteHeight;
    const auto gap = juce::jmin (remaining, 8.0f);
    const juce::Rectangle<float> plot { area.getX() + 50.0f, area.getY() + 50.0f, juce::jmax (area.getWidth() - 72.0f, 0.0f), juce::jmax (remaining - gap - 83.0f, 0.0f) };
    const auto bottom = plot.getBottom();
    const auto silentRms = atSilentFloor (readFloatOrDefault (section, "residual_rms_dbfs", 0.0f));

    // Each level is silent only where it lies at the floor itself: a residual whose RMS is lost
    // below it can still hold a measured peak. Its RMS is then no level relative to the input
    // either (the floor less the input), so that bar is silent with it.
    std::array<float, std::size (residualBars)> values {};
    std::array<bool, std::size (residualBars)> silent {};

    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = readFloatOrDefault (section, residualBars[i].key, std::nanf (""));
        silent[i] = residualBars[i].fullScale ? atSilentFloor (values[i]) : silentRms;
        values[i] = silent[i] ? std::nanf ("") : values[i];
    }

    // Bars by category: registered so that hiding the current trace covers them as it covers curves.
    const auto range = canvas.registerCategoryAxes (residualAxisRange (values, plot.getHeight()), plot, g);
    canvas.paintAxisLabels (g, {}, "Level (dBFS), vs input (dB)");

    const auto barWidth = plot.getWidth() / 5.0f;
    const auto span = juce::jmax (range.y1 - range.y0, 0.001f);
    const auto valueFont = makeStyledFont (10.5f, "SemiBold");

    for (size_t i = 0; i < std::size (residualBars); ++i)
    {
        const auto value = values[i];

        if (! std::isfinite (value) && ! silent[i])
            continue;

        const auto left = plot.getX() + plot.getWidth() * (0.22f + 0.28f * (float) i) - barWidth / 2.0f;
        const auto top = silent[i] ? bottom : bottom - juce::jlimit (0.0f, 1.0f, (value - range.y0) / span) * plot.getHeight();

        g.setColour ((i == 2 ? accentAmber : accentCyan).withAlpha (0.86f));
        g.fillRoundedRectangle ({ left, top, barWidth, bottom - top }, 4.0f);

        // The value above its bar, inside the plot: within the bar's top where a zoom leaves no room.
        const auto text = silent[i] ? juce::String ("silent") : residualBarText (residualBars[i], value);
        const auto labelTop = juce::jlimit (plot.getY() + 1.0f, juce::jmax (plot.getY() + 1.0f, bottom - 15.0f), top - 17.0f);
        drawChartText (g, text, { left - 18.0f, labelTop, barWidth + 36.0f, 14.0f }, valueFont, textPrimary, juce::Justification::centred);
        drawChartText (g, residualBars[i].label, { left - 18.0f, bottom + 2.0f, barWidth + 36.0f, 14.0f }, makeStyledFont (10.5f, "Medium"), textSecondary, juce::Justification::centred);
    }

    const auto noteTop = area.getBottom() - noteHeight;
    drawFittedChartText (g,
        "Residual is summarized as aligned subtraction level. It is not a frequency curve until residual FFT is measured separately.",
        { area.getX() + 10.0f, noteTop + 3.0f, juce::jmax (area.getWidth() - 20.0f, 0.0f), juce::jmax (noteHeight - 6.0f, 0.0f) },
        makeStyledFont (11.0f, "Medium"),
        textSecondary.withAlpha (0.88f),
        juce::Justification::centredLeft,
        2);
}

void paintMultiSeriesChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintMultiSeries (canvas, g, area, canvas.findMeasuredBehavior (chart.section), chart);
}

void paintMultiSeries (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const juce::var& section, const ChartDispatchEntry& chart)
{
    const auto data = collectMultiSeries (section, chart.series, chart.range);

    if (data.series.empty())
    {
        paintPlaceholder (canvas, g, area, chart.range, chart.xTitle, chart.yTitle);
        return;
    }

    std::vector<PairedArrays> curves;

    for (const auto& series : data.series)
        curves.push_back (series.points);

    const auto [range, fit] = canvas.fitRange (chart, data.range, curves);

    const auto plot = reportPlotArea (area);
    const auto narrowed = narrowedPlot (plot);
    const auto visible = canvas.registerAxes (range, plot, narrowed, false, g, fit);
    const PlotMapping mapping { narrowed, visible, false, false };
    std::vector<LegendEntry> entries;

    {
        const ScopedPlotClip clip (g, plot);

        for (size_t k = 0; k < data.series.size(); ++k)
        {
            const auto& series = data.series[k];
            const auto points = mapPoints (mapping, series.points);
            const auto path = pathOfRuns (curveRuns (points, narrowed));

            // Once, through every point; the casing in the series' own dashes, so that a series
            // drawn over an equal one leaves it to be seen in its gaps.
            strokeSeriesPath (g, path, panelFill.brighter (0.72f).withAlpha (0.62f), (int) k, 2.0f, false);
            strokeSeriesPath (g, path, series.colour, (int) k, 1.25f, false);

            // A flat series would vanish into the grid: dots keep it visible.
            if (findMaxFinite (series.points.y) - findMinFinite (series.points.y) < 0.12f)
                fillDots (g, pointsInside (points, narrowed), decimationStep (points.size(), 48), 2.6f, series.colour.brighter (0.16f));

            canvas.recordCurve (fit == SavedFit::window ? pointsInside (points, narrowed) : points);
            entries.push_back ({ series.label, series.colour, (int) k });
        }
    }

    canvas.legend = entries;
    canvas.paintAxisLabels (g, chart.xTitle, chart.yTitle);
}
