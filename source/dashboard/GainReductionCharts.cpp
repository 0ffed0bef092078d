// The section-curve, gain-reduction and band-pumping charts.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportReaders.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>
#include <limits>

namespace
{

/** What the section chart draws over its grid: the plot mapping, the grid, and the visible ranges. */
struct SectionPlot
{
    PlotMapping mapping;
    juce::Rectangle<float> grid;
};

void paintEventWindow (juce::Graphics& g, const SectionPlot& plot, const juce::String& label, const EventWindow& window)
{
    const auto& visible = plot.mapping.range;

    if (label.isEmpty() || window.end <= window.start || window.start >= visible.x1 || window.end <= visible.x0)
        return;

    const auto& grid = plot.grid;
    const auto a = plot.mapping.x (window.start);
    const auto b = plot.mapping.x (window.end);
    const auto width = juce::jmax (b - a, 2.0f);

    g.setColour (accentCyan.withAlpha (0.08f));
    g.fillRect (juce::Rectangle<float> { a, grid.getY(), width, grid.getHeight() });

    if (const auto chipWidth = juce::jmin (width - 6.0f, 120.0f); chipWidth >= 42.0f)
    {
        paintChip (g, { a + 1.0f, grid.getY() + 4.0f, juce::jmax (chipWidth + 4.0f, 0.0f), 16.0f }, 3.0f, panelFill.withAlpha (0.72f));
        drawChartText (g, label, { a + 3.0f, grid.getY() + 5.0f, chipWidth, 14.0f }, makeStyledFont (9.0f, "SemiBold"), textSecondary.withAlpha (0.9f), juce::Justification::centredLeft);
    }

    g.setColour (accentCyan.withAlpha (0.72f));
    g.drawVerticalLine ((int) std::lround (a), grid.getY(), grid.getBottom());
    g.drawVerticalLine ((int) std::lround (b), grid.getY(), grid.getBottom());
}

/** A level across the grid with its label, when it is finite and visible. */
void paintLevelLine (juce::Graphics& g, const SectionPlot& plot, float level, const juce::String& word, juce::Colour colour, float thickness, bool labelAbove)
{
    const auto& visible = plot.mapping.range;

    if (! std::isfinite (level) || level < visible.y0 || level > visible.y1)
        return;

    const auto& grid = plot.grid;
    const auto y = plot.mapping.y (level);
    drawRule (g, { grid.getX(), y, grid.getRight(), y }, colour, thickness);

    // Both labels at the left, where no value box or chip sits: one above its line, one below.
    const auto text = word + " " + formatDbAdaptive (level);
    const auto font = makeStyledFont (9.5f, "Medium");
    drawChartText (g, text, { grid.getX() + 4.0f, labelAbove ? y - 15.0f : y + 3.0f, 98.0f, 13.0f }, font, colour, juce::Justification::centredLeft);
}

void paintReliabilityChip (juce::Graphics& g, juce::Rectangle<float> grid, bool reliable)
{
    const auto colour = reliable ? accentGreen : accentAmber;
    paintChip (g, { grid.getRight() - 112.0f, grid.getY() + 6.0f, 106.0f, 17.0f }, 4.0f, colour.withAlpha (0.22f), colour.withAlpha (0.82f));
    drawChartText (g, reliable ? "release metric usable" : "edge ignored", { grid.getRight() - 107.0f, grid.getY() + 7.0f, 96.0f, 15.0f }, makeStyledFont (9.5f, "SemiBold"), textPrimary, juce::Justification::centred);
}

std::vector<LegendValueRow> pumpingRows (const juce::var& section)
{
    std::vector<LegendValueRow> rows;
    auto deepest = -std::numeric_limits<float>::infinity();

    for (const auto& band : readBandPumpingEntries (section))
    {
        rows.push_back ({ band.name, formatDbAdaptive (band.depthDb), getBandMovementColour (band.depthDb) });
        deepest = juce::jmax (deepest, band.depthDb);
    }

    if (! rows.empty())
    {
        rows.push_back ({ "Result", describeBandMovement (deepest), getBandMovementColour (deepest) });
        return rows;
    }

    const auto depth = readFloat (section, "pumping_depth_db");
    const auto steady = readFloat (section, "steady_gr_like_db");

    if (std::isfinite (depth))
        rows.push_back ({ "Pumping", formatDbAdaptive (depth), getBandMovementColour (depth) });

    if (std::isfinite (steady))
        rows.push_back ({ "Steady GR", formatDbAdaptive (steady), textSecondary });

    // A section without a reliability flag (the Limiter's low-level recovery) stands by its depth.
    if (readBool (section, "pumping_measurement_is_reliable") || ! holdsKey (section, "pumping_measurement_is_reliable"))
        rows.push_back ({ "Result", describeBandMovement (depth), getBandMovementColour (depth) });
    else
        rows.push_back ({ "Result", "limited", accentAmber });

    return rows;
}

void paintSectionMarker (juce::Graphics& g, const SectionPlot& plot, float x, const juce::String& label, juce::Colour colour, float labelY)
{
    const auto& visible = plot.mapping.range;

    if (! std::isfinite (x) || x < visible.x0 || x > visible.x1)
        return;

    const auto& grid = plot.grid;
    const auto px = plot.mapping.x (x);
    drawRule (g, { px, grid.getY(), px, grid.getBottom() }, colour.withAlpha (0.78f), 1.4f);

    const auto boxX = placeLabelBox (px + 4.0f, grid.getX(), grid.getRight(), 104.0f);
    paintChip (g, { boxX - 2.0f, labelY - 1.0f, 108.0f, 17.0f }, 3.0f, panelFill.withAlpha (0.78f));
    drawChartText (g, label, { boxX, labelY, 104.0f, 15.0f }, makeStyledFont (9.3f, "SemiBold"), textPrimary, juce::Justification::centredLeft);
}

/** The attack times count from the window's start, the release times from its end. */
void paintEdgeMarkers (juce::Graphics& g, const SectionPlot& plot, const juce::var& section, const EventWindow& window)
{
    const auto& grid = plot.grid;
    const struct
    {
        const char* key;
        const char* words;
        bool fromEnd;
        juce::Colour colour;
        float labelY;
    } markers[] {
        { "attack_63_percent_ms", "attack 63% ", false, accentCyan, grid.getY() + 24.0f },
        { "attack_90_percent_ms", "attack 90% ", false, accentCyan.brighter (0.18f), grid.getY() + 42.0f },
        { "release_63_percent_ms", "release 63% ", true, accentGreen, grid.getBottom() - 42.0f },
        { "release_90_percent_ms", "release 90% ", true, accentGreen.brighter (0.18f), grid.getBottom() - 24.0f },
    };

    for (const auto& marker : markers)
    {
        const auto ms = readFloat (section, marker.key);
        const auto x = (marker.fromEnd ? window.end : window.start) + ms * 0.001f;
        paintSectionMarker (g, plot, x, marker.words + formatMilliseconds (ms), marker.colour, marker.labelY);
    }
}

void paintSectionSeries (juce::Graphics& g, const std::vector<juce::Point<float>>& points, const juce::Path& path, juce::Colour colour, float swing)
{
    const auto width = swing < 0.05f ? 2.6f : 2.1f;
    const auto step = decimationStep (points.size(), 220);

    strokeDecimatedSegments (g, points, step, width + 2.0f, panelFill.brighter (0.78f).withAlpha (0.86f));
    strokeDecimatedSegments (g, points, step, width, colour.withAlpha (0.98f));
    strokeCurve (g, path, panelFill.brighter (0.72f).withAlpha (0.7f), width + 1.4f);
    strokeCurve (g, path, swing < 0.05f ? colour.withAlpha (0.96f) : colour, width);

    if (swing < 0.08f)
        fillDots (g, points, decimationStep (points.size(), 48), 3.8f, colour.brighter (0.18f).withAlpha (0.98f));
}

/** The x range of a section curve's finite points: one unit wide when they do not spread. */
ChartRange sectionCurveRange (const PairedArrays& curve, const ChartDispatchEntry& chart)
{
    ChartRange range = chart.range;
    auto found = false;

    for (size_t i = 0; i < curve.size(); ++i)
    {
        const auto x = curve.x[i];

        if (! std::isfinite (x))
            continue;

        range.x0 = found ? juce::jmin (range.x0, x) : x;
        range.x1 = found ? juce::jmax (range.x1, x) : x;
        found = true;
    }

    if (range.x1 <= range.x0)
        range.x1 = range.x0 + 1.0f;

    return range;
}
} // namespace

