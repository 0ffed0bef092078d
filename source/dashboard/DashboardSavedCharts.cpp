// The selected saved trace on the report charts: the chart a page gets from it when no live
// chart is shown, its dashed curves over the chart on screen, and the legend band.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartPainters.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
#include "drawing/ChartAxes.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "report/TraceCatalogue.h"

bool TraceReportDashboard::paintSavedReportChart (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page, const juce::var& report, std::vector<SavedCurve>& saved)
{
    saved.clear();
    const auto series = getSavedChartSeries (report, page.chartNumber);

    if (! series)
    {
        paintSavedChartMessage (g, area, page, "This report version did not store a plottable series for this page.");
        return true;
    }

    if (! series->section.isObject())
    {
        paintSavedChartMessage (g, area, page, "The selected saved report does not contain the expected measurement object.");
        return true;
    }

    if (readPairedArrays (series->section, series->xKey, series->yKey).size() < 2)
    {
        paintSavedChartMessage (g, area, page, "The selected saved report has fewer than two points for this chart.");
        return true;
    }

    const auto plot = reportPlotArea (area);

    // The chart holds no curve of its own: its saved curves are laid out as the live chart of the
    // page lays out its own (the log-frequency charts over the whole plot), over a range that
    // holds every one of them.
    ChartCanvas canvas { snapshot, interaction };
    canvas.saved = savedCurvesOfChart (report, page.chartNumber, SavedUnits::savedChart);
    canvas.registerAxes (savedChartRange (*series, canvas.saved), plot, series->logX ? plot : narrowedPlot (plot), series->logX, g);
    canvas.paintAxisLabels (g, series->logX ? juce::String ("Frequency (Hz)") : series->xLabel, series->yLabel);
    saved = std::move (canvas.saved);
    return true;
}

void TraceReportDashboard::paintSavedChartMessage (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page, const juce::String& detail)
{
    const auto plot = reportPlotArea (area);
    paintChartGrid (g, plot);

    juce::String text ("Saved data is selected, but this page has no saved curve to draw.");

    if (detail.isNotEmpty())
        text << "\n"
             << detail;

    text << "\nPage: " << page.title;
    drawFittedChartText (g, text, insetNotBelowZero (plot, 24.0f), makeStyledFont (12.0f, "SemiBold"), textSecondary.withAlpha (0.9f), juce::Justification::centred, 5);

    interaction.view.valid = false;
}

std::vector<SavedCurve> TraceReportDashboard::savedCurvesOverLiveChart (const ReportPage& page) const
{
    const auto* entry = findSelectedLibraryEntry();

    if (entry == nullptr || page.chartNumber == 0)
        return {};

    const auto& report = getSavedReport (*entry);

    if (! report.isObject())
        return {};

    // Over a live attack or release chart that draws response curves, the saved trace brings its own.
    auto units = SavedUnits::liveChart;

    if (const auto* chart = findChartDispatchEntry (page.chartNumber); chart != nullptr && chart->painter == paintAttackReleaseChart)
        if (hasDrawableResponse (findMeasuredBehavior (snapshot, chart->section), chart->attackOption, chart->releaseOption))
            units = SavedUnits::liveResponses;

    return savedCurvesOfChart (report, page.chartNumber, units);
}

bool TraceReportDashboard::isSavedTraceDrawn (const ReportPage& page) const
{
    const auto* entry = findSelectedLibraryEntry();

    if (entry == nullptr || page.chartNumber == 0 || ! getSavedReport (*entry).isObject())
        return false;

    const auto& report = getSavedReport (*entry);

    // Without a live chart the page is the saved trace's own chart.
    if (! isPageLive (snapshot, page.chartNumber))
    {
        const auto series = getSavedChartSeries (report, page.chartNumber);
        return series && series->section.isObject() && readPairedArrays (series->section, series->xKey, series->yKey).size() >= 2;
    }

    // A Multiband Comp's pumping page draws its bands as bars, which hold no saved curve.
    if (page.chartNumber == 25 && drawsBandPumpingBars (snapshot))
        return false;

    const auto curves = savedCurvesOverLiveChart (page);
    return std::any_of (curves.begin(), curves.end(), [] (const SavedCurve& curve)
        { return finitePairs (curve.points).size() > 0; });
}

SavedTraceKey TraceReportDashboard::paintSavedCurves (juce::Graphics& g, const ReportPage& page, const std::vector<SavedCurve>& curves, bool overAFrame)
{
    SavedTraceKey key;
    const auto* entry = findSelectedLibraryEntry();

    if (entry == nullptr)
        return key;

    // Said in the key row when nothing of the saved trace lands on this chart.
    if (getSavedReport (*entry).isObject())
        key.notDrawnNote = "Saved \"" + entry->label + "\" is not drawn on this chart.";

    if (! interaction.view.valid)
        return key;

    // The chart drew them under its labels; over a frame that hid the chart they are drawn again.
    std::vector<const SavedCurve*> toStroke;

    for (const auto& curve : curves)
    {
        if (curve.stroked && ! overAFrame)
            key.shown = key.shown || ! curve.drawn.empty();
        else
            toStroke.push_back (&curve);
    }

    key.shown = strokeSavedCurves (g, toStroke, interaction.view.plotBounds) || key.shown;

    // One saved colour is named by the key; several follow the series' own colours.
    const auto overlay = getSavedOverlaySeries (page.chartNumber);
    key.savedColour = overlay.size() == 1 ? overlay.front().colour : textSecondary;
    key.currentColour = textSecondary;
    key.caption = "Saved: " + entry->label;
    return key;
}
