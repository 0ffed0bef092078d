#pragma once

#include "dashboard/ChartZoom.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    How the report charts place data in their plots, apart from any graphics context: the
    narrowed plot, the data-to-pixel mappings, paired curves read from a report section, the
    smooth path through a series and the decimation of long series.
*/

/** A plot narrowed by 9 px at the left and the right, into which several charts map x. */
juce::Rectangle<float> narrowedPlot (juce::Rectangle<float> plot);

/** Maps data in the visible ranges into a plot rectangle. */
struct PlotMapping
{
    juce::Rectangle<float> plot;
    ChartRange range;
    bool logX = false;
    bool clamped = false; // points outside the ranges sit on the plot's edge rather than beyond it

    /** The fraction 0..1 (unclamped: any) of the plot's width at data x. */
    float xFraction (float value) const;
    float x (float value) const;
    float y (float value) const;
    juce::Point<float> point (float xValue, float yValue) const { return { x (xValue), y (yValue) }; }
};

/** Two arrays of a section read side by side, cut to the shorter; a null element reads NaN and keeps its place. */
struct PairedArrays
{
    std::vector<float> x, y;

    size_t size() const noexcept { return x.size(); }
    bool isFinitePair (size_t i) const;
};

PairedArrays readPairedArrays (const juce::var& section, const juce::String& xKey, const juce::String& yKey);

/** The pairs of which both values are finite, in order. */
PairedArrays finitePairs (const PairedArrays& pairs);

/** The pixel points of a curve's pairs under `mapping`. */
std::vector<juce::Point<float>> mapPoints (const PlotMapping& mapping, const PairedArrays& curve);

/** Straight segments through the points in order. */
juce::Path straightPath (const std::vector<juce::Point<float>>& points);

/** A curve's pixel points (a missing point is not finite) in runs: broken at its gaps, cut at `plot`'s edge. */
std::vector<std::vector<juce::Point<float>>> curveRuns (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> plot);

/** Straight segments along each run; a run of one point, a dot. */
juce::Path pathOfRuns (const std::vector<std::vector<juce::Point<float>>>& runs);

/** The points that are finite (a missing point of a curve maps to one that is not). */
std::vector<juce::Point<float>> finitePoints (const std::vector<juce::Point<float>>& points);

/** The points that lie inside `bounds` (edges included). */
std::vector<juce::Point<float>> pointsInside (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> bounds);

/** The step that keeps a series of `count` points to about `per` decimated marks: max(1, count / per). */
int decimationStep (size_t count, int per);

/** Where a label box `boxSize` px long starts: at `anchor`, but kept 4 px inside `gridStart`..`gridEnd`. */
float placeLabelBox (float anchor, float gridStart, float gridEnd, float boxSize);
