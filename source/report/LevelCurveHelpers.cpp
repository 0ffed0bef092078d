/*
 * Turns two sample histories into level curves and summary figures for the report sections.
 * computeLevelEnvelope slides a Hann window over one history and reads a weighted RMS level per
 * hop. makeLevelCurve runs it on the reference and measured copies with the same arguments and
 * subtracts the results point by point into GR-like values. buildLevelCurveSection filters and
 * despikes such a curve, then hands it to setCurveProperties, which writes it as two parallel
 * float arrays shifted by an offset. The remaining functions read medians, means or windowed
 * GR-like values from the same time/value arrays or captures.
 */
#include "report/LevelCurveHelpers.h"
#include "report/TraceReportHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Turns seconds into a sample index by rounding to the nearest integer, e.g. 0.05 s at 48000 Hz
// gives 2400.
juce::int64 roundedProduct (double a, double b)
{
    return (juce::int64) std::llround (a * b);
}

// The divisor length - 1 makes both end weights 0 and the middle weight 1; clamping it to 1 keeps
// a one-point window from dividing by zero.
std::vector<double> hannWeights (juce::int64 length)
{
    const auto divisor = (double) std::max<juce::int64> (length - 1, 1);
    std::vector<double> weights ((size_t) length);

    for (size_t k = 0; k < weights.size(); ++k)
        weights[k] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) k / divisor);

    return weights;
}

float windowLevelDb (const float* samples, const std::vector<double>& weights, double weightEnergy)
{
    double sum = 0.0;

    for (size_t k = 0; k < weights.size(); ++k)
    {
        const auto weighted = (double) samples[k] * weights[k];
        sum += weighted * weighted;
    }

    // The 1e-9 floor keeps log10 finite for an all-zero window; alone it would give -180 dB, so
    // the -120 dB clamp is what silence reads.
    const auto rms = std::max (1.0e-9, std::sqrt (sum / weightEnergy));
    return (float) std::max (-120.0, 20.0 * std::log10 (rms));
}

/** Median of values[first..last] as medianOf takes it. */
float windowMedian (const std::vector<float>& values, size_t first, size_t last)
{
    // `last` is inclusive, hence the + 1; the slice is copied into its own vector before medianOf
    // sees it.
    return medianOf (std::vector<float> (values.begin() + (std::ptrdiff_t) first, values.begin() + (std::ptrdiff_t) last + 1));
}
} // namespace

LevelEnvelope computeLevelEnvelope (const std::vector<float>& history, double startSeconds, double durationSeconds, double windowMs, double hopMs, double sampleRate)
{
    LevelEnvelope envelope;

    // With start 1.0 s, duration 0.2 s, a 50 ms window and a 10 ms hop at 48000 Hz: first = 48000,
    // end = 57600, length = 2400, hop = 480.
    const auto first = roundedProduct (startSeconds, sampleRate);
    const auto end = roundedProduct (startSeconds + durationSeconds, sampleRate);
    auto length = roundedProduct (windowMs / 1000.0, sampleRate);
    // Zero or negative lengths, from tiny or negative windowMs, also become one sample.
    length = length < 2 ? 1 : length;
    const auto hop = std::max<juce::int64> (1, roundedProduct (hopMs / 1000.0, sampleRate));

    // A window that would exactly fill the range also gives an empty envelope, since first +
    // length must stay below end.
    if (first + length >= end || history.empty())
        return envelope;

    const auto weights = hannWeights (length);
    double weightEnergy = 0.0;

    for (const auto w : weights)
        weightEnergy += w * w;

    // Keeps the division in windowLevelDb finite when every weight is 0, as a one-sample window's
    // is.
    weightEnergy = std::max (weightEnergy, 1.0e-12);

    const auto historyLength = (juce::int64) history.size();
    // Start of the last window ending by both the range's end and the history's end; in the
    // example, with a long history, 57600 - 2400 = 55200.
    const auto lastStart = std::min (end, historyLength) - length;

    if (lastStart >= first)
    {
        // Counted from `first` as the loop is: (55200 - 48000) / 480 + 1 = 16 points. Skipped
        // negative starts make this an upper bound.
        const auto points = (size_t) ((lastStart - first) / hop + 1);
        envelope.axis.reserve (points);
        envelope.levelsDb.reserve (points);
    }

    for (auto b = first; b <= lastStart; b += hop)
    {
        if (b < 0) // a range that starts before the capture has no samples there to read
            continue;

        // Timed at the window's centre: the example's first point is (48000 + 1200) / 48000 =
        // 1.025 s.
        envelope.axis.push_back ((float) (((double) b + (double) length * 0.5) / sampleRate));
        envelope.levelsDb.push_back (windowLevelDb (history.data() + b, weights, weightEnergy));
    }

    return envelope;
}

