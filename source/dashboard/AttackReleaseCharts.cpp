// The attack and release charts of the compressor and limiter chapters.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>

namespace
{
constexpr auto gainReductionTitle = "Gain reduction (dB)";

/** "Attack ..." for the attack series, "Release ..." for the other. */
juce::String seriesWord (const ResponseSeries& series, const char* rest)
{
    return juce::String (series.name.startsWithIgnoreCase ("attack") ? "Attack " : "Release ") + rest;
}

juce::String decibelText (float value)
{
    return juce::String (value, decimalsByMagnitude (value)) + " dB";
}

/** The series' gains at their own times within the visible x range, and its 90 % and 63 % crossings. */
bool paintResponseSeries (juce::Graphics& g, const PlotMapping& mapping, juce::Rectangle<float> grid, const ResponseSeries& series, std::vector<LegendValueRow>& rows)
{
    const auto& curve = series.curve;
    const auto n = juce::jmin (curve.times.size(), curve.responses.size(), curve.gains.size());

    if (n <= 1)
        return false;

    const auto& visible = mapping.range;
    std::vector<juce::Point<float>> points;

    // Each gain at its own instant: the times, responses and gains were trimmed together.
    for (size_t i = 0; i < n; ++i)
    {
        const auto t = curve.times[i];

        if (std::isfinite (t) && std::isfinite (curve.gains[i]) && t >= visible.x0 && t <= visible.x1)
            points.push_back (mapping.point (t, curve.gains[i]));
    }

    if (points.empty())
        return false;

    strokeCurve (g, straightPath (points), series.colour.brighter (0.25f), 1.8f);

    for (const auto& [level, percent] : { std::pair<float, const char*> { 0.9f, "90%" }, { 0.632f, "63%" } })
    {
        const auto t = crossingTime (curve, level);

        if (! t)
            continue;

        const auto x = mapping.x (*t);
        drawRule (g, { x, grid.getY(), x, grid.getBottom() }, series.colour.withAlpha (0.48f), 1.2f);
        rows.push_back ({ seriesWord (series, percent), juce::String (*t, 1) + " ms", series.colour });
    }

    if (const auto delta = readFloat (series.object, "delta_db"); std::isfinite (delta))
        rows.push_back ({ seriesWord (series, "depth"), decibelText (std::abs (delta)), getBandMovementColour (std::abs (delta)) });

    return true;
}

/** The measured gain reduction around the burst when no response curve can be drawn; true when it drew a curve. */
bool paintBurstGainReductionCurve (ChartCanvas& canvas, juce::Graphics& g, const juce::var& section, bool releaseOnly, juce::Rectangle<float> grid)
{
    const auto fallback = burstFallbackCurve (section, releaseOnly);

    if (! fallback)
        return false;

    const auto visible = canvas.registerPlot (fallback->range, narrowedPlot (grid), false);
    const PlotMapping mapping { narrowedPlot (grid), visible, false, true };
    std::vector<juce::Point<float>> points;
    std::vector<float> shownGains;

    for (size_t i = 0; i < fallback->timesMs.size(); ++i)
    {
        const auto t = fallback->timesMs[i];
        const auto gain = fallback->gains[i];

        if (t >= visible.x0 && t <= visible.x1 && gain >= visible.y0 && gain <= visible.y1)
        {
            points.push_back (mapping.point (t, gain));
            shownGains.push_back (gain);
        }
    }

    {
        const ScopedPlotClip clip (g, grid);
        strokeCurve (g, straightPath (points), accentAmber.brighter (0.2f), 1.6f);
    }

    std::vector<LegendValueRow> rows;

    for (const auto& [key, name] : { std::pair<const char*, const char*> { "steady_gr_like_db", "Steady GR" }, { "floor_gr_like_db", "Floor GR" } })
        if (const auto value = readFloat (section, key); std::isfinite (value))
            rows.push_back ({ name, decibelText (value), textSecondary });

    if (! shownGains.empty())
    {
        const auto swing = findMaxFinite (shownGains) - findMinFinite (shownGains);
        rows.push_back ({ "Visible swing", decibelText (swing), getBandMovementColour (swing) });
    }

    paintLegendBox (g, grid, rows, false);
    paintChartLegendCopy (g, grid, { { "Measured gain reduction", accentAmber } });
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, "Time around event (ms)", gainReductionTitle, 0, 1);
    return ! points.empty();
}

/** Neither a response nor the burst curve: the reason, and the figures the section still has. */
void paintNoResponseMessage (ChartCanvas& canvas, juce::Graphics& g, const juce::var& section, const std::vector<ResponseSeries>& series, juce::Rectangle<float> grid)
{
    juce::String reason;
    std::vector<LegendValueRow> rows;

    for (const auto& s : series)
    {
        if (reason.isEmpty())
            reason = s.object["reason"].toString();

        if (const auto delta = readFloat (s.object, "delta_db"); std::isfinite (delta))
            rows.push_back ({ seriesWord (s, "delta"), decibelText (delta), getBandMovementColour (std::abs (delta)) });
    }

    if (const auto steady = readFloat (section, "steady_gr_like_db"); std::isfinite (steady))
        rows.push_back ({ "Steady GR", decibelText (steady), textSecondary });

    canvas.message = reason.isNotEmpty() ? reason : juce::String ("No reliable response curve for this trace.");
    drawFittedChartText (g, canvas.message, insetNotBelowZero (grid, 26.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.9f), juce::Justification::centred, 3);
    paintLegendBox (g, grid, rows, false);

    const auto& visible = canvas.interaction.view.visible;
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, "Time after event (ms)", gainReductionTitle, 0, 1);
}
} // namespace

//==============================================================================
void paintAttackReleaseChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto series = readResponseSeries (section, chart.attackOption, chart.releaseOption);
    const auto edgeRule = holdsKey (section, "is_release_measurement_reliable");

    const auto grid = reportPlotArea (area);
    paintChartGrid (g, grid);

    const auto xMax = attackReleaseXMax (series);
    const auto yRange = attackReleaseYRange (series, xMax, edgeRule);
    const auto visible = canvas.registerPlot ({ 0.0f, xMax, yRange.getStart(), yRange.getEnd() }, narrowedPlot (grid), false);
    const PlotMapping mapping { narrowedPlot (grid), visible, false, true };

    const auto anyDrawable = std::any_of (series.begin(), series.end(), [] (const ResponseSeries& s)
        { return s.drawable(); });

    if (! anyDrawable)
    {
        if (! paintBurstGainReductionCurve (canvas, g, section, ! chart.attackOption && chart.releaseOption, grid))
            paintNoResponseMessage (canvas, g, section, series, grid);

        return;
    }

    std::vector<LegendValueRow> rows;
    std::vector<LegendEntry> keys;

    {
        const ScopedPlotClip clip (g, grid);

        for (const auto& s : series)
            if (s.usable && paintResponseSeries (g, mapping, grid, s, rows))
                keys.push_back ({ s.name, s.colour });
    }

    paintLegendBox (g, grid, rows, true);
    paintChartLegendCopy (g, grid, keys);
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, "Time after event (ms)", gainReductionTitle, 0, 1);
}
