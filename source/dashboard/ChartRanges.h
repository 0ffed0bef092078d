#pragma once

#include "dashboard/ChartPainters.h"
#include "dashboard/ChartPlotting.h"

#include <optional>
#include <vector>

/*
    The data rules of the report charts apart from painting: the full ranges each chart
    derives from its data, which points it draws, and the figures it marks. Ranges come
    from finite values only and hold every point a chart draws, at least a span wide that
    keeps noise flat; the padding differs from chart to chart.
*/

//==============================================================================
// Rules every kind of chart shares

/** The extent of the finite pairs of a set of curves. */
struct CurvesExtent
{
    juce::Range<float> x, y;
};

/** The smallest and largest x and y over every finite pair of `curves` (with `positiveXOnly`, of those with x > 0, as a log axis needs); none without any. */
std::optional<CurvesExtent> curvesExtent (const std::vector<PairedArrays>& curves, bool positiveXOnly = false);

/** The y range of every finite y of `curves` (and of `levels`, lines drawn across the chart), at least `minSpan` wide and padded. */
juce::Range<float> fitYToCurves (const std::vector<PairedArrays>& curves, float minSpan, const std::vector<float>& levels = {});

/** The points of a saved trace's curves, in the chart's units. */
std::vector<PairedArrays> savedPointsOf (const std::vector<SavedCurve>& saved);

/** `range` widened to hold every finite point of the saved curves (on a log-x axis in log space). */
ChartRange rangeHoldingSavedCurves (ChartRange range, const std::vector<SavedCurve>& saved, bool logX);

/**
    The window of levels falling over time to a floor (envelopes and decays, dB): y from the
    highest level down to the lowest, but no deeper than -100 dB; x from the first time to a
    quarter beyond the time the last of them settles within 6 dB of its floor (the level its
    last quarter holds). `empty` without any finite point.
*/
ChartRange decayWindow (const std::vector<PairedArrays>& curves, ChartRange empty);

//==============================================================================
// Frequency, time and multi-series charts

/** x from the first frequency (at most 20 Hz, never below 1 Hz) to the last (at least 20 kHz); y as given. */
ChartRange frequencyCurveRange (const PairedArrays& finiteCurve, float yMin, float yMax);

/** x from the first to the last time (0..1 without any, one unit wide when they do not rise); y as given. */
ChartRange timeValueRange (const PairedArrays& finiteCurve, float yMin, float yMax);

/** One series of a multi-series chart that has at least 2 finite points. */
struct PlottedSeries
{
    juce::String label;
    PairedArrays points; // in place: a pair that is not finite is a gap
    juce::Colour colour;
};

/** The plotted series of a multi-series chart and its full range. */
struct MultiSeriesData
{
    std::vector<PlottedSeries> series;
    ChartRange range;
};

/** x over every finite point of every series (`given` x where that gives no rising range), y as given. */
MultiSeriesData collectMultiSeries (const juce::var& section, const std::vector<ChartSeriesSpec>& specs, ChartRange given);

//==============================================================================
// Reverb charts

/** A weighted moving average over +-4 (under 120 values) or +-7 neighbours; under 5 values unchanged. */
std::vector<float> smoothSpectrumCurve (const std::vector<float>& values);

/** The y range of the tail spectra, holding every one of their pooled finite levels, at least 24 dB; -48..3 without any. */
juce::Range<float> tailSpectrumYRange (std::vector<float> pooledLevels);

/** The rectangle of stereo metric bar `index` (0 width, 1 correlation) of `value`, growing from the zero line. */
juce::Rectangle<float> stereoBarRect (juce::Rectangle<float> plot, ChartRange visible, int index, float value);

//==============================================================================
// Static-curve, level-ramp and click charts

/** Both axes widened 3 dB beyond the data and out to multiples of 5; 12 dB wide when flat. */
ChartRange staticCurveRange (const PairedArrays& finiteCurve);

/** Where output = input runs inside the visible ranges (from max(x0, y0) to min(x1, y1)); none when it misses them. */
std::optional<juce::Range<float>> noCompressionLine (ChartRange visible);

/** The level ramps' range: like the static curve's, over both ramps' finite points; -64..-4 without any. */
ChartRange levelRampRange (const PairedArrays& ascending, const PairedArrays& descending);

