#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The drawing kit that gives the editor, the dashboard and the library view one look: the
    titled card, the chart grid, the legend strip, the tick labels of a linear chart, the
    dashed series and the measuring of text. Message thread, inside paint calls; each painter
    leaves the context's colour and font changed.
*/

/** One item of a legend strip. */
struct LegendEntry
{
    juce::String name;
    juce::Colour colour;
};

/** The width of `text` laid out on one line in `font`, px; 0 for an empty text. */
float measureTextWidth (const juce::Font& font, const juce::String& text);

/** A rounded card with a drop shadow, a gradient body and an outline; a non-empty title gets its row and an accent mark. */
void paintPanelCard (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent);

/** Seven vertical and five horizontal one-pixel lines across `plot`. */
void paintChartGrid (juce::Graphics& g, juce::Rectangle<float> plot);

/** The legend strip above `plot`: as many entries as fit, names cut with an ellipsis. */
void paintChartLegend (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<LegendEntry>& entries);

/** Six x and five y tick labels with at least the given decimals per axis, and the two axis titles. */
void paintAxisLabelsWithPrecision (juce::Graphics& g,
    juce::Rectangle<float> plot,
    float xMin,
    float xMax,
    float yMin,
    float yMax,
    const juce::String& xTitle,
    const juce::String& yTitle,
    int xMinDecimals,
    int yMinDecimals);

/** Strokes `path` in the dash pattern of its series index (or the dashed pattern when `dashed`). */
void strokeSeriesPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int seriesIndex, float thickness, bool dashed);
