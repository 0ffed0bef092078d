#pragma once

#include "analysis/CaptureHistories.h"

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>
#include <vector>

/*
    Helpers shared by the trace-type evaluations. Sample indices are 64-bit; levels are
    dB re full scale, never below -120 dB.
*/

/** Sets `key` of `object` to an array of the values widened to double, replacing an earlier one. */
void setFloatArrayProperty (juce::DynamicObject& object, const juce::Identifier& key, const std::vector<float>& values);

/** The value as a number, or void (null in the file) when it is not finite. */
juce::var finiteOrVoid (double value);

/** The element at size / 2 of the sorted values (the upper middle for an even count); 0 when empty. */
float medianOf (std::vector<float> values);

/** Running sums for a least-squares line of y on x; callers judge the count and the denominator. */
struct LeastSquaresSums
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

    void add (double x, double y) noexcept
    {
        n += 1.0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }

    double denominator() const noexcept { return n * sxx - sx * sx; }
    double slope() const noexcept { return (n * sxy - sx * sy) / denominator(); }
    double intercept (double slope) const noexcept { return (sy - slope * sx) / n; }
};

/**
    One ring of `validCount` samples, oldest first: from index 0 until the ring has filled,
    from `writeIndex` once it has; the oldest `maxCount` of them at most. Empty for a
    negative count.
*/
std::vector<float> copyHistoryChronological (const std::vector<float>& ring, int validCount, int writeIndex, juce::int64 maxCount = std::numeric_limits<juce::int64>::max());

/** One of the histories' rings, oldest first, by the histories' count and write position. */
std::vector<float> copyHistoryChronological (const CaptureHistories& histories, const std::vector<float>& ring, juce::int64 maxCount = std::numeric_limits<juce::int64>::max());

/**
    RMS level in dB of values[start, end). The start is limited to the values; an end at or
    before the start reads the one sample at the start; a start past the last value reads
    nothing and gives -120 dB.
*/
float rangeRmsDb (const std::vector<float>& values, juce::int64 start, juce::int64 end);

/** Peak magnitude in dB over the same range as rangeRmsDb. */
float rangePeakDb (const std::vector<float>& values, juce::int64 start, juce::int64 end);

/** Plain mean of the samples (not their magnitudes) over the same range as rangeRmsDb, summed in double; 0 for an empty range. */
float rangeMean (const std::vector<float>& values, juce::int64 start, juce::int64 end);

/** rangeRmsDb over the samples from `fromSeconds` to `toSeconds`, each rounded with secondsToSamples. */
float rmsDbOverSeconds (const std::vector<float>& values, double sampleRate, double fromSeconds, double toSeconds);

/** The value in fixed notation with `places` (at least 1) decimals, halves rounded away from zero (12.25 gives "12.3"). */
juce::String fixedDecimalsText (double value, int places);

/** seconds x sampleRate rounded to the nearest sample, halves away from zero. */
juce::int64 secondsToSamples (double sampleRate, double seconds);

/** A number, or null when it was not measured. */
template <typename Number>
juce::var numberOrNull (const std::optional<Number>& value)
{
    return value.has_value() ? juce::var ((double) *value) : juce::var();
}
