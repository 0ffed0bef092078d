// The selected saved trace on the report charts: the chart a page gets from it when no live
// chart is shown, its dashed curves over the chart on screen, and the legend band.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartLabels.h"
#include "dashboard/ChartStrokes.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"
#include "dashboard/SavedChartSeries.h"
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
    paintChartGrid (g, plot);

    // The chart holds no curve of its own: paintSavedOverlay draws the saved series into it.
    const auto visible = interaction.registerPlot (savedChartRange (*series, curve), narrowedPlot (plot), series->logX);

    if (series->logX)
        paintFrequencyAxisLabels (g, plot, visible.y0, visible.y1, series->yLabel, visible.x0, visible.x1);
    else
        paintAxisLabelsWithPrecision (g, plot, visible.x0, visible.x1, visible.y0, visible.y1, series->xLabel, series->yLabel, series->xDecimals, series->yDecimals);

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

void TraceReportDashboard::paintSavedOverlay (juce::Graphics& g, juce::Rectangle<float>, const ReportPage& page, bool overLiveChart)
{
    const auto* entry = findSelectedLibraryEntry();

    if (entry == nullptr)
        return;

    const auto& report = getSavedReport (*entry);

    // A curve has no meaning on bars by category.
    if (! report.isObject() || (overLiveChart && interaction.view.categoryBars))
        return;

    for (const auto& series : getSavedOverlaySeries (page.chartNumber))
        paintSavedSeries (g, readSavedSeriesPoints (getMeasuredSection (report, series.section), series, page.chartNumber, overLiveChart), series.colour, series.width, series.seriesIndex);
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

void TraceReportDashboard::paintOverlayLegend (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page)
{
    const auto plot = reportPlotArea (area);

    if (page.chartNumber == 0 || plot.getWidth() <= 80.0f)
        return;

    const auto top = area.getY() + 6.0f;
    const juce::Rectangle<float> band { plot.getX() - 4.0f, top - 1.0f, plot.getWidth() + 8.0f, 41.0f };
    g.setColour (panelFill.withAlpha (0.84f));
    g.fillRoundedRectangle (band, 4.0f);
    g.setColour (panelOutline.withAlpha (0.44f));
    g.drawRoundedRectangle (band, 4.0f, 0.8f);

    // First row: the page's own series.
    const auto entries = getPageLegendEntries (page.chartNumber);
    auto x = plot.getX();
    auto rest = plot.getWidth();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto width = juce::jmin (rest, plot.getWidth() / (float) entries.size());
        paintLegendEntry (g, { x + 1.0f, top, juce::jmax (width - 2.0f, 0.0f), 19.0f }, entries[i].name, entries[i].colour, (int) i, false);
        x += width;
        rest -= width;
    }

    if (entries.empty())
        drawChartText (g, "Series", { plot.getX(), top, plot.getWidth(), 19.0f }, makeStyledFont (10.0f, "Medium"), textSecondary, juce::Justification::centredLeft);

    // Second row: how current and saved curves are drawn, and which saved trace is shown.
    const auto rowTop = top + 19.0f;
    x = plot.getX();
    rest = plot.getWidth();

    for (const auto& [label, colour, width, dashed] : { std::tuple { "Current: solid", accentGreen, 112.0f, false }, std::tuple { "Saved: dashed", accentViolet, 104.0f, true } })
    {
        const auto itemWidth = juce::jmin (rest, width);
        paintLegendEntry (g, { x, rowTop, itemWidth, 18.0f }, label, colour, dashed ? 1 : 0, dashed);
        x += itemWidth;
        rest -= itemWidth;
    }

    if (const auto* entry = findSelectedLibraryEntry())
        drawFittedChartText (g, "Saved data: " + entry->label, { x + 8.0f, rowTop, juce::jmax (rest - 16.0f, 0.0f), 18.0f }, makeStyledFont (9.4f, "Medium"), textSecondary.withAlpha (0.88f), juce::Justification::centredRight, 1);
}
