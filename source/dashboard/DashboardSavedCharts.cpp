// The selected saved trace on the report charts: the chart a page gets from it when no live
// chart is shown, its dashed curves over the chart on screen, and the legend band.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartLabels.h"
#include "dashboard/ChartPainters.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
#include "drawing/ChartAxes.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

bool TraceReportDashboard::paintSavedReportChart (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page, const juce::var& report)
{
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

    const auto curve = readPairedArrays (series->section, series->xKey, series->yKey);

    if (curve.size() < 2)
    {
        paintSavedChartMessage (g, area, page, "The selected saved report has fewer than two points for this chart.");
        return true;
    }

    const auto plot = reportPlotArea (area);

    // The chart holds no curve of its own: paintSavedOverlay draws the saved series into it, mapped
    // as the live chart of the page maps its own (the log-frequency charts over the whole plot).
    interaction.registerPlot (savedChartRange (*series, curve), series->logX ? plot : narrowedPlot (plot), series->logX);
    auto& view = interaction.view;
    view.frameBounds = plot;
    view.xTitle = series->logX ? juce::String ("Frequency (Hz)") : series->xLabel;
    view.yTitle = series->yLabel;
    paintAxesGrid (g, axesOfView (view));
    paintAxesLabels (g, axesOfView (view), view.xTitle, view.yTitle);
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

SavedTraceKey TraceReportDashboard::paintSavedOverlay (juce::Graphics& g, juce::Rectangle<float>, const ReportPage& page, bool overLiveChart)
{
    SavedTraceKey key;
    const auto* entry = findSelectedLibraryEntry();

    if (entry == nullptr)
        return key;

    const auto& report = getSavedReport (*entry);

    if (! report.isObject())
        return key;

    // Said in the key row when nothing of the saved trace lands on this chart.
    key.notDrawnNote = "Saved \"" + entry->label + "\" is not drawn on this chart.";

    // A curve has no meaning on bars by category.
    if (overLiveChart && interaction.view.categoryBars)
        return key;

    const auto overlay = getSavedOverlaySeries (page.chartNumber);

    for (const auto& series : overlay)
        key.shown = paintSavedSeries (g, readSavedSeriesPoints (getMeasuredSection (report, series.section), series, page.chartNumber, overLiveChart), series.colour, series.width, series.seriesIndex) || key.shown;

    // One saved colour is named by the key; several follow the series' own colours.
    key.savedColour = overlay.size() == 1 ? overlay.front().colour : textSecondary;
    key.caption = "Saved: " + entry->label;
    return key;
}

bool TraceReportDashboard::paintSavedSeries (juce::Graphics& g, const PairedArrays& curve, juce::Colour colour, float width, int seriesIndex)
{
    const auto& view = interaction.view;

    if (! view.valid || curve.size() < 2)
        return false;

    const auto points = mapSavedSeriesPoints (view, curve);

    if (points.empty())
        return false;

    const auto path = catmullRomPath (points);
    const ScopedPlotClip clip (g, view.plotBounds);
    const auto thickness = juce::jmax (width * 0.56f, 0.85f);

    // A light halo and a dark core keep the dashed curve readable over any live curve.
    strokeCurve (g, path, juce::Colours::white.withAlpha (0.78f), thickness + 1.35f);
    strokeCurve (g, path, juce::Colours::black.withAlpha (0.45f), thickness + 0.55f);
    strokeSeriesPath (g, path, colour, seriesIndex, thickness, true);

    const auto marked = savedSeriesMarkerPoints (points.size());
    const auto circle = [&points] (size_t i, float diameter)
    { return juce::Rectangle<float> (diameter, diameter).withCentre (points[i]); };

    g.setColour (juce::Colours::white.withAlpha (0.76f));

    for (const auto i : marked)
        g.fillEllipse (circle (i, 2.6f));

    g.fillEllipse (circle (points.size() - 1, 3.4f));

    g.setColour (colour.withAlpha (0.9f));

    for (const auto i : marked)
        g.drawEllipse (circle (i, 2.6f), 0.65f);

    g.drawEllipse (circle (points.size() - 1, 3.4f), 0.75f);
    return true;
}
