#pragma once

#include "dashboard/ChartPainters.h"

/*
    Which painter draws which chart, with what: the dispatch table as data. Ranges are the
    ranges handed to the painter: the range of an empty chart, and the y range of a chart
    that does not fit y to its data; a painter that looks its section up itself gets an empty
    section name.
*/

/** One chart of the dispatch table. */
struct ChartDispatchEntry
{
    int chartNumber = 0;
    ChartPainter painter = nullptr;
    juce::String section;
    juce::String xKey, yKey;
    ChartRange range;
    float minYSpan = 0.0f; // above 0: y is fitted to the data, at least this wide; else the range's y is kept
    bool decay = false; // levels falling over time: the range ends where they reach their floor
    juce::String xTitle, yTitle;
    juce::String legendName; // what the legend calls a frequency or time chart's one curve
    juce::Colour colour;
    std::vector<ChartSeriesSpec> series;
    juce::String windowLabel; // the gain-reduction charts' shaded event window
    float windowStart = 0.0f, windowEnd = 0.0f;
    bool attackOption = false, releaseOption = false; // the attack-release chart's two options
};

/** The row of chart `chartNumber` (1..33); nullptr for the summary page and unknown numbers. */
const ChartDispatchEntry* findChartDispatchEntry (int chartNumber);
