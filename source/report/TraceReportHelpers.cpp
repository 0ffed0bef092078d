/*
 * Number, range and ring helpers that the trace evaluations share. Level readings clamp their
 * sample range through clampRange and convert through linearToDb, which puts a -120 dB floor under
 * every level. copyHistoryChronological unrolls a capture ring into oldest-first order, and the
 * text and sample conversions round halves away from zero.
 */
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <cmath>

void setFloatArrayProperty (juce::DynamicObject& object, const juce::Identifier& key, const std::vector<float>& values)
{
    juce::Array<juce::var> array;
    // The size is reserved up front so the array does not regrow while the values are added.
    array.ensureStorageAllocated ((int) values.size());

    for (const auto value : values)
        array.add ((double) value);

    object.setProperty (key, std::move (array));
}

juce::var finiteOrVoid (double value)
{
    // NaN and infinities become void, which the JSON writer emits as null.
    return std::isfinite (value) ? juce::var (value) : juce::var();
}

float medianOf (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;

    // NaN sorts last: a plain < is no strict weak ordering with NaN in the values, and std::sort may then run off the end.
    std::sort (values.begin(), values.end(), [] (float a, float b)
        { return a < b || (! std::isnan (a) && std::isnan (b)); });
    // Example: {3, 1, NaN, 2} sorts to 1, 2, 3, NaN, and index 4 / 2 = 2 gives 3; a NaN still
    // counts toward the size.
    return values[values.size() / 2];
}

std::vector<float> copyHistoryChronological (const std::vector<float>& ring, int validCount, int writeIndex, juce::int64 maxCount)
{
    const auto size = (juce::int64) ring.size();

    if (validCount < 0 || size == 0)
        return {};

    // A negative maxCount gives zero samples.
    const auto count = std::max<juce::int64> (0, std::min ({ size, (juce::int64) validCount, maxCount }));
    // Once the ring has filled, the oldest sample is the one the next write replaces.
    const auto start = validCount < size ? 0 : ((writeIndex % size) + size) % size;

    std::vector<float> copy;
    copy.reserve ((size_t) count);
    // Example: size 8, full, writeIndex 11: start 3, so indices 3..7 come first, then 0..2. Before
    // the ring fills, start is 0 and the second insert adds nothing.
    copy.insert (copy.end(), ring.begin() + start, ring.begin() + std::min (size, start + count));
    copy.insert (copy.end(), ring.begin(), ring.begin() + (count - (juce::int64) copy.size()));
    return copy;
}

std::vector<float> copyHistoryChronological (const CaptureHistories& histories, const std::vector<float>& ring, juce::int64 maxCount)
{
    return copyHistoryChronological (ring, histories.count, histories.writeIndex, maxCount);
}

namespace
{
struct IndexRange
{
    size_t begin = 0, end = 0;
};

IndexRange clampRange (size_t size, juce::int64 start, juce::int64 end)
{
    const auto n = (juce::int64) size;
    const auto first = std::clamp<juce::int64> (start, 0, n);

    // A start at or past the end yields an empty range at the size.
    if (first >= n)
        return { size, size };

    const auto last = end >= first + 1 ? std::min (n, end) : first + 1;
    return { (size_t) first, (size_t) last };
}

float linearToDb (double linear)
{
    // The 1e-9 floor keeps log10 away from zero; its -180 dB is then raised to -120 dB.
    return (float) std::max (-120.0, 20.0 * std::log10 (std::max (linear, 1.0e-9)));
}
} // namespace

float rangeRmsDb (const std::vector<float>& values, juce::int64 start, juce::int64 end)
{
    const auto range = clampRange (values.size(), start, end);

    if (range.begin >= range.end)
        return -120.0f;

    double sumOfSquares = 0.0;

    for (auto i = range.begin; i < range.end; ++i)
        sumOfSquares += (double) values[i] * (double) values[i];

    // Example: samples 0.5 and -0.5 give an RMS of 0.5, about -6.0 dB.
    return linearToDb (std::sqrt (sumOfSquares / (double) (range.end - range.begin)));
}

float rangePeakDb (const std::vector<float>& values, juce::int64 start, juce::int64 end)
{
    const auto range = clampRange (values.size(), start, end);

    if (range.begin >= range.end)
        return -120.0f;

    double peak = 0.0;

    for (auto i = range.begin; i < range.end; ++i)
        peak = std::max (peak, std::abs ((double) values[i]));

    return linearToDb (peak);
}

float rangeMean (const std::vector<float>& values, juce::int64 start, juce::int64 end)
{
    const auto range = clampRange (values.size(), start, end);
    double sum = 0.0;

    for (auto i = range.begin; i < range.end; ++i)
        sum += values[i];

    // The max of 1 keeps an empty range from dividing by zero; its sum of 0 then gives 0.
    return (float) (sum / (double) std::max<size_t> (1, range.end - range.begin));
}

juce::String fixedDecimalsText (double value, int places)
{
    // The stream behind juce::String rounds an exact tie to even; report texts round it up in magnitude.
    const auto scale = std::pow (10.0, places);
    // std::round sends halves away from zero: 12.25 becomes 122.5, then 123, then 12.3. -0.04 at
    // one place rounds to -0.0, which compares equal to 0.0 and is written as 0.0.
    const auto rounded = std::round (value * scale) / scale;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, places); // never "-0.0"
}

juce::int64 secondsToSamples (double sampleRate, double seconds)
{
    // Example: 0.5 s at 44100 Hz gives 22050 samples.
    return (juce::int64) std::llround (seconds * sampleRate);
}

float rmsDbOverSeconds (const std::vector<float>& values, double sampleRate, double fromSeconds, double toSeconds)
{
    // Each bound is rounded separately, so the window's length can differ by one sample from
    // rounding its duration.
    return rangeRmsDb (values, secondsToSamples (sampleRate, fromSeconds), secondsToSamples (sampleRate, toSeconds));
}
