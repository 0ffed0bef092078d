#pragma once

#include "dashboard/ChartPainters.h"
#include "dashboard/ChartPlotting.h"

#include <optional>
#include <vector>

/*
    How a saved report is drawn on the report charts, apart from any graphics context: the
    chart a page gets from a saved report when no live chart is shown, the saved series drawn
    over a page's chart, and where their points and marks fall in the registered plot.
*/

/** How one page's chart is drawn from a saved report. */
struct SavedChartSeries
{
    juce::var section; // the report's measured_behavior section; void when the report lacks it
    juce::String xKey, yKey;
    float defaultYMin = 0.0f, defaultYMax = 1.0f;
    juce::String xLabel, yLabel;
    bool logX = false;
    bool fitYToData = false;
    float minYSpan = 1.0f; // a fitted y range is at least this tall
};

/** The saved chart of chart `chartNumber`; none for 0, 8 and numbers outside the table. */
std::optional<SavedChartSeries> getSavedChartSeries (const juce::var& report, int chartNumber);

/** The full ranges of a saved chart: x over every saved curve's finite values (log: at least 20..20000 Hz, never below 1 Hz), y fitted or the defaults. */
ChartRange savedChartRange (const SavedChartSeries& series, const std::vector<SavedCurve>& curves);

/** One saved series drawn over a page's chart. */
struct SavedOverlaySeries
{
    juce::String section, xKey, yKey;
    juce::Colour colour;
    float width = 2.2f;
    int seriesIndex = 1;
};

/** The saved series of chart `chartNumber` in drawing order; none for 0, 8 and numbers outside the table. */
std::vector<SavedOverlaySeries> getSavedOverlaySeries (int chartNumber);

/** The units of the chart a saved trace is drawn over. */
enum class SavedUnits
{
    savedChart, // the chart drawn from the saved report itself (an attack or release chart: as a live one would draw it)
    liveChart, // a live chart
    liveResponses // a live attack or release chart that draws response curves
};

/**
    The saved report's curves of chart `chartNumber`, in the units of the chart they are drawn
    over. The attack and release charts (10 and 26) show milliseconds after the event when a
    live chart is on screen: there the saved trace brings its own response curves (each up to
    its own view) where the live chart draws responses, else its burst curve with the live
    fallback curve's offset and scale.
*/
std::vector<SavedCurve> savedCurvesOfChart (const juce::var& report, int chartNumber, SavedUnits units);

/** The points that get a small marker: every max(count / 5, 2)-th from the first (the last point gets a larger one as well). */
std::vector<size_t> savedSeriesMarkerPoints (size_t count);