float grLikeDb (float makeupDb, float inputDb, float outputDb) noexcept
{
    return makeupDb - (outputDb - inputDb);
}

LevelCurve makeLevelCurve (const std::vector<float>& reference, const std::vector<float>& measured, double startSeconds, double durationSeconds, double windowMs, double hopMs, double sampleRate, float makeupDb)
{
    const auto input = computeLevelEnvelope (reference, startSeconds, durationSeconds, windowMs, hopMs, sampleRate);
    const auto output = computeLevelEnvelope (measured, startSeconds, durationSeconds, windowMs, hopMs, sampleRate);
    // The measured envelope may end earlier when its history is shorter. Both envelopes share
    // first, length and hop, so their first `count` points fall at the same times and the
    // reference axis serves for both.
    const auto count = std::min (input.levelsDb.size(), output.levelsDb.size());

    LevelCurve curve;
    curve.times.assign (input.axis.begin(), input.axis.begin() + (std::ptrdiff_t) count);
    curve.inputLevelsDb.assign (input.levelsDb.begin(), input.levelsDb.begin() + (std::ptrdiff_t) count);
    curve.outputLevelsDb.assign (output.levelsDb.begin(), output.levelsDb.begin() + (std::ptrdiff_t) count);
    curve.grLikeDb.resize (count);

    // With makeup 0, an input of -10 dB and an output of -16 dB give 6 dB.
    for (size_t k = 0; k < count; ++k)
        curve.grLikeDb[k] = grLikeDb (makeupDb, input.levelsDb[k], output.levelsDb[k]);

    return curve;
}

std::vector<float> grLikeWhereAudible (const LevelCurve& curve)
{
    auto values = curve.grLikeDb;

    for (size_t k = 0; k < values.size() && k < curve.inputLevelsDb.size(); ++k)
        if (curve.inputLevelsDb[k] <= silentInputDb)
            values[k] = std::numeric_limits<float>::quiet_NaN();

    return values;
}

void buildLevelCurveSection (juce::DynamicObject& section, const juce::Identifier& timeKey, const juce::Identifier& valueKey, const std::vector<float>& times, const std::vector<float>& values, const std::vector<float>& inputLevelsDb, double offsetSeconds, double fromSeconds, double toSeconds, double windowMs, float minimumInputDb)
{
    const auto count = std::min (times.size(), values.size());
    // Half the window in seconds, at least 2 ms: a 50 ms window keeps points 25 ms clear of both
    // ends.
    const auto margin = std::max (windowMs / 2000.0, 0.002);

    std::vector<float> keptTimes, keptValues;
    int rangeRejected = 0, lowInputRejected = 0, nonFiniteRejected = 0;

    for (size_t i = 0; i < count; ++i)
    {
        // The tests run in this order, so each point lands in exactly one counter. A non-finite
        // value outside the range counts as range-rejected, and a point with no input level skips
        // the input test.
        if ((double) times[i] < fromSeconds + margin || (double) times[i] > toSeconds - margin)
            ++rangeRejected;
        else if (! std::isfinite (values[i]))
            ++nonFiniteRejected;
        else if (i < inputLevelsDb.size() && inputLevelsDb[i] < minimumInputDb)
            ++lowInputRejected;
        else
        {
            keptTimes.push_back (times[i]);
            keptValues.push_back (juce::jlimit (-levelCurveLimitDb, levelCurveLimitDb, values[i]));
        }
    }

    // Despiking reads only keptValues and writes only `cleaned`, so a replaced point never feeds a
    // later median. With kept values 0, 0, 10, 0, 0, the third point's median is 0; at 10 dB away
    // it is replaced by 0.
    auto cleaned = keptValues;

    if (keptValues.size() >= 5)
    {
        for (size_t j = 0; j < keptValues.size(); ++j)
        {
            // The window is truncated at the ends, so the first and last points take the median of
            // three values and their neighbours the median of four.
            const auto median = windowMedian (keptValues, j < 2 ? 0 : j - 2, std::min (j + 2, keptValues.size() - 1));

            if (std::abs (keptValues[j] - median) > 3.0f)
                cleaned[j] = median;
        }
    }

    // The kept times already lie inside [from, to] by the margin, so setCurveProperties keeps them
    // all and only subtracts the offset.
    setCurveProperties (section, timeKey, valueKey, keptTimes, cleaned, offsetSeconds, fromSeconds, toSeconds);
    section.setProperty ("curve_source_point_count", (int) count);
    section.setProperty ("curve_display_point_count", (int) keptTimes.size());
    section.setProperty ("curve_range_rejected_count", rangeRejected);
    section.setProperty ("curve_low_input_rejected_count", lowInputRejected);
    section.setProperty ("curve_nonfinite_rejected_count", nonFiniteRejected);
}

