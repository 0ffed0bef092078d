// The static-curve, level-ramp and click charts of the dynamics chapters.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportReaders.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "report/TraceCatalogue.h"

#include <cmath>

namespace
{
// The axis titles are shared by the placeholders and the axis labels of the static-curve and
// level-ramp charts, so an empty chart carries the same titles as a drawn one.
constexpr auto inputLevelTitle = "Input RMS level (dBFS)";
constexpr auto outputLevelTitle = "Output RMS level (dBFS)";
} // namespace

//==============================================================================
void paintStaticCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("static_curve");
    // The chart strokes `all` as read, while `curve` (only its finite pairs) decides whether
    // anything is drawn and seeds the axis range.
    const auto all = readPairedArrays (section, "measured_input_rms_db", "measured_output_rms_db");
    const auto curve = finitePairs (all);

    // With no finite pair the chart shows a placeholder spanning -60 to 0 dBFS on both axes and
    // returns before any axes are registered.
    if (curve.size() == 0)
    {
        paintPlaceholder (canvas, g, area, { -60.0f, 0.0f, -60.0f, 0.0f }, inputLevelTitle, outputLevelTitle);
        return;
    }

    // A limiter's steps are read by their peaks too: where they stop rising is its ceiling, which
    // the page's sentence quotes. Each step's output peak stands over its input RMS level.
    const auto peaks = canvas.snapshot.traceFocus == traceFocusLimiter ? readPairedArrays (section, "measured_input_rms_db", "output_peak_dbfs") : PairedArrays();
    // `extent` starts as the finite curve and gains every finite peak pair, so the range also fits
    // the peak series; outside limiter focus `peaks` is empty and the loop adds nothing.
    auto extent = curve;

    for (size_t i = 0; i < peaks.size(); ++i)
    {
        if (peaks.isFinitePair (i))
        {
            extent.x.push_back (peaks.x[i]);
            extent.y.push_back (peaks.y[i]);
        }
    }

    const auto grid = reportPlotArea (area);
    const auto plot = narrowedPlot (grid);
    // Axes are registered over the grid, but points map into the narrower plot, so strokes and
    // dots keep a margin inside the grid lines.
    const auto visible = canvas.registerAxes (staticCurveRange (extent), grid, plot, false, g);
    const PlotMapping mapping { plot, visible, false, false };
    // These are the shapes the threshold label must not cover; each line, curve and marker drawn
    // below is added in turn.
    auto obstacles = canvas.curves();

    {
        // Output = input in data space, wherever it crosses the visible ranges.
        const ScopedPlotClip clip (g, grid);

        // There is no line when the diagonal misses the visible ranges; each end maps with equal x
        // and y, e.g. a start of -60 lands at (-60, -60).
        if (const auto line = noCompressionLine (visible))
        {
            const auto a = mapping.point (line->getStart(), line->getStart());
            const auto b = mapping.point (line->getEnd(), line->getEnd());
            strokeCurve (g, pathOfRuns (curveRuns ({ a, b }, plot)), textSecondary.withAlpha (0.45f), 1.2f);
            obstacles.push_back (lineObstacle (a, b));
        }
    }

    // The marker line is drawn before the curves so they paint over it; its label waits until the
    // end so it can avoid everything drawn.
    const auto marker = thresholdMarker (readFloat (section, "threshold_like_db"), mapping, grid);

    if (marker)
    {
        g.setColour (accentCyan.withAlpha (0.72f));
        g.drawVerticalLine ((int) marker->lineX, grid.getY(), grid.getBottom());
    }

    {
        const ScopedPlotClip clip (g, grid);
        const auto points = canvas.strokeCurveAsIs (g, mapping, all, accentAmber, 1.35f);
        // Only dots inside the plot are filled, while the stroke itself is limited by the grid
        // clip.
        fillDots (g, pointsInside (points, plot), 1, 3.4f, accentAmber);
        obstacles.push_back (points);

        if (finitePairs (peaks).size() > 0)
        {
            const auto peakPoints = canvas.strokeCurveAsIs (g, mapping, peaks, accentGreen, 1.35f);
            fillDots (g, pointsInside (peakPoints, plot), 1, 3.4f, accentGreen);
            obstacles.push_back (peakPoints);
        }
    }

    // Saved curves go on top of the measured ones here, unlike the level ramp, which paints them
    // underneath.
    canvas.paintSavedCurves (g);

    if (marker)
    {
        // Beside its line, where neither the curves nor the diagonal run.
        obstacles.push_back (lineObstacle ({ marker->lineX, grid.getY() }, { marker->lineX, grid.getBottom() }));
        const auto font = makeStyledFont (9.5f, "Medium");
        // The chip is the text width rounded up plus 8 px of padding, and 14 px tall.
        const juce::Point<float> size { std::ceil (measureTextWidth (font, marker->label)) + 8.0f, 14.0f };
        // These are candidate tops for the chip: near the top, just below it, near the bottom, the
        // centre and further in. labelBoxesBeside turns each into a box beside the line, and
        // placeClearOf chooses among them against the obstacles.
        const auto rows = std::vector<float> { grid.getY() + 4.0f, grid.getY() + 22.0f, grid.getBottom() - 18.0f, grid.getCentreY() - 7.0f, grid.getY() + 40.0f, grid.getBottom() - 36.0f };
        const auto box = placeClearOf (labelBoxesBeside (marker->lineX, rows, size, grid), obstacles);
        paintChip (g, box, 3.0f, panelFill.withAlpha (0.78f));
        drawChartText (g, marker->label, box.withTrimmedLeft (4.0f), font, textSecondary.withAlpha (0.9f), juce::Justification::centredLeft);
    }

    // With peaks drawn, the legend gains a third entry, and the y title becomes the generic output
    // level because the axis carries both RMS and peak. The early return skips the two-entry
    // legend.
    if (finitePairs (peaks).size() > 0)
    {
        canvas.legend = { { "No-limiting reference", textSecondary.withAlpha (0.65f) }, { "Output RMS", accentAmber }, { "Output peak", accentGreen } };
        canvas.paintAxisLabels (g, inputLevelTitle, "Output level (dBFS)");
        return;
    }

    canvas.legend = { { "No-compression reference", textSecondary.withAlpha (0.65f) }, { "Measured output", accentAmber } };
    canvas.paintAxisLabels (g, inputLevelTitle, outputLevelTitle);
}

void paintLevelRampChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("level_ramp");
    const auto ascending = readPairedArrays (section, "ascending_input_rms_dbfs", "ascending_output_rms_dbfs");
    const auto descending = readPairedArrays (section, "descending_input_rms_dbfs", "descending_output_rms_dbfs");
    // This range serves only the placeholder; a drawn chart takes its range from levelRampRange.
    constexpr ChartRange rampRange { -64.0f, -4.0f, -64.0f, -4.0f };

    // Fewer than two ascending pairs cannot form a line. The descending series is not checked, so
    // it may be empty while the ascending one draws.
    if (ascending.size() < 2)
    {
        paintPlaceholder (canvas, g, area, rampRange, inputLevelTitle, outputLevelTitle);
        return;
    }

    const auto grid = reportPlotArea (area);
    // Here grid and plot are the same rectangle, so points may reach the grid lines.
    const auto visible = canvas.registerAxes (levelRampRange (finitePairs (ascending), finitePairs (descending)), grid, grid, false, g);
    const PlotMapping mapping { grid, visible, false, false };

    // Under the ramps: a saved trace that runs along them (one saved beside itself) would hide
    // both, for its two ramps' dashes fall together; its wider stroke still shows at their edges.
    canvas.paintSavedCurves (g);

    {
        const ScopedPlotClip clip (g, grid);
        // The falling ramp dashed: where both ramps run alike, both are seen.
        canvas.strokeCurveAsIs (g, mapping, ascending, accentCyan, 1.25f);
        // The trailing 1 matches the 1 on the descending legend entry, so the key shows the same
        // dash as the line.
        canvas.strokeCurveAsIs (g, mapping, descending, accentAmber, 1.25f, 1);
    }

    canvas.legend = { { "Ascending ramp", accentCyan }, { "Descending ramp", accentAmber, 1 } };
    canvas.paintAxisLabels (g, inputLevelTitle, outputLevelTitle);
}

void paintClickPeakChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    // The section name comes from the dispatch entry, so this painter can serve any click section
    // holding these arrays.
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto change = readPairedArrays (section, "level_values_dbfs_peak", "median_peak_gain_change_curve_db");
    const auto added = readPairedArrays (section, "level_values_dbfs_peak", "median_leakage_vs_low_level_gain_db");
    // n is the shorter series' length; firstN truncates both series to it, so they are drawn over
    // the same points.
    const auto n = juce::jmin (change.size(), added.size());

    if (n < 2)
    {
        paintPlaceholder (canvas, g, area, { -30.0f, -3.0f, -0.3f, 0.1f }, "Nominal input click level (dBFS peak)", "Peak-level delta (dB)");
        return;
    }

    // The whole change array, beyond the shared length too, may widen the range.
    const auto allChange = readFloatArrayByPosition (section["median_peak_gain_change_curve_db"]);
    const auto grid = reportPlotArea (area);
    const auto visible = canvas.registerAxes (clickPeakRange (added.x, allChange, added.y, n), grid, grid, false, g);
    const PlotMapping mapping { grid, visible, false, false };
    auto obstacles = canvas.curves();

    // The pairs are taken by value, so resizing changes only the copy; since n never exceeds
    // either size, resize only shortens.
    const auto firstN = [n] (PairedArrays pairs)
    {
        pairs.x.resize (n);
        pairs.y.resize (n);
        return pairs;
    };

    // zeroY is computed even when zero is off-axis, but it is used only when zeroShown holds.
    const auto zeroY = mapping.y (0.0f);
    const auto referenceColour = textSecondary.withAlpha (0.48f);
    const auto zeroShown = visible.y0 <= 0.0f && visible.y1 >= 0.0f;

    if (zeroShown)
    {
        drawRule (g, { grid.getX(), zeroY, grid.getRight(), zeroY }, referenceColour, 1.1f);
        obstacles.push_back (lineObstacle ({ grid.getX(), zeroY }, { grid.getRight(), zeroY }));
    }

    // The points are kept outside the clip scope so the end label can be placed after the saved
    // curves are painted.
    std::vector<juce::Point<float>> addedPoints;

    {
        // The points as they are: a smooth curve through them would swing past them.
        const ScopedPlotClip clip (g, grid);
        obstacles.push_back (canvas.strokeCurveAsIs (g, mapping, firstN (change), accentCyan, 1.25f));
        // Dashed: with no low-level change the two series are one, and both are seen.
        addedPoints = canvas.strokeCurveAsIs (g, mapping, firstN (added), accentAmber, 1.35f, 1);
        obstacles.push_back (addedPoints);
    }

    canvas.paintSavedCurves (g);
    const auto font = makeStyledFont (9.5f, "Medium");
    std::vector<juce::Rectangle<float>> taken;

    // The end label appears only when the last point lies within the grid; expanding by half a
    // pixel keeps a point sitting on the grid edge.
    if (! addedPoints.empty() && grid.expanded (0.5f).contains (addedPoints.back()))
    {
        // Near the added series' end, where it covers no curve: left of it, above or below.
        const auto addedDb = finitePairs (firstN (added)).y.back();
        const auto text = "added " + formatDbAdaptive (addedDb);
        const juce::Point<float> size { std::ceil (measureTextWidth (font, text)) + 8.0f, 14.0f };
        const auto end = addedPoints.back();
        // The label is placed left of the end point (x less 2); the tops 22 px above, 8 px below,
        // centred, 40 px above and 26 px below are the offered positions.
        const auto box = placeClearOf (labelBoxesBeside (end.x - 2.0f, { end.y - 22.0f, end.y + 8.0f, end.y - 7.0f, end.y - 40.0f, end.y + 26.0f }, size, grid), obstacles);
        paintChip (g, box, 3.0f, panelFill.withAlpha (0.78f));
        drawChartText (g, text, box.withTrimmedLeft (4.0f), font, textSecondary, juce::Justification::centredLeft);
        // Recording the chip here lets the zero-reference label avoid it as well as the curves.
        taken.push_back (box);
    }

    if (zeroShown)
    {
        // Along the reference, above or below it, where no curve or label is.
        const juce::String text ("0 dB reference");
        const auto width = std::ceil (measureTextWidth (font, text)) + 8.0f;
        std::vector<juce::Rectangle<float>> candidates;

        // There are ten candidates: five x positions across the free width, each with a top just
        // below the rule and one above it. For example, with a grid at x 0 that is 400 px wide and
        // a label 80 px wide, the free span is 312, so fraction 0.5 gives x 160. Each top is
        // clamped so the 13 px chip stays inside the grid.
        for (const auto fraction : { 0.0f, 0.5f, 0.25f, 0.75f, 1.0f })
            for (const auto top : { zeroY + 3.0f, zeroY - 16.0f })
                candidates.push_back ({ grid.getX() + 4.0f + fraction * juce::jmax (grid.getWidth() - width - 8.0f, 0.0f), juce::jlimit (grid.getY() + 2.0f, grid.getBottom() - 15.0f, top), width, 13.0f });

        const auto box = placeClearOf (candidates, obstacles, taken);
        paintChip (g, box, 3.0f, panelFill.withAlpha (0.78f));
        drawChartText (g, text, box.withTrimmedLeft (4.0f), font, textSecondary.withAlpha (0.9f), juce::Justification::centredLeft);
    }

    // The trailing 1 matches the dashed stroke of the added series.
    canvas.legend = { { "Peak change vs dry", accentCyan }, { "Added transient reduction", accentAmber, 1 } };
    canvas.paintAxisLabels (g, "Input click peak level (dBFS)", "Peak level change (dB)");
}
