#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*
    Timing of a GR-like level curve around the edges of a burst. Times are seconds from the
    trace start (parallel to the values), values dB; every routine reads only the points below
    both lengths and answers for any input, empty lists included.
*/

/**
    The response of one edge, normalised to run from 0 at `startValueDb` to 1 at `endValueDb`
    (rising for an attack, falling for a release): the points in [from + ignore, to] up to the
    first without a value, after any leading spikes, their range, the 63 % and 90 % crossings and a view width in ms. When the
    two values lie less than 0.5 dB apart or the wrong way round it holds no points and a reason.
*/
juce::DynamicObject::Ptr buildResponseCurveSection (const std::vector<float>& times, const std::vector<float>& values, double eventSeconds, double fromSeconds, double toSeconds, float startValueDb, float endValueDb, bool release, double ignoreMs, const juce::String& reason);

/** Where a curve first reaches a level. */
struct LevelCrossing
{
    bool found = false;
    double seconds = 0.0;
};

/**
    The first point in [from, to] at or above `level` (rising) or at or below it (falling),
    interpolated linearly from the point before it in the range; a first point that already
    meets the level is returned as it is. The search ends at the first point in the range
    without a value (NaN): the curve cannot be followed across a gap, and what comes after it
    is another event.
*/
LevelCrossing findLevelCrossing (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds, float level, bool rising);

/**
    The crossing of `level` after an event, searched past the first `ignoreMs`: "ms" (from
    the event, null when none), "reliable", "early_crossed" (the level was already met inside
    the ignored window) and a note that says which of these held.
*/
juce::DynamicObject::Ptr buildCrossingNote (const std::vector<float>& times, const std::vector<float>& values, double eventSeconds, double toSeconds, float level, bool rising, double ignoreMs);

/** The largest and smallest values in the first `windowMs` after the on and the off edge. */
juce::DynamicObject::Ptr buildGainReductionWindows (const std::vector<float>& times, const std::vector<float>& values, double onSeconds, double offSeconds, double windowMs);

/** The largest (or smallest) finite value whose time lies in [time, time + windowMs]; void when there is none. */
juce::var gainReductionWindowExtreme (const std::vector<float>& times, const std::vector<float>& values, double timeSeconds, double windowMs, bool largest);

/** The edge windows of a section that measured none: a 15 ms window and four nulls. */
juce::DynamicObject::Ptr emptyGainReductionWindows();

/**
    How long samples[start, end) stays above `thresholdDb`: ms from the start to the end of
    the last sample whose magnitude exceeds it; at -100 dB or below every non-zero sample
    counts. 0 for none or an empty range.
*/
float tailDurationAboveMs (const std::vector<float>& samples, juce::int64 start, juce::int64 end, float thresholdDb, double sampleRate);
