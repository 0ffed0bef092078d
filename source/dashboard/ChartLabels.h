#pragma once

#include "dashboard/ChartZoom.h"
#include "drawing/ChartDrawing.h"

#include <array>
#include <vector>

/*
    The report charts' tick labels, placeholder chart and legends. Message thread, inside
    the dashboard's paint; a painter given an empty list or a too small area draws nothing
    of that element.
*/

/** One row of the value box: a coloured dot, a name and an already formatted value. */
struct LegendValueRow
{
    juce::String name;
    juce::String value;
    juce::Colour colour;
};

/** "Run Analyze again to generate this report curve.": what a chart without its data shows. */
juce::String emptyChartMessage();

/** The empty-chart message centred in `plot` (18 px in). */
void paintEmptyChartMessage (juce::Graphics& g, juce::Rectangle<float> plot);

/** Grid, labels and "Run Analyze again to generate this report curve." in the plot of `area`, over `range`. */
void paintEmptyChart (juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX);

/** The value box of up to 5 rows at the top (or bottom) right of the plot. */
void paintLegendBox (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendValueRow>& rows, bool placeAtBottom);
