#pragma once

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

/** The six x tick frequencies of a log axis from `fMin` (at least 1 Hz) to `fMax` (at least fMin x 1.001). */
std::array<float, 6> frequencyTickValues (float fMin, float fMax);

/** Tick labels and titles of a linear chart. */
void paintAxisLabels (juce::Graphics& g, juce::Rectangle<float> plot, float xMin, float xMax, float yMin, float yMax, const juce::String& xTitle, const juce::String& yTitle);

/** Tick labels of a log-frequency chart, "Frequency (Hz)" and the y title. */
void paintFrequencyAxisLabels (juce::Graphics& g, juce::Rectangle<float> plot, float yMin, float yMax, const juce::String& yTitle, float fMin, float fMax);

/** "Run Analyze again to generate this report curve.": what a chart without its data shows. */
juce::String emptyChartMessage();

/** The empty-chart message centred in `plot` (18 px in). */
void paintEmptyChartMessage (juce::Graphics& g, juce::Rectangle<float> plot);

/** Grid, labels and "Run Analyze again to generate this report curve." in the plot of `area`. */
void paintEmptyChart (juce::Graphics& g,
    juce::Rectangle<float> area,
    float xMin,
    float xMax,
    float yMin,
    float yMax,
    const juce::String& xTitle,
    const juce::String& yTitle,
    int xMinDecimals,
    int yMinDecimals);

/** One line-style legend item: the series' stroke and its name. */
void paintLegendEntry (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& name, juce::Colour colour, int seriesIndex, bool dashed);

/** The value box of up to 5 rows at the top (or bottom) right of the plot. */
void paintLegendBox (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendValueRow>& rows, bool placeAtBottom);

/** The "Current" (solid) / "Saved" (dashed) strip above a multi-series plot. */
void paintSeriesLegend (juce::Graphics& g, juce::Rectangle<float> plot);

/**
    One item of a legend strip in the context's current font: a swatch of the series' stroke
    and the label, at the left of `remaining`, which loses the item and an 8 px gap. Nothing
    is drawn, and `remaining` stays, when the label with its 42 px swatch allowance is under 58 px.
*/
void paintLegendItem (juce::Graphics& g, juce::Rectangle<float>& remaining, const juce::String& label, juce::Colour colour, bool dashed);

/** The legend strip over copies of the plot and entries. */
void paintChartLegendCopy (juce::Graphics& g, juce::Rectangle<float> plot, std::vector<LegendEntry> entries);
