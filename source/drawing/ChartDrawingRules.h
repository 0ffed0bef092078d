#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/*
    The geometry rules of the chart and card drawing kit, apart from any graphics context:
    the painters in ChartDrawing.h draw what these compute (numbers/NumberText.h writes the
    numbers). Text boxes are float areas rounded with the framework's round-to-int (halves to even);
    grid lines are rounded with halves away from zero.
*/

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

/**
    Series cycle through solid, 5/4, 1.4/3.6 and 8/3/2/3 by index; `dashed` (a saved trace's
    series) through 6/3, 3/5, 9/3/1.5/3 and 2.5/3, at alpha 0.72.
*/
SeriesStrokeStyle seriesStrokeStyle (int seriesIndex, bool dashed);
