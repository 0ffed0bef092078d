#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/*
    The geometry and number rules of the chart and card drawing kit, apart from any
    graphics context: the painters in ChartDrawing.h draw what these compute.
    Text boxes are float areas rounded with the framework's round-to-int (halves to even);
    grid lines are rounded with halves away from zero.
*/

/**
    A number as the charts print it: with `decimals` > 0 fixed notation with exactly that many
    decimals, otherwise the general notation with at most six significant digits.
*/
juce::String formatChartNumber (double value, int decimals);

/** A gain change in dB with its sign: "+2.5 dB", "0.0 dB" for magnitudes under 0.05, "-3.0 dB". */
juce::String formatGainChange (float value, int decimals);

/** The decimals of an axis's tick labels: at least `minimumDecimals`, more for a finer step (span / 5), at most 4. */
int axisLabelDecimals (float minValue, float maxValue, int minimumDecimals);

/** A float area as the integer box text is drawn in (each value rounded halves to even). */
juce::Rectangle<int> textBoxFor (juce::Rectangle<float> area);

//==============================================================================
/** The x positions of the seven vertical and the y positions of the five horizontal grid lines. */
struct ChartGridLines
{
    std::array<int, 7> x {};
    std::array<int, 5> y {};
};

ChartGridLines chartGridLines (juce::Rectangle<float> plot);

//==============================================================================
/** The six x and five y tick-label boxes of a linear chart, and the two axis-title boxes. */
struct AxisLabelBoxes
{
    std::array<juce::Rectangle<int>, 6> x;
    std::array<juce::Rectangle<int>, 5> y; // from the bottom (yMin) up
    juce::Rectangle<int> xTitle, yTitle;
};

AxisLabelBoxes axisLabelBoxes (juce::Rectangle<float> plot);

/** The value of x tick `index` (0..5) and y tick `index` (0..4). */
float axisTickValueX (float minValue, float maxValue, int index);
float axisTickValueY (float minValue, float maxValue, int index);

//==============================================================================
/** A titled card's title box and accent mark; both empty when the card has no title. */
struct PanelCardTitle
{
    juce::Rectangle<int> titleBox;
    juce::Rectangle<float> accentMark;
};

PanelCardTitle panelCardTitle (juce::Rectangle<float> area, bool hasTitle);

//==============================================================================
/** One item of a legend strip: the swatch line, its dot and the name's box. */
struct LegendItemPlacement
{
    juce::Point<float> lineStart;
    float lineLength = 0.0f;
    juce::Rectangle<float> dot;
    juce::Rectangle<int> nameBox;
};

/** The legend strip above a plot: its background and the items that fit, in entry order. */
struct LegendPlacement
{
    juce::Rectangle<float> background;
    std::vector<LegendItemPlacement> items;
};

/** Places a legend whose entry names are `nameWidths` px wide; nothing at all for no entries. */
LegendPlacement placeChartLegend (juce::Rectangle<float> plot, const std::vector<float>& nameWidths);

//==============================================================================
/** How a data series is stroked: its dash lengths (on, off, ...; empty for a solid line) and alpha. */
struct SeriesStrokeStyle
{
    std::vector<float> dashLengths;
    float alpha = 0.98f;
};

/** Series cycle through solid, 5/4, 1.4/3.6 and 8/3/2/3 by index; `dashed` always gives 5/4 at alpha 0.72. */
SeriesStrokeStyle seriesStrokeStyle (int seriesIndex, bool dashed);
