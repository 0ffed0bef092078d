#include "dashboard/ChartPainters.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartLabels.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportSections.h"

juce::var ChartCanvas::findMeasuredBehavior (const juce::String& name) const
{
    return ::findMeasuredBehavior (snapshot, name);
}

ChartRange ChartCanvas::registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX)
{
    return interaction.registerPlot (fullRange, plot, logX);
}

void paintPlaceholderChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    const auto visible = canvas.registerPlot (chart.range, reportPlotArea (area), false);
    paintEmptyChart (g, area, visible.x0, visible.x1, visible.y0, visible.y1, chart.xTitle, chart.yTitle, chart.xMinDecimals, chart.yMinDecimals);
}

//==============================================================================
// Until each chart is drawn from its report section, it shows the empty chart of its ranges.

void paintFrequencyCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintTimeValueChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintResidualChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintStaticCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintAttackReleaseChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintClickPeakChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintGainReductionTimeChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintSectionCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintMultiSeriesChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintLevelRampChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintDecayCurveChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintTailSpectrumChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

void paintStereoChart (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, const ChartDispatchEntry& chart)
{
    paintPlaceholderChart (canvas, g, area, chart);
}

bool paintBandPumpingChart (ChartCanvas&, juce::Graphics&, juce::Rectangle<float>, const ChartDispatchEntry&)
{
    return false;
}
