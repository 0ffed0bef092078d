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
    decimals, otherwise at most six significant digits; never "-0" (ChartScales.h).
*/
juce::String formatChartNumber (double value, int decimals);

/** A gain change in dB with its sign: "+2.5 dB", "0.0 dB" for magnitudes under 0.05, "-3.0 dB". */
juce::String formatGainChange (float value, int decimals);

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
/** A titled card's title box and accent mark; both empty when the card has no title. */
struct PanelCardTitle
{
    juce::Rectangle<int> titleBox;
    juce::Rectangle<float> accentMark;
};

PanelCardTitle panelCardTitle (juce::Rectangle<float> area, bool hasTitle);

//==============================================================================
/** How a data series is stroked: its dash lengths (on, off, ...; empty for a solid line) and alpha. */
struct SeriesStrokeStyle
{
    std::vector<float> dashLengths;
    float alpha = 0.98f;
};

/** Series cycle through solid, 5/4, 1.4/3.6 and 8/3/2/3 by index; `dashed` always gives 5/4 at alpha 0.72. */
SeriesStrokeStyle seriesStrokeStyle (int seriesIndex, bool dashed);
