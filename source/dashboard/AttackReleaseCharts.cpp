// The attack and release charts of the compressor and limiter chapters.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "numbers/NumberText.h"

#include <cmath>
#include <optional>

namespace
{
constexpr auto gainReductionTitle = "Gain reduction (dB)";

bool isAttack (const ResponseSeries& series)
{
    return series.name.startsWithIgnoreCase ("attack");
}

/** "Attack ..." for the attack series, "Release ..." for the other. */
juce::String seriesWord (const ResponseSeries& series, const char* rest)
{
    return juce::String (isAttack (series) ? "Attack " : "Release ") + rest;
}

/** The section marks the series' crossings unreliable (the release under either name its sections use). */
bool markedUnreliable (const ResponseSeries& series, const juce::var& section)
{
    const auto marked = [&section] (const char* key)
    { return holdsKey (section, key) && ! readBool (section, key); };

    if (isAttack (series))
        return marked ("attack_measurement_is_reliable");

    return marked ("release_measurement_is_reliable") || marked ("is_release_measurement_reliable");
}

/**
    When the series reaches `percent` ("63" or "90"). A section that times its crossings itself
    decides, so that the box and the page's sentence quote one figure, and none the section
    marks unreliable; only a section without such figures leaves it to the drawn curve.
*/
std::optional<float> crossingOf (const ResponseSeries& series, const juce::var& section, const char* percent, float level)
{
    const auto key = juce::String (isAttack (series) ? "attack_" : "release_") + percent + "_percent_ms";

    if (! holdsKey (section, key))
        return crossingTime (series.curve, level);

    const auto reported = readFloat (section, key);

    if (markedUnreliable (series, section) || ! std::isfinite (reported))
        return std::nullopt;

    return reported;
}

/** The series' gains at their own times within the visible x range, and its 90 % and 63 % crossings (their lines are obstacles for the value box). */
bool paintResponseSeries (ChartCanvas& canvas, juce::Graphics& g, const PlotMapping& mapping, juce::Rectangle<float> grid, const ResponseSeries& series, const juce::var& section, std::vector<LegendValueRow>& rows, std::vector<std::vector<juce::Point<float>>>& lines)
{
    const auto& curve = series.curve;
    const auto n = juce::jmin (curve.times.size(), curve.responses.size(), curve.gains.size());

    if (n <= 1)
        return false;

    const auto& visible = mapping.range;
    std::vector<juce::Point<float>> points, shown;

    // Each gain at its own instant: the times, responses and gains were trimmed together. The
    // chart is a window in time: what lies beyond it is not drawn.
    for (size_t i = 0; i < n; ++i)
    {
        const auto t = curve.times[i], gain = curve.gains[i];

        if (! std::isfinite (t) || ! std::isfinite (gain))
        {
            points.push_back ({ std::nanf (""), std::nanf ("") });
            continue;
        }

        points.push_back (mapping.point (t, gain));

        if (t >= visible.x0 && t <= visible.x1 && gain >= visible.y0 && gain <= visible.y1)
            shown.push_back (points.back());
    }

    const auto path = pathOfRuns (curveRuns (points, mapping.plot));

    if (path.isEmpty())
        return false;

    strokeCurve (g, path, series.colour.brighter (0.25f), 1.8f);
    canvas.recordCurve (shown);

    for (const auto& [level, percent] : { std::pair<float, const char*> { 0.9f, "90" }, { 0.632f, "63" } })
    {
        const auto t = crossingOf (series, section, percent, level);

        if (! t)
            continue;

        if (*t >= visible.x0 && *t <= visible.x1)
        {
            const auto x = mapping.x (*t);
            drawRule (g, { x, grid.getY(), x, grid.getBottom() }, series.colour.withAlpha (0.48f), 1.2f);
            lines.push_back (lineObstacle ({ x, grid.getY() }, { x, grid.getBottom() }));
        }

        rows.push_back ({ seriesWord (series, percent) + "%", formatMilliseconds (*t), series.colour });
    }

    if (const auto delta = readFloat (series.object, "delta_db"); std::isfinite (delta))
        rows.push_back ({ seriesWord (series, "depth"), formatDbAdaptive (std::abs (delta)), getBandMovementColour (std::abs (delta)) });

    return true;
}

/** The measured gain reduction around the burst when no response curve can be drawn; true when it drew a curve. */
bool paintBurstGainReductionCurve (ChartCanvas& canvas, juce::Graphics& g, const BurstFallback& fallback, const juce::var& section, juce::Rectangle<float> grid)
{
    const auto plot = narrowedPlot (grid);
    const auto visible = canvas.registerAxes (fallback.range, grid, plot, false, g);
    const PlotMapping mapping { plot, visible, false, false };
    std::vector<juce::Point<float>> points;
    std::vector<float> shownGains;

    for (size_t i = 0; i < fallback.timesMs.size(); ++i)
    {
        const auto t = fallback.timesMs[i];
        const auto gain = fallback.gains[i];
        points.push_back (mapping.point (t, gain));

        if (t >= visible.x0 && t <= visible.x1 && gain >= visible.y0 && gain <= visible.y1)
            shownGains.push_back (gain);
    }

    const auto path = pathOfRuns (curveRuns (points, plot));

    {
        const ScopedPlotClip clip (g, grid);
        strokeCurve (g, path, accentAmber.brighter (0.2f), 1.6f);
        canvas.recordCurve (points);
    }

    std::vector<LegendValueRow> rows;

    for (const auto& [key, name] : { std::pair<const char*, const char*> { "steady_gr_like_db", "Steady GR" }, { "floor_gr_like_db", "Floor GR" } })
        if (const auto value = readFloat (section, key); std::isfinite (value))
            rows.push_back ({ name, formatDbAdaptive (value), textSecondary });

    if (! shownGains.empty())
    {
        const auto swing = findMaxFinite (shownGains) - findMinFinite (shownGains);
        rows.push_back ({ "Visible swing", formatDbAdaptive (swing), getBandMovementColour (swing) });
    }

    canvas.paintSavedCurves (g);
    paintLegendBoxAt (g, placeLegendBox (grid, (int) rows.size(), canvas.curves()), rows);
    canvas.legend = { { "Measured gain reduction", accentAmber } };
    canvas.paintAxisLabels (g, "Time around event (ms)", gainReductionTitle);
    return ! path.isEmpty();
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
            rows.push_back ({ seriesWord (s, "delta"), formatDbAdaptive (delta), getBandMovementColour (std::abs (delta)) });
    }

