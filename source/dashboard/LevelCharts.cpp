// The static-curve, level-ramp and click charts of the dynamics chapters.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportReaders.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

#include <cmath>

namespace
{
constexpr auto inputLevelTitle = "Input RMS level (dBFS)";
constexpr auto outputLevelTitle = "Output RMS level (dBFS)";

void paintThresholdMarker (juce::Graphics& g, const ThresholdMarker& marker, juce::Rectangle<float> grid)
{
    g.setColour (accentCyan.withAlpha (0.72f));
    g.drawVerticalLine ((int) marker.lineX, grid.getY(), grid.getBottom());
    drawChartText (g, marker.label, marker.labelBox, makeStyledFont (9.5f, "Medium"), textSecondary.withAlpha (0.9f), juce::Justification::centredLeft);
}

/** The "added ... dB" chip at the end of the added-reduction series, kept inside the grid. */
void paintAddedEndLabel (juce::Graphics& g, juce::Point<float> end, float addedDb, juce::Rectangle<float> grid)
{
    const auto x = placeLabelBox (end.x - 104.0f, grid.getX(), grid.getRight(), 104.0f);
    const auto y = placeLabelBox (end.y - 7.0f, grid.getY(), grid.getBottom(), 14.0f);
    paintChip (g, { x - 2.0f, y - 1.0f, 108.0f, 16.0f }, 3.0f, panelFill.withAlpha (0.78f));
    drawChartText (g, "added " + formatDbAdaptive (addedDb), { x, y, 104.0f, 14.0f }, makeStyledFont (9.5f, "Medium"), textSecondary, juce::Justification::centredRight);
}
} // namespace

//==============================================================================
void paintStaticCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("static_curve");
    const auto curve = finitePairs (readPairedArrays (section, "measured_input_rms_db", "measured_output_rms_db"));

    if (curve.size() < 2)
    {
        paintPlaceholder (canvas, g, area, { -60.0f, 0.0f, -60.0f, 0.0f }, inputLevelTitle, outputLevelTitle);
        return;
    }

    const auto grid = reportPlotArea (area);
    const auto plot = narrowedPlot (grid);
    const auto visible = canvas.registerAxes (staticCurveRange (curve), grid, plot, false, g);
    const PlotMapping mapping { plot, visible, false, false };

    {
        // Output = input in data space, wherever it crosses the visible ranges.
        const ScopedPlotClip clip (g, grid);

        if (const auto line = noCompressionLine (visible))
            strokeCurve (g, clippedStraightPath ({ mapping.point (line->getStart(), line->getStart()), mapping.point (line->getEnd(), line->getEnd()) }, plot), textSecondary.withAlpha (0.45f), 1.2f);
    }

    if (const auto marker = thresholdMarker (readFloat (section, "threshold_like_db"), mapping, grid))
        paintThresholdMarker (g, *marker, grid);

    const auto points = mapPoints (mapping, curve);

    {
        const ScopedPlotClip clip (g, grid);
        strokeCurve (g, clippedStraightPath (points, plot), accentAmber, 1.35f);
        fillDots (g, pointsInside (points, plot), 1, 3.4f, accentAmber);
    }

    canvas.legend = { { "No-compression reference", textSecondary.withAlpha (0.65f) }, { "Measured output", accentAmber } };
    canvas.paintAxisLabels (g, inputLevelTitle, outputLevelTitle);
}

void paintLevelRampChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("level_ramp");
    const auto ascending = readPairedArrays (section, "ascending_input_rms_dbfs", "ascending_output_rms_dbfs");
    const auto descending = readPairedArrays (section, "descending_input_rms_dbfs", "descending_output_rms_dbfs");
    constexpr ChartRange rampRange { -64.0f, -4.0f, -64.0f, -4.0f };

    if (ascending.size() < 2)
    {
        paintPlaceholder (canvas, g, area, rampRange, inputLevelTitle, outputLevelTitle);
        return;
    }

    const auto grid = reportPlotArea (area);
    const auto visible = canvas.registerAxes (levelRampRange (finitePairs (ascending), finitePairs (descending)), grid, grid, false, g);
    const PlotMapping mapping { grid, visible, false, false };

    {
        const ScopedPlotClip clip (g, grid);
        strokeCurve (g, clippedStraightPath (mapPoints (mapping, finitePairs (ascending)), grid), accentCyan, 1.25f);
        strokeCurve (g, clippedStraightPath (mapPoints (mapping, finitePairs (descending)), grid), accentAmber, 1.25f);
    }

    canvas.legend = { { "Ascending ramp", accentCyan }, { "Descending ramp", accentAmber } };
    canvas.paintAxisLabels (g, inputLevelTitle, outputLevelTitle);
}

void paintClickPeakChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto change = readPairedArrays (section, "level_values_dbfs_peak", "median_peak_gain_change_curve_db");
    const auto added = readPairedArrays (section, "level_values_dbfs_peak", "median_leakage_vs_low_level_gain_db");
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

    const auto zeroY = mapping.y (0.0f);
    const auto referenceColour = textSecondary.withAlpha (0.48f);

    if (visible.y0 <= 0.0f && visible.y1 >= 0.0f)
    {
        drawRule (g, { grid.getX(), zeroY, grid.getRight(), zeroY }, referenceColour, 1.1f);
        // At the left: the added series' end label takes the right end.
        drawChartText (g, "0 dB reference", { grid.getX() + 4.0f, zeroY + 3.0f, 108.0f, 13.0f }, makeStyledFont (9.5f, "Medium"), referenceColour, juce::Justification::centredLeft);
    }

    const auto firstN = [n] (PairedArrays pairs)
    {
        pairs.x.resize (n);
        pairs.y.resize (n);
        return finitePairs (pairs);
    };

    const auto addedPoints = mapPoints (mapping, firstN (added));

    {
        const ScopedPlotClip clip (g, grid);
        strokeCurve (g, catmullRomPath (mapPoints (mapping, firstN (change))), accentCyan, 1.25f);
        strokeCurve (g, catmullRomPath (addedPoints), accentAmber, 1.35f);
    }

    if (! addedPoints.empty() && grid.expanded (0.5f).contains (addedPoints.back()))
        paintAddedEndLabel (g, addedPoints.back(), firstN (added).y.back(), grid);

    canvas.legend = { { "Peak change vs dry", accentCyan }, { "Added transient reduction", accentAmber } };
    canvas.paintAxisLabels (g, "Input click peak level (dBFS)", "Peak level change (dB)");
}