void setCurveProperties (juce::DynamicObject& section, const juce::Identifier& timeKey, const juce::Identifier& valueKey, const std::vector<float>& times, const std::vector<float>& values, double offsetSeconds, double fromSeconds, double toSeconds)
{
    const auto count = std::min (times.size(), values.size());
    std::vector<float> curveTimes, curveValues;

    for (size_t i = 0; i < count; ++i)
    {
        if ((double) times[i] >= fromSeconds && (double) times[i] <= toSeconds)
        {
            curveTimes.push_back (times[i] - (float) offsetSeconds);
            curveValues.push_back (values[i]);
        }
    }

    setFloatArrayProperty (section, timeKey, curveTimes);
    setFloatArrayProperty (section, valueKey, curveValues);
}

std::vector<float> valuesInTimeRange (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds)
{
    const auto count = std::min (times.size(), values.size());
    std::vector<float> inRange;

    for (size_t i = 0; i < count; ++i)
        if ((double) times[i] >= fromSeconds && (double) times[i] <= toSeconds)
            inRange.push_back (values[i]);

    return inRange;
}

float medianInTimeRange (const std::vector<float>& times, const std::vector<float>& values, double fromSeconds, double toSeconds, float fallback)
{
    auto inRange = valuesInTimeRange (times, values, fromSeconds, toSeconds);
    // Non-finite values are dropped first, so they never reach medianOf and a range holding only
    // NaNs returns `fallback`.
    inRange.erase (std::remove_if (inRange.begin(), inRange.end(), [] (float v)
                       { return ! std::isfinite (v); }),
        inRange.end());
    return inRange.empty() ? fallback : medianOf (std::move (inRange));
}

// With burstMs 700 and marginMs 50, the offsets run 50, 75, … 625: 24 windows, the last ending at
// 650 ms. The measured RMS is read only for windows whose input passes the floor.
std::vector<float> innerOnGrLike (const TraceCapture& capture, double sampleRate, float makeupDb, double burstStartSeconds, int burstMs, int marginMs)
{
    constexpr int windowMs = 25;
    std::vector<float> grLike;

    // Offsets in whole ms so that the window count does not hang on rounding.
    for (auto offsetMs = marginMs; offsetMs < burstMs - marginMs; offsetMs += windowMs)
    {
        const auto from = burstStartSeconds + offsetMs / 1000.0;
        const auto to = from + windowMs / 1000.0;
        const auto input = rmsDbOverSeconds (capture.reference, sampleRate, from, to);

        if (input > innerOnFloorDb)
            grLike.push_back (grLikeDb (makeupDb, input, rmsDbOverSeconds (capture.measured, sampleRate, from, to)));
    }

    return grLike;
}

float meanOf (const std::vector<float>& values)
{
    if (values.empty())
        return 0.0f;

    auto sum = 0.0f;

    for (const auto value : values)
        sum += value;

    return sum / (float) values.size();
}

int curvePointCount (const juce::DynamicObject& section)
{
    // getArray gives null when the property is missing or is not an array, hence the 0.
    const auto* array = section.getProperty ("curve_time_sec").getArray();
    return array != nullptr ? array->size() : 0;
}