/** The threshold marker of the static curve: its line's x and its label. */
struct ThresholdMarker
{
    float lineX = 0.0f;
    juce::Rectangle<float> labelBox;
    juce::String label;
};

/** The marker at `thresholdDb`, or none when it is not finite or lies outside the visible x range. */
std::optional<ThresholdMarker> thresholdMarker (float thresholdDb, const PlotMapping& mapping, juce::Rectangle<float> grid);

/** The click chart's range from its first `n` levels and added values and every finite change value, padded. */
ChartRange clickPeakRange (const std::vector<float>& levels, const std::vector<float>& change, const std::vector<float>& added, size_t n);

//==============================================================================
// Gain-reduction, burst and pumping charts

/** An event window on a gain-reduction curve, with the boundary width that rejects its edges. */
struct EventWindow
{
    bool shown = false; // a labelled window
    float start = 0.0f, end = 0.0f;
    float boundarySeconds = 0.0f;

    /** A point at `x` sits on one of the window's boundaries. */
    bool onBoundary (float x) const;
};

/** The points the section chart draws, by index: finite, off the window's boundaries and, with the edge rule, off the curve's and the window's edges; all finite points when fewer than 2 survive. */
std::vector<size_t> selectSectionCurvePoints (const PairedArrays& curve, const EventWindow& window, bool edgeRule);

/** One bar of the band pumping chart. */
struct BandPumpingEntry
{
    juce::String name;
    float depthDb = 0.0f;
    float steadyGrDb = 0.0f;
    bool hasSteadyGr = false;
};

/** The bands of "band_limited_pumping" with a finite depth. */
std::vector<BandPumpingEntry> readBandPumpingEntries (const juce::var& section);

/** A Multiband Comp's pumping page draws its bands' bars, measured under band-limited tone bursts, rather than the broadband noise burst. */
bool drawsBandPumpingBars (const TraceReportSnapshot& snapshot);

/** x 0.5 .. count + 0.5; y 0 .. 1.3 x the largest depth (at least 1 dB), whatever the steady levels. */
ChartRange bandPumpingRange (const std::vector<BandPumpingEntry>& entries);

/** The band bars' width: G.width / (3.2 count) within 26..74 px. */
float bandBarWidth (float gridWidth, size_t count);

//==============================================================================
// Attack and release charts

/** A response curve's times (ms), normalised responses and gain reductions, read side by side. */
struct ResponseCurve
{
    std::vector<float> times, responses, gains;
};

/** Cuts times and responses to the shorter and drops a leading spike (a first response above 0.55 that falls by more than 0.2) from all three lists alike. */
ResponseCurve trimLeadingSpike (ResponseCurve curve);

/** The response curve of a response object, trimmed. */
ResponseCurve readResponseCurve (const juce::var& responseObject);

/** The time at which the responses first rise through `level`; none when no rising segment holds it. */
std::optional<float> crossingTime (const ResponseCurve& curve, float level);

/** A series of the attack-release chart. */
struct ResponseSeries
{
    juce::String name;
    juce::Colour colour;
    juce::var object;
    ResponseCurve curve; // read only when usable
    bool usable = false; // the object says "available"

    bool drawable() const { return usable && curve.times.size() >= 2 && curve.responses.size() >= 2; }
};

/** The attack and release series of a burst section that the chart's options allow and the section holds. */
std::vector<ResponseSeries> readResponseSeries (const juce::var& section, bool showAttack, bool showRelease);

/** Of the section's series that the options allow, one can be drawn. */
bool hasDrawableResponse (const juce::var& section, bool showAttack, bool showRelease);

/** 0 .. the x extent of the drawable series in ms, in tens, at least 20. */
float attackReleaseXMax (const std::vector<ResponseSeries>& series);

/** The measured gain reduction around the burst, in ms, that the chart falls back to. */
struct BurstFallback
{
    std::vector<float> timesMs, gains;
    ChartRange range;
};

/** The fallback's points and range; none under 2 points. The release-only chart puts 0 ms at the burst's end and drops points before -80 ms. */
std::optional<BurstFallback> burstFallbackCurve (const juce::var& section, bool releaseOnly);
