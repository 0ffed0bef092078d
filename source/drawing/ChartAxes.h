#pragma once

#include "drawing/ChartDrawing.h"
#include "drawing/ChartScales.h"

#include <vector>

/*
    The axes of a chart in data space: the grid lines and tick labels at nice values, each
    drawn once where the value lies, and the one legend area above the plot. Message thread,
    inside paint calls.

    Above the plot (its top margin of 50 px) lie, from the top: the series row, the
    "Current / Saved" key row (only while a saved trace is drawn) and the y-axis title.
*/

/** Where a chart's data lie: the frame that holds grid and labels, the plot data are mapped into, and the visible ranges. */
struct ChartAxes
{
    juce::Rectangle<float> frame; // the grid's rectangle; labels and titles lie around it
    juce::Rectangle<float> plot; // data are mapped into this one (the frame itself, or inset)
    float x0 = 0.0f, x1 = 1.0f, y0 = 0.0f, y1 = 1.0f;
    bool logX = false;
    bool xTicks = true; // false where the x axis names categories that the chart labels itself

    float xOf (double value) const;
    float yOf (double value) const;
};

/** A tick label of an axis and the box it is drawn in. */
struct AxisLabel
{
    juce::String text;
    juce::Rectangle<int> box;
    float position = 0.0f; // the pixel x (x axis) or y (y axis) of the tick
};

/** The labelled ticks of both axes: as many as fit without touching, at nice values. */
struct AxisLabelLayout
{
    std::vector<AxisLabel> x, y;
    std::vector<float> xGrid, yGrid; // pixel positions of every grid line, labelled or not
};

/** Lays the ticks out; `font` is the tick font, which sets the room each label needs. */
AxisLabelLayout layoutAxisLabels (const ChartAxes& axes, const juce::Font& font);

/** The frame's outline and a grid line at every tick. */
void paintAxesGrid (juce::Graphics& g, const ChartAxes& axes);

/** The tick labels, and the x title below them and the y title above the plot (empty titles are skipped). */
void paintAxesLabels (juce::Graphics& g, const ChartAxes& axes, const juce::String& xTitle, const juce::String& yTitle);

//==============================================================================
/** The key of how a saved trace is drawn beside the current one. */
struct SavedTraceKey
{
    bool shown = false;
    bool currentShown = true; // a current curve is drawn beside it
    juce::Colour savedColour; // the saved curve's colour when it has one, else a neutral grey
    juce::Colour currentColour; // the current curve's colour when the chart draws one, else a neutral grey
    juce::String caption; // which saved trace
    juce::String notDrawnNote; // what the key row says when a saved trace is chosen but none of it is drawn
    bool currentHiddenInRow = false; // "Current hidden" is said at the key row's end: every corner of the plot has a curve in it
};

/** The rows of the legend area above `frame`: series, key and y title never share a pixel. */
struct LegendAreaRows
{
    juce::Rectangle<float> series, key, yTitle;
};

LegendAreaRows legendAreaRows (juce::Rectangle<float> frame);

/** A text of the legend area that did not fit whole (a saved trace's name can be any length): hovering `box` shows `text`. */
struct ShortenedLegendText
{
    juce::Rectangle<float> box;
    juce::String text;
};

/**
    The chart's one legend area: its series and, when shown, the current / saved key and the saved
    trace's name (or that it is not drawn). That name's text is set smaller where it is too wide,
    and shortened only past that: the text it shortened is returned (an empty box when none).
*/
ShortenedLegendText paintLegendArea (juce::Graphics& g, juce::Rectangle<float> frame, const std::vector<LegendEntry>& series, const SavedTraceKey& key);
