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

/** The linked recorder's word for a chart without data: it has no Analyze to run again; its probes come from the partner. */
juce::String pairEmptyChartMessage();

/** `message` (the empty-chart message unless given) centred in `plot` (18 px in). */
void paintEmptyChartMessage (juce::Graphics& g, juce::Rectangle<float> plot, const juce::String& message = emptyChartMessage());

/** Grid, labels and `message` ("Run Analyze again to generate this report curve." unless given) in the plot of `area`, over `range`. */
void paintEmptyChart (juce::Graphics& g, juce::Rectangle<float> area, ChartRange range, const juce::String& xTitle, const juce::String& yTitle, bool logX, const juce::String& message = emptyChartMessage());

/** The value box of up to 5 rows at the top (or bottom) right of the plot. */
void paintLegendBox (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendValueRow>& rows, bool placeAtBottom);

/** The value box of up to 5 rows in `box`. */
void paintLegendBoxAt (juce::Graphics& g, juce::Rectangle<float> box, const std::vector<LegendValueRow>& rows);

/**
    Where a value box of `rowCount` rows goes in the plot: the first of its corners (top right,
    bottom right, top left, bottom left, or bottom right first when `bottomFirst`) that no curve
    or line of `obstacles` runs through and no box of `taken` overlaps; else the one crossed least.
*/
juce::Rectangle<float> placeLegendBox (juce::Rectangle<float> plot, int rowCount, const std::vector<std::vector<juce::Point<float>>>& obstacles, const std::vector<juce::Rectangle<float>>& taken = {}, bool bottomFirst = false);

/** Candidate boxes `size` large beside a point: right then left of it, at each of `rowsY` (tops), each kept inside `grid`. */
std::vector<juce::Rectangle<float>> labelBoxesBeside (float x, const std::vector<float>& rowsY, juce::Point<float> size, juce::Rectangle<float> grid);

/** The two points of a straight line, as an obstacle labels keep clear of. */
std::vector<juce::Point<float>> lineObstacle (juce::Point<float> a, juce::Point<float> b);
