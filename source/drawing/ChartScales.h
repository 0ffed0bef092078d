#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/*
    The scale rules every window's charts share, apart from any graphics context: where the
    ticks of an axis fall (nice steps of 1, 2 or 5 x 10^n) and the decimals they need; how a
    range is fitted to the data it shows, every series drawn in it alike; how a polyline is cut
    at a plot's edge instead of being pressed onto it and broken where its data have a gap; and
    where a label goes so that no curve runs through it. Numbers are written by
    numbers/NumberText.h.
*/

/** The decimals a tick step of 1, 2 or 5 x 10^n needs: 0 from 1 up, 1 for 0.1..0.5, 2 for 0.01..0.05 ... */
int decimalsForStep (double step);

/** The tick values of an axis and the decimals their step needs. */
struct AxisTicks
{
    std::vector<double> values;
    double step = 0.0;
    int decimals = 0;
};

/**
    Ticks at multiples of a nice step (1, 2 or 5 x 10^n) inside min..max, at most `maxCount` of
    them. A span that is zero or not finite gives the one tick `min` (when finite).
*/
AxisTicks niceLinearTicks (double min, double max, int maxCount);

/** A tick of a log-frequency axis and how strongly it asks for a label (mantissa 1 first, then 5, then 2). */
struct FrequencyTick
{
    double hz = 0.0;
    int priority = 0; // 0 for 1 x 10^n, 1 for 5 x 10^n, 2 for 2 x 10^n, 3 for the ticks of a narrow range
    double step = 0.0; // the unit of its last digit, which sets its decimals
};

/**
    The 1-2-5 ticks of a log-frequency axis from `min` to `max` Hz; a range narrower than two
    such ticks gets linear nice ticks (up to `maxLinear`) instead.
*/
std::vector<FrequencyTick> logFrequencyTicks (double min, double max, int maxLinear);

/** A frequency tick's text: "20 Hz", "500 Hz", "1 kHz", "1.2 kHz", "20 kHz". */
juce::String formatFrequencyTick (const FrequencyTick& tick);

/**
    The parts of a polyline inside `bounds`: each segment cut where it crosses the edge (its
    slope kept), so that points outside leave the plot at the edge rather than running along it.
*/
std::vector<std::vector<juce::Point<float>>> clipPolyline (const std::vector<juce::Point<float>>& points, juce::Rectangle<float> bounds);

/** The straight line from `a` to `b` cut to `bounds`; false when none of it lies inside. */
bool clipSegment (juce::Point<float>& a, juce::Point<float>& b, juce::Rectangle<float> bounds);

/**
    The runs of a polyline between its gaps: a point that is missing (not finite), or a step
    along x over ten times the series' typical one (in series of 10 points and more), breaks
    the line. Runs keep their points in order; a lone point is a run of one.
*/
std::vector<std::vector<juce::Point<float>>> splitAtGaps (const std::vector<juce::Point<float>>& points);

/**
    A range fitted to data from `low` to `high`: at least `minSpan` wide (about the data's
    middle), with `padFraction` of its span added at each end so that no point sits on the edge.
*/
juce::Range<float> fitRangeToData (float low, float high, float minSpan, float padFraction = 0.08f);

/** `range` widened where `low`..`high` lies beyond it, by the widened side's share of `padFraction` of the new span. */
juce::Range<float> widenRangeToHold (juce::Range<float> range, float low, float high, float padFraction = 0.06f);

/**
    Of `candidates` (in order of preference), the first that no segment of `obstacles` crosses
    and no box of `taken` overlaps; else the one crossed least (the first of equals).
*/
juce::Rectangle<float> placeClearOf (const std::vector<juce::Rectangle<float>>& candidates,
    const std::vector<std::vector<juce::Point<float>>>& obstacles,
    const std::vector<juce::Rectangle<float>>& taken = {});

/** How many segments of `polylines` cross `box`. */
int segmentsCrossing (juce::Rectangle<float> box, const std::vector<std::vector<juce::Point<float>>>& polylines);
