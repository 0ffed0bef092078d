// The chart area of the shown page: live chart, saved trace or pending notice, and the frame
// that hides the current curve.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartDrawingRules.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"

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

    if (! live)
    {
        const auto* entry = findSelectedLibraryEntry();

        if (entry == nullptr)
        {
            paintChapterPendingPage (g, area, page);
            return;
        }

        const auto& report = getSavedReport (*entry);

        if (report.isObject() && paintSavedReportChart (g, area, page, report))
        {
            paintSavedOverlay (g, area, page, false);
            paintOverlayLegend (g, area, page);
            return;
        }

        // The live chart still registers its plot for the frame, the overlay and the zoom, unseen.
        g.beginTransparencyLayer (0.0f);
    }

    paintDispatchedChart (g, area, page);

    if (! live)
    {
        g.endTransparencyLayer();
        paintChartFrame (g, page);
    }
    else if (! showCurrent)
    {
        paintChartFrame (g, page);
    }

    paintSavedOverlay (g, area, page, true);
    paintOverlayLegend (g, area, page);
}

void TraceReportDashboard::paintDispatchedChart (juce::Graphics& g, juce::Rectangle<float> area, const ReportPage& page)
{
    if (page.chartNumber == 0)
    {
        paintChapterSummaryChart (g, area);
        return;
    }

    if (const auto* chart = findChartDispatchEntry (page.chartNumber))
    {
        ChartCanvas canvas { snapshot, interaction };
        chart->painter (canvas, g, area, *chart);
    }
}

void TraceReportDashboard::paintChartFrame (juce::Graphics& g, const ReportPage& page)
{
    const auto& view = interaction.view;

    if (page.chartNumber == 0 || ! view.valid)
        return;

    const auto plot = view.plotBounds;
    const auto& visible = view.visible;

    g.setColour (panelFill.darker (0.18f).withAlpha (0.96f));
    g.fillRoundedRectangle ({ plot.getX() - 1.0f, plot.getY() - 1.0f, juce::jmax (plot.getWidth() + 2.0f, 0.0f), juce::jmax (plot.getHeight() + 2.0f, 0.0f) }, 4.0f);
    paintChartGrid (g, plot);

    if (view.logX)
        paintFrequencyAxisLabels (g, plot, visible.y0, visible.y1, {}, visible.x0, visible.x1);
    else
        paintAxisLabelsWithPrecision (g, plot, visible.x0, visible.x1, visible.y0, visible.y1, {}, {}, 1, 1);

    const juce::Rectangle<float> badge { plot.getX() + 8.0f, plot.getY() + 8.0f, 116.0f, 20.0f };
    g.setColour (panelFill.withAlpha (0.86f));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (textSecondary.withAlpha (0.72f));
    g.drawRoundedRectangle (badge, 5.0f, 1.0f);
    g.setColour (textSecondary);
    g.setFont (makeStyledFont (9.8f, "SemiBold"));
    g.drawText ("Current hidden", textBoxFor ({ plot.getX() + 15.0f, plot.getY() + 10.0f, 102.0f, 16.0f }), juce::Justification::centredLeft, true);
}
