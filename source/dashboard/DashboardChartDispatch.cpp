// The chart area of the shown page: live chart, saved trace or pending notice, and the frame
// that hides the current curve.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartPainters.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
#include "drawing/ChartAxes.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/ChartScales.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

namespace
{
/** The series row of a chart the saved trace alone is drawn on: the names of its several series that it drew. */
std::vector<LegendEntry> savedSeriesLegend (int chartNumber, const SavedTraceKey& key, const std::vector<SavedCurve>& saved)
{
    const auto names = getPageLegendEntries (chartNumber);

    if (! key.shown || getSavedOverlaySeries (chartNumber).size() <= 1 || names.size() != saved.size())
        return {};

    std::vector<LegendEntry> drawn;

    for (size_t i = 0; i < saved.size(); ++i)
        if (! saved[i].drawn.empty())
            drawn.push_back ({ names[i].name, names[i].colour, saved[i].seriesIndex });

    return drawn;
}

/**
    The colour of the current curve that a saved trace is drawn against, for the key's "Current"
    swatch: that of the chart's first series that is not its grey reference. Grey where the saved
    trace follows several series, whose own names carry their colours.
*/
juce::Colour currentCurveColour (int chartNumber, const std::vector<LegendEntry>& series)
{
    if (getSavedOverlaySeries (chartNumber).size() == 1)
        for (const auto& entry : series)
            if (entry.colour.withAlpha (1.0f) != textSecondary.withAlpha (1.0f))
                return entry.colour;

    return textSecondary;
}
} // namespace

void TraceReportDashboard::paintReportPageChart (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page)
{
    if (! zoomChartKnown || page.chartNumber != zoomChartNumber)
    {
        resetZoom();
        zoomChartKnown = true;
        zoomChartNumber = page.chartNumber;
    }

    // Only a painter that draws a plot registers one: the summary tiles, the pending notice and
    // plot-less charts must not leave the previous chart's plot to the mouse and the zoom chip.
    interaction.view.valid = false;

    const auto live = isPageLive (snapshot, page.chartNumber);
    const auto frame = reportPlotArea (area);
    std::vector<SavedCurve> saved;

    if (! live)
    {
        const auto* entry = findSelectedLibraryEntry();

        if (entry == nullptr)
        {
            paintChapterPendingPage (g, area, page);
            return;
        }

        const auto& report = getSavedReport (*entry);

        if (report.isObject() && paintSavedReportChart (g, area, page, report, saved))
        {
            auto key = paintSavedCurves (g, page, saved, false);
            key.currentShown = false;
            shortenedLegendText = paintLegendArea (g, frame, savedSeriesLegend (page.chartNumber, key, saved), key);
            return;
        }

        // The live chart still registers its plot for the frame, the overlay and the zoom, unseen.
        g.beginTransparencyLayer (0.0f);
    }

    saved = savedCurvesOverLiveChart (page);
    const auto series = paintDispatchedChart (g, area, page, saved);

    if (! live)
    {
        g.endTransparencyLayer();
        paintChartFrame (g, page, true);
    }
    else if (! showCurrent)
    {
        paintChartFrame (g, page, false);
    }

    if (page.chartNumber == 0)
        return;

    auto key = paintSavedCurves (g, page, saved, ! (live && showCurrent));
    key.currentShown = live && showCurrent;
    key.currentColour = currentCurveColour (page.chartNumber, series);

    // Over the saved curves, where none runs through it; else at the end of the key row.
    if (! key.currentShown && interaction.view.valid)
        key.currentHiddenInRow = ! paintCurrentHiddenBadge (g, saved);

    // The legend names only what is drawn: none of a hidden current trace's series.
    shortenedLegendText = paintLegendArea (g, frame, key.currentShown ? series : savedSeriesLegend (page.chartNumber, key, saved), key);
}

std::vector<LegendEntry> TraceReportDashboard::paintDispatchedChart (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page, std::vector<SavedCurve>& saved)
{
    if (page.chartNumber == 0)
    {
        paintChapterSummaryChart (g, area);
        return {};
    }

    const auto* chart = findChartDispatchEntry (page.chartNumber);

    if (chart == nullptr)
        return {};

    ChartCanvas canvas { snapshot, interaction };
    canvas.saved = std::move (saved);
    chart->painter (canvas, g, area, *chart);
    saved = std::move (canvas.saved);
    return canvas.legend;
}

void TraceReportDashboard::paintChartFrame (juce::Graphics& g, const ReportPage& page, bool withLabels)
{
    const auto& view = interaction.view;

    if (page.chartNumber == 0 || ! view.valid)
        return;

    // Covers what the chart drew inside its grid, wholly: no trace of the hidden curve stays.
    const auto grid = view.frameBounds;
    g.setColour (panelFill.darker (0.18f));
    g.fillRoundedRectangle ({ grid.getX() - 1.0f, grid.getY() - 1.0f, juce::jmax (grid.getWidth() + 2.0f, 0.0f), juce::jmax (grid.getHeight() + 2.0f, 0.0f) }, 4.0f);

    const auto axes = axesOfView (view);
    paintAxesGrid (g, axes);

    // A chart drawn unseen left its labels unseen too; a visible chart's labels stay as drawn.
    if (withLabels)
        paintAxesLabels (g, axes, view.xTitle, view.yTitle);
}

bool TraceReportDashboard::paintCurrentHiddenBadge (juce::Graphics& g, const std::vector<SavedCurve>& saved)
{
    // In a corner of the grid where no saved curve runs.
    const auto grid = interaction.view.frameBounds;
    std::vector<std::vector<juce::Point<float>>> curves;

    for (const auto& curve : saved)
        curves.insert (curves.end(), curve.drawn.begin(), curve.drawn.end());

    const juce::Point<float> size { 116.0f, 20.0f };
    const auto badge = placeClearOf ({ { grid.getX() + 8.0f, grid.getY() + 8.0f, size.x, size.y },
                                         { grid.getRight() - 8.0f - size.x, grid.getY() + 8.0f, size.x, size.y },
                                         { grid.getX() + 8.0f, grid.getBottom() - 8.0f - size.y, size.x, size.y },
                                         { grid.getRight() - 8.0f - size.x, grid.getBottom() - 8.0f - size.y, size.x, size.y } },
        curves);

    // A badge over a curve would hide part of what the chart shows.
    if (segmentsCrossing (badge.expanded (2.0f), curves) > 0)
        return false;

    g.setColour (panelFill.withAlpha (0.86f));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (textSecondary.withAlpha (0.72f));
    g.drawRoundedRectangle (badge, 5.0f, 1.0f);
    g.setColour (textSecondary);
    g.setFont (makeStyledFont (9.8f, "SemiBold"));
    g.drawText ("Current hidden", textBoxFor ({ badge.getX() + 7.0f, badge.getY() + 2.0f, 102.0f, 16.0f }), juce::Justification::centredLeft, true);
    return true;
}