//==============================================================================
void paintSectionCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintSectionCurve (canvas, g, area, canvas.findMeasuredBehavior (chart.section), chart);
}

void paintSectionCurve (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const juce::var& section, const ChartDispatchEntry& chart)
{
    const auto curve = readPairedArrays (section, chart.xKey, chart.yKey);

    if (curve.size() < 2)
    {
        paintPlaceholder (canvas, g, area, chart.range, chart.xTitle, chart.yTitle);
        return;
    }

    const auto grid = reportPlotArea (area);
    const auto visible = canvas.registerAxes (sectionCurveRange (curve, chart), grid, narrowedPlot (grid), false, g);
    const SectionPlot plot { { narrowedPlot (grid), visible, false, false }, grid };
    const EventWindow window { chart.windowLabel.isNotEmpty(), chart.windowStart, chart.windowEnd, getBoundarySpikeWindowSeconds (section) };
    const auto edgeRule = holdsKey (section, "is_release_measurement_reliable");

    paintEventWindow (g, plot, chart.windowLabel, window);
    paintLevelLine (g, plot, readFloat (section, "floor_gr_like_db"), "floor", accentCyan.withAlpha (0.55f), 0.8f, false);
    paintLevelLine (g, plot, readFloat (section, "steady_gr_like_db"), "steady", textSecondary.withAlpha (0.58f), 0.85f, true);

    std::vector<juce::Point<float>> points;
    auto lowest = 0.0f, highest = 0.0f;

    for (auto i : selectSectionCurvePoints (curve, window, edgeRule))
    {
        const auto y = curve.y[i];
        lowest = points.empty() ? y : juce::jmin (lowest, y);
        highest = points.empty() ? y : juce::jmax (highest, y);
        points.push_back (plot.mapping.point (curve.x[i], y));
    }

    if (points.size() >= 2)
    {
        const ScopedPlotClip clip (g, grid);
        paintSectionSeries (g, points, clippedStraightPath (points, plot.mapping.plot), chart.colour, highest - lowest);
    }
    else
    {
        canvas.message = holdsKey (section, "pumping_depth_db") ? "Flat broadband response; pumping is below visible scale." : "No measurable envelope shape after boundary rejection";
        drawFittedChartText (g, canvas.message, insetNotBelowZero (grid, 24.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.88f), juce::Justification::centred, 2);
    }

    // Marks and boxes over the curve, so that it never crosses their text.
    if (edgeRule)
        paintReliabilityChip (g, grid, readBool (section, "is_release_measurement_reliable"));

    if (chart.windowLabel.isNotEmpty() && chart.windowEnd > chart.windowStart)
        paintEdgeMarkers (g, plot, section, window);

    if (holdsKey (section, "pumping_depth_db"))
    {
        // Where the curve leaves it more room: a box over the curve's events would hide them.
        const auto rows = pumpingRows (section);
        paintLegendBox (g, grid, rows, valueBoxFitsBetterAtBottom (points, grid, (int) rows.size()));
    }

    canvas.legend = { { "Measured curve", chart.colour } };
    canvas.paintAxisLabels (g, chart.xTitle, chart.yTitle);
}

void paintGainReductionTimeChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& row)
{
    const auto section = canvas.findMeasuredBehavior (row.section);
    auto chart = row;

    // The curve's times count from the selected burst's start: the window is that burst, as long
    // as the section names it. A section that does not (the Limiter's pink-noise segment) gets none
    // rather than a window where its event is not.
    if (chart.windowLabel.isNotEmpty())
    {
        const auto start = readFloat (section, "selected_burst_start_sec");
        const auto end = readFloat (section, "selected_burst_end_sec");

        if (std::isfinite (start) && std::isfinite (end) && end > start)
            chart.windowEnd = chart.windowStart + (end - start);
        else
            chart.windowLabel = {};
    }

    const EventWindow window { chart.windowLabel.isNotEmpty(), chart.windowStart, chart.windowEnd, getBoundarySpikeWindowSeconds (section) };
    const auto range = computeGainReductionRange (readFloatArrayByPosition (section["curve_time_sec"]),
        readFloatArrayByPosition (section["curve_level_reduction_db"]),
        window,
        readFloat (section, "steady_gr_like_db"),
        readFloat (section, "floor_gr_like_db"),
        chart.range.y1);

    auto curve = chart;
    curve.xKey = "curve_time_sec";
    curve.yKey = "curve_level_reduction_db";
    curve.range.y0 = range.bottom;
    curve.range.y1 = range.top;
    curve.yTitle = "Measured gain reduction (dB)";
    curve.colour = accentAmber;
    paintSectionCurve (canvas, g, area, section, curve);
}

