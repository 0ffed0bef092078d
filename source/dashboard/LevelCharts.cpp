// The static-curve, level-ramp and click charts of the dynamics chapters.
#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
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
    drawChartText (g, "added " + juce::String (addedDb, 2) + " dB", { x, y, 104.0f, 14.0f }, makeStyledFont (9.5f, "Medium"), textSecondary, juce::Justification::centredRight);
}
} // namespace

//==============================================================================
void paintStaticCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("static_curve");
    const auto curve = finitePairs (readPairedArrays (section, "measured_input_rms_db", "measured_output_rms_db"));

    if (curve.size() < 2)
    {
        paintPlaceholder (canvas, g, area, { -60.0f, 0.0f, -60.0f, 0.0f }, inputLevelTitle, outputLevelTitle, 0, 0);
        return;
    }

    const auto grid = reportPlotArea (area);
    paintChartGrid (g, grid);

    const auto visible = canvas.registerPlot (staticCurveRange (curve), narrowedPlot (grid), false);
    const PlotMapping mapping { narrowedPlot (grid), visible, false, true };

    juce::Path diagonal;
    diagonal.startNewSubPath (mapping.point (visible.x0, visible.x0));
    diagonal.lineTo (mapping.point (visible.x1, visible.x1));
    strokeCurve (g, diagonal, textSecondary.withAlpha (0.45f), 1.2f);

    if (const auto marker = thresholdMarker (readFloat (section, "threshold_like_db"), mapping, grid))
        paintThresholdMarker (g, *marker, grid);

    const auto points = mapPoints (mapping, curve);
    strokeCurve (g, straightPath (points), accentAmber, 1.35f);
    fillDots (g, points, 1, 3.4f, accentAmber);

    paintChartLegendCopy (g, grid, { { "No-compression reference", textSecondary.withAlpha (0.65f) }, { "Measured output", accentAmber } });
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, inputLevelTitle, outputLevelTitle, 0, 0);
}

void paintLevelRampChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry&)
{
    const auto section = canvas.findMeasuredBehavior ("level_ramp");
    const auto ascending = readPairedArrays (section, "ascending_input_rms_dbfs", "ascending_output_rms_dbfs");
    const auto descending = readPairedArrays (section, "descending_input_rms_dbfs", "descending_output_rms_dbfs");
    constexpr ChartRange rampRange { -64.0f, -4.0f, -64.0f, -4.0f };

    if (ascending.size() < 2)
    {
        paintPlaceholder (canvas, g, area, rampRange, inputLevelTitle, outputLevelTitle, 0, 0);
        return;
    }

    const auto grid = reportPlotArea (area);
    paintChartGrid (g, grid);

    const auto visible = canvas.registerPlot (rampRange, grid, false);
    const PlotMapping mapping { grid, visible, false, true };
    strokeCurve (g, straightPath (mapPoints (mapping, finitePairs (ascending))), accentCyan, 1.25f);
    strokeCurve (g, straightPath (mapPoints (mapping, finitePairs (descending))), accentAmber, 1.25f);

    paintChartLegendCopy (g, grid, { { "Ascending ramp", accentCyan }, { "Descending ramp", accentAmber } });
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, inputLevelTitle, outputLevelTitle, 0, 0);
}

void paintClickPeakChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto section = canvas.findMeasuredBehavior (chart.section);
    const auto change = readPairedArrays (section, "level_values_dbfs_peak", "median_peak_gain_change_curve_db");
    const auto added = readPairedArrays (section, "level_values_dbfs_peak", "median_leakage_vs_low_level_gain_db");
    const auto n = juce::jmin (change.size(), added.size());

    if (n < 2)
    {
        paintPlaceholder (canvas, g, area, { -30.0f, -3.0f, -0.3f, 0.1f }, "Nominal input click level (dBFS peak)", "Peak-level delta (dB)", 0, 2);
        return;
    }

    // The whole change array, beyond the shared length too, may widen the range.
    const auto allChange = readFloatArrayByPosition (section["median_peak_gain_change_curve_db"]);
    const auto grid = reportPlotArea (area);
    paintChartGrid (g, grid);

    const auto visible = canvas.registerPlot (clickPeakRange (added.x, allChange, added.y, n), grid, false);
    const PlotMapping mapping { grid, visible, false, true };

    const auto zeroY = mapping.y (0.0f);
    const auto referenceColour = textSecondary.withAlpha (0.48f);
    drawRule (g, { grid.getX(), zeroY, grid.getRight(), zeroY }, referenceColour, 1.1f);
    drawChartText (g, "0 dB reference", { grid.getRight() - 112.0f, zeroY + 3.0f, 108.0f, 13.0f }, makeStyledFont (9.5f, "Medium"), referenceColour, juce::Justification::centredRight);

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

    if (! addedPoints.empty())
        paintAddedEndLabel (g, addedPoints.back(), firstN (added).y.back(), grid);

    paintChartLegendCopy (g, grid, { { "Peak change vs dry", accentCyan }, { "Added transient reduction", accentAmber } });
    paintAxisLabelsWithPrecision (g, grid, visible.x0, visible.x1, visible.y0, visible.y1, "Input click peak level (dBFS)", "Peak level change (dB)", 0, 2);
}
