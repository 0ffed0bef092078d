#include "dashboard/ChartPainters.h"

#include "dashboard/ChartLabels.h"
#include "dashboard/ReportSections.h"

juce::var ChartCanvas::findMeasuredBehavior (const juce::String& name) const
{
    return ::findMeasuredBehavior (snapshot, name);
}

ChartRange ChartCanvas::registerPlot (ChartRange fullRange, juce::Rectangle<float> plot, bool logX)
{
    return interaction.registerPlot (fullRange, plot, logX);
}

void paintPlaceholder (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, int xMinDecimals, int yMinDecimals)
{
    paintEmptyChart (g, area, range.x0, range.x1, range.y0, range.y1, xTitle, yTitle, xMinDecimals, yMinDecimals);
    canvas.message = emptyChartMessage();
}
