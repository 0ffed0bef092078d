#pragma once

#include "dashboard/ChartPlotting.h"
#include "dashboard/ReportPageCatalogue.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    What a page's sentence reads: the report of the trace the page draws. Only trace results
    are quoted, never the live readings the trace ended with; in the linked recorder, which has
    no trace, the pair's readings in the report's form. While the current trace is hidden the
    sentence reads the saved trace drawn in its place.
*/
struct PageTrendContext
{
    int traceKind = 0; // TraceFocus
    bool pairReadings = false; // the report holds the linked recorder's live readings, not a trace's results
    juce::String latencyReading; // the live latency in words, which the recorder's impulse page quotes
    bool traceComplete = false;
    float traceProgress = 0.0f; // 0..1
    juce::var report; // the trace report object; void without one

    bool currentShown = true; // "Current" on
    juce::var savedReport; // the saved trace chosen for the page, void without one
    juce::String savedLabel;
    bool savedDrawn = true; // the chart draws the saved trace: a sentence quotes only what it draws
};

/** The largest deviation of a curve and the median of all deviations (magnitudes). */
struct PeakDeviationSummary
{
    bool valid = false; // at least one pair of finite x and value
    float peakValue = 0.0f; // signed
    float peakX = 0.0f;
    float peakMagnitude = 0.0f;
    float medianMagnitude = 0.0f;
};

/** The impulse chart's tail is read from this long after the response's peak, ms. */
constexpr float impulseTailStartMs = 1.0f;

/** A tail that stays within this share of the peak draws as a clean spike: the response is compact. */
constexpr float compactImpulseShare = 0.02f;

/**
    The tail of a drawn impulse response (time in ms, amplitude): its largest magnitude from
    impulseTailStartMs after the peak to the end of the picture, as a share of the peak's, and
    whether it swings there (crosses its own mean three times or more among the points more than
    a quarter of its widest swing from it) rather than decaying.
*/
struct ImpulseTail
{
    bool measured = false; // a peak and at least one point after the tail's start
    float largestShare = 0.0f;
    bool rings = false;

    bool compact() const noexcept { return largestShare <= compactImpulseShare; }
};

ImpulseTail measureImpulseTail (const PairedArrays& response);

/** The sentence that reads a page's measurement for the user ("Trend: ..." or "Measured: ..."). */
juce::String buildPageTrendText (const PageTrendContext& context, const ReportPage& page);

/**
    The finite pairs of the common length of `xs` and `values`: the first of the largest
    magnitudes and the upper middle of the sorted magnitudes; all 0 and not valid without a pair.
*/
PeakDeviationSummary summarisePeakDeviation (const std::vector<float>& xs, const std::vector<float>& values);

/**
    The span of a limiter's pumping curve with its short ticks, "drawn_span_db", where its depth
    (the span the curve keeps to for most of the burst) leaves 0.05 dB or more of it out; NaN
    where the depth holds it all or the section has no such span.
*/
float pumpingTicksSpanLeftOut (const juce::var& section);

/** "flat", "mild", "strong" or "unknown" for a band's level movement in dB (sign ignored). */
juce::String describeBandMovement (float db);

/** The colour of a band's level movement: secondary text when flat or unknown, green when mild, amber when strong. */
juce::Colour getBandMovementColour (float db);