bool paintBandPumpingChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto entries = readBandPumpingEntries (section);

    if (entries.empty())
        return false;

    const auto grid = reportPlotArea (area);
    const auto visible = canvas.registerCategoryAxes (bandPumpingRange (entries), grid, g);
    const PlotMapping mapping { grid, visible, false, false };
    canvas.paintAxisLabels (g, {}, "Pumping depth by band (dB)");

    const auto barWidth = bandBarWidth (grid.getWidth(), entries.size());
    const auto barFont = makeStyledFont (10.0f, "SemiBold");
    auto deepest = 0.0f;

    for (size_t k = 0; k < entries.size(); ++k)
    {
        const auto& entry = entries[k];
        const auto colour = getBandMovementColour (std::abs (entry.depthDb));
        const auto centreX = mapping.x ((float) k + 1.0f);
        const auto top = juce::jlimit (grid.getY(), grid.getBottom(), mapping.y (entry.depthDb));
        const juce::Rectangle<float> bar { centreX - barWidth / 2.0f, top, barWidth, grid.getBottom() - top };

        g.setColour (colour.withAlpha (0.34f));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (colour.withAlpha (0.86f));
        g.drawRoundedRectangle (bar, 3.0f, 1.2f);

        const auto depthText = formatDbAdaptive (entry.depthDb);
        drawChartText (g, depthText, { centreX - 38.0f, juce::jmax (top - 17.0f, grid.getY() + 2.0f), 76.0f, 14.0f }, barFont, textPrimary, juce::Justification::centred);
        drawChartText (g, entry.name, { centreX - 42.0f, grid.getBottom() + 3.0f, 84.0f, 15.0f }, barFont, textSecondary, juce::Justification::centred);

        // The steady level only where it falls inside the depth scale.
        if (entry.hasSteadyGr && entry.steadyGrDb >= visible.y0 && entry.steadyGrDb <= visible.y1)
        {
            const auto y = mapping.y (entry.steadyGrDb);
            drawRule (g, { centreX - 0.68f * barWidth, y, centreX + 0.68f * barWidth, y }, textSecondary.withAlpha (0.72f), 1.4f);
        }

        deepest = juce::jmax (deepest, entry.depthDb);
    }

    // The bars read their own values; the verdict goes to the legend area, where no bar reaches.
    canvas.legend = { { "Band pumping: " + describeBandMovement (deepest), getBandMovementColour (deepest) } };
    return true;
}