    if (const auto steady = readFloat (section, "steady_gr_like_db"); std::isfinite (steady))
        rows.push_back ({ "Steady GR", formatDbAdaptive (steady), textSecondary });

    canvas.message = reason.isNotEmpty() ? reason : juce::String ("No reliable response curve for this trace.");
    drawFittedChartText (g, canvas.message, insetNotBelowZero (grid, 26.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.9f), juce::Justification::centred, 3);
    paintLegendBox (g, grid, rows, false);
}
} // namespace

//==============================================================================
bool marksResponseCrossings (const juce::var& section, bool showAttack, bool showRelease)
{
    for (const auto& series : readResponseSeries (section, showAttack, showRelease))
        if (series.drawable() && (crossingOf (series, section, "63", 0.632f) || crossingOf (series, section, "90", 0.9f)))
            return true;

    return false;
}

void paintAttackReleaseChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto series = readResponseSeries (section, chart.attackOption, chart.releaseOption);

    const auto grid = reportPlotArea (area);
    if (! hasDrawableResponse (section, chart.attackOption, chart.releaseOption))
    {
        const auto releaseOnly = ! chart.attackOption && chart.releaseOption;

        if (const auto fallback = burstFallbackCurve (section, releaseOnly))
        {
            if (! paintBurstGainReductionCurve (canvas, g, *fallback, section, grid))
                paintNoResponseMessage (canvas, g, section, series, grid);

            return;
        }

        // Neither: an empty grid over a neutral range with the reason.
        canvas.registerAxes ({ 0.0f, 20.0f, -0.2f, 1.0f }, grid, narrowedPlot (grid), false, g);
        paintNoResponseMessage (canvas, g, section, series, grid);
        canvas.paintAxisLabels (g, "Time after event (ms)", gainReductionTitle);
        return;
    }

    // The chart is a window from the event to where the responses settle, the saved ones too.
    auto xMax = attackReleaseXMax (series);

    for (const auto& saved : canvas.saved)
        if (! saved.points.x.empty())
            xMax = juce::jmax (xMax, 10.0f * std::ceil (findMaxFinite (saved.points.x) / 10.0f));

    auto shown = savedPointsOf (canvas.saved);

    for (const auto& s : series)
        if (s.usable)
            shown.push_back ({ s.curve.times, s.curve.gains });

    for (auto& curve : shown)
    {
        const auto n = juce::jmin (curve.x.size(), curve.y.size());
        curve.x.resize (n);
        curve.y.resize (n);

        for (size_t i = 0; i < n; ++i)
            if (curve.x[i] < 0.0f || curve.x[i] > xMax)
                curve.x[i] = std::nanf ("");
    }

    // At least 1 dB tall: a response of hundredths of a dB stays flat rather than filling the chart.
    const auto yRange = fitYToCurves (shown, 1.0f);
    const auto visible = canvas.registerAxes ({ 0.0f, xMax, yRange.getStart(), yRange.getEnd() }, grid, narrowedPlot (grid), false, g, SavedFit::window);
    const PlotMapping mapping { narrowedPlot (grid), visible, false, false };

    std::vector<LegendValueRow> rows;
    std::vector<LegendEntry> keys;
    auto obstacles = canvas.curves();

    {
        const ScopedPlotClip clip (g, grid);

        for (const auto& s : series)
            if (s.usable && paintResponseSeries (canvas, g, mapping, grid, s, section, rows, obstacles))
                keys.push_back ({ s.name, s.colour });
    }

    // Where no curve (current or saved) or crossing line runs: a box over the tail would hide it.
    canvas.paintSavedCurves (g);
    obstacles.insert (obstacles.end(), canvas.curves().begin(), canvas.curves().end());
    paintLegendBoxAt (g, placeLegendBox (grid, (int) rows.size(), obstacles, {}, true), rows);
    canvas.legend = keys;
    canvas.paintAxisLabels (g, "Time after event (ms)", gainReductionTitle);
}
