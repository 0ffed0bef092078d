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

ChartRange ChartCanvas::registerAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Rectangle<float> plot, bool logX, juce::Graphics& g)
{
    const auto visible = interaction.registerPlot (fullRange, plot, logX);
    interaction.view.frameBounds = frame;
    paintAxesGrid (g, axes());
    return visible;
}

ChartRange ChartCanvas::registerCategoryAxes (ChartRange fullRange, juce::Rectangle<float> frame, juce::Graphics& g)
{
    const auto visible = interaction.registerPlot (fullRange, frame, false);
    interaction.view.categoryBars = true;
    interaction.view.xTicks = false;
    paintAxesGrid (g, axes());
    return visible;
}

ChartAxes ChartCanvas::axes() const
{
    return axesOfView (interaction.view);
}

void ChartCanvas::paintAxisLabels (juce::Graphics& g, const juce::String& xTitle, const juce::String& yTitle)
{
    auto& view = interaction.view;
    view.xTitle = xTitle;
    view.yTitle = yTitle;
    paintAxesLabels (g, axes(), xTitle, yTitle);
}

ChartAxes axesOfView (const ChartView& view)
{
    const auto& v = view.visible;
    return { view.frameBounds, view.plotBounds, v.x0, v.x1, v.y0, v.y1, view.logX, view.xTicks };
}

void paintPlaceholder (ChartCanvas& canvas, juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX)
{
    paintEmptyChart (g, area, range, xTitle, yTitle, logX);
    canvas.message = emptyChartMessage();
}
