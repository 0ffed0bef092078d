#include "report/LevelCurveHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace level_curve_helpers_test
{
namespace
{
constexpr double rate = 1000.0; // 1 sample per ms keeps the sample arithmetic readable

std::vector<float> arrayOf (const juce::DynamicObject& object, const char* key)
{
    std::vector<float> values;

    if (const auto* array = object.getProperty (key).getArray())
        for (const auto& value : *array)
            values.push_back ((float) (double) value);

    return values;
}

/** Samples alternating +a, -a: RMS a over any whole number of pairs. */
std::vector<float> alternating (size_t length, float amplitude)
{
    std::vector<float> values (length);

    for (size_t i = 0; i < length; ++i)
        values[i] = (i % 2 == 0) ? amplitude : -amplitude;

    return values;
}
} // namespace

TEST (LevelEnvelope, HannWindowedLevelsAtWindowCentres)
{
    // A level of -20 dB for 1 s, then -40 dB. The Hann weights cancel out of a steady level.
    auto history = alternating (2000, 0.1f);
    for (size_t i = 1000; i < history.size(); ++i)
        history[i] *= 0.1f;

    const auto envelope = computeLevelEnvelope (history, 0.5, 1.0, 20.0, 10.0, rate);

    // Windows of 20 samples every 10 from 500 while they end at 1500: starts 500 .. 1480.
    ASSERT_EQ (envelope.axis.size(), 99u);
    ASSERT_EQ (envelope.levelsDb.size(), envelope.axis.size());
    EXPECT_FLOAT_EQ (envelope.axis.front(), 0.51f);
    EXPECT_FLOAT_EQ (envelope.axis.back(), 1.49f);
    EXPECT_NEAR (envelope.levelsDb.front(), -20.0f, 0.3f); // an even window of an alternating signal is not quite steady
    EXPECT_NEAR (envelope.levelsDb.back(), -40.0f, 0.3f);

    const auto crossing = std::find_if (envelope.levelsDb.begin(), envelope.levelsDb.end(), [] (float level)
        { return level < -30.0f; });
    ASSERT_NE (crossing, envelope.levelsDb.end());
    EXPECT_NEAR (envelope.axis[(size_t) (crossing - envelope.levelsDb.begin())], 1.0f, 0.011f);
}

TEST (LevelEnvelope, EdgesOfRangeAndHistory)
{
    const auto history = alternating (1000, 0.5f);

    // A window as long as the range, or longer, gives nothing.
    EXPECT_TRUE (computeLevelEnvelope (history, 0.1, 0.02, 20.0, 1.0, rate).axis.empty());
    EXPECT_TRUE (computeLevelEnvelope (history, 0.1, 0.02, 50.0, 1.0, rate).axis.empty());
    EXPECT_TRUE (computeLevelEnvelope ({}, 0.0, 1.0, 5.0, 1.0, rate).axis.empty());
    EXPECT_EQ (computeLevelEnvelope (history, 0.1, 0.021, 20.0, 1.0, rate).axis.size(), 2u); // windows ending at 120 and 121

    // A range past the end of the history ends at the last complete window: starts 900 .. 980.
    const auto pastEnd = computeLevelEnvelope (history, 0.9, 1.0, 20.0, 10.0, rate);
    ASSERT_EQ (pastEnd.axis.size(), 9u);
    EXPECT_FLOAT_EQ (pastEnd.axis.back(), 0.99f);

    // Silence floors at -120 dB; a hop below one sample is one sample.
    const auto silent = computeLevelEnvelope (std::vector<float> (100, 0.0f), 0.0, 0.1, 10.0, 0.1, rate);
    ASSERT_EQ (silent.axis.size(), 91u);
    EXPECT_FLOAT_EQ (silent.levelsDb[0], -120.0f);
}

TEST (LevelCurve, PairsBothEnvelopesIntoGrLike)
{
    const auto reference = alternating (1000, 0.5f);
    auto measured = alternating (1000, 0.25f); // -6.02 dB
    measured.resize (600); // the shorter envelope sets the curve's length

    const auto curve = makeLevelCurve (reference, measured, 0.0, 1.0, 10.0, 10.0, rate, 2.0f);
    const auto shorter = computeLevelEnvelope (measured, 0.0, 1.0, 10.0, 10.0, rate);

    ASSERT_EQ (curve.times.size(), shorter.axis.size());
    ASSERT_EQ (curve.inputLevelsDb.size(), curve.times.size());
    ASSERT_EQ (curve.grLikeDb.size(), curve.times.size());
    EXPECT_NEAR (curve.inputLevelsDb[3], -6.02f, 0.01f);
    EXPECT_NEAR (curve.grLikeDb[3], 2.0f + 6.0206f, 0.01f); // makeup less the gain
    EXPECT_FLOAT_EQ (grLikeDb (1.0f, -20.0f, -25.0f), 6.0f);
}

TEST (LevelCurveSection, FiltersLimitsAndCleans)
{
    struct Case
    {
        const char* name;
        std::vector<float> times, values, inputs;
        std::vector<float> expectedTimes, expectedValues;
        int range, lowInput, nonFinite;
    };

    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    // From 1.0 to 2.0 s with a 10 ms window: the margin is 5 ms at each end.
    const Case cases[] = {
        { "four points are not cleaned", { 1.1f, 1.2f, 1.3f, 1.4f }, { 1, 1, 6, 1 }, {}, { 0.1f, 0.2f, 0.3f, 0.4f }, { 1, 1, 6, 1 }, 0, 0, 0 },
        { "five points: a single outlier takes the median of its neighbours",
            { 1.1f, 1.2f, 1.3f, 1.4f, 1.5f },
            { 1, 1, 6, 1, 1 },
            {},
            { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f },
            { 1, 1, 1, 1, 1 },
            0,
            0,
            0 },
        { "a gain and a deep reduction kept as measured", { 1.1f, 1.2f }, { 25, -3 }, {}, { 0.1f, 0.2f }, { 25, -3 }, 0, 0, 0 },
        { "values limited to the silent floor's span", { 1.1f, 1.2f }, { 130, -125 }, {}, { 0.1f, 0.2f }, { 120, -120 }, 0, 0, 0 },
        { "rejections counted in order: range, non-finite, low input",
            { 1.001f, 1.1f, 1.2f, 1.3f, 1.999f, 2.5f },
            { 1, nan, 2, 3, 1, 1 },
            { 0, 0, -80, -78 },
            { 0.3f },
            { 3 },
            3,
            1,
            1 },
        { "a non-finite value is counted before a low input", { 1.1f }, { nan }, { -100 }, {}, {}, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        juce::DynamicObject section;
        buildLevelCurveSection (section, "curve_time_sec", "curve_level_reduction_db", c.times, c.values, c.inputs, 1.0, 1.0, 2.0, 10.0, levelCurveMinimumInputDb);

        juce::StringArray keys;
        for (const auto& property : section.getProperties())
            keys.add (property.name.toString());

        EXPECT_EQ (keys, juce::StringArray ({ "curve_time_sec", "curve_level_reduction_db", "curve_source_point_count", "curve_display_point_count", "curve_range_rejected_count", "curve_low_input_rejected_count", "curve_nonfinite_rejected_count" })) << c.name;

        const auto times = arrayOf (section, "curve_time_sec");
        ASSERT_EQ (times.size(), c.expectedTimes.size()) << c.name;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR (times[i], c.expectedTimes[i], 1.0e-6f) << c.name;

        EXPECT_EQ (arrayOf (section, "curve_level_reduction_db"), c.expectedValues) << c.name;
        EXPECT_EQ ((int) section.getProperty ("curve_source_point_count"), (int) c.times.size()) << c.name;
        EXPECT_EQ ((int) section.getProperty ("curve_display_point_count"), (int) c.expectedTimes.size()) << c.name;
        EXPECT_EQ ((int) section.getProperty ("curve_range_rejected_count"), c.range) << c.name;
        EXPECT_EQ ((int) section.getProperty ("curve_low_input_rejected_count"), c.lowInput) << c.name;
        EXPECT_EQ ((int) section.getProperty ("curve_nonfinite_rejected_count"), c.nonFinite) << c.name;
        EXPECT_TRUE (section.getProperty ("curve_display_point_count").isInt()) << c.name;
        EXPECT_EQ (curvePointCount (section), (int) c.expectedTimes.size()) << c.name;
    }
}

TEST (LevelCurveSection, MediansComeFromTheValuesBeforeReplacement)
{
    // Two outliers side by side. Each median is taken from the original values, and a
    // window of four at the edges takes its upper middle value.
    juce::DynamicObject section;
    buildLevelCurveSection (section, "curve_time_sec", "curve_level_reduction_db", { 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f }, { 0, 0, 10, 10, 0, 0 }, {}, 0.0, 1.0, 2.0, 4.0, levelCurveMinimumInputDb);

    // Windows: [0,0,10] -> 0; [0,0,10,10] -> 10; [0,0,10,10,0] -> 0; [0,10,10,0,0] -> 0; [10,10,0,0] -> 10; [10,0,0] -> 0.
    EXPECT_EQ (arrayOf (section, "curve_level_reduction_db"), (std::vector<float> { 0, 10, 0, 0, 10, 0 }));
    EXPECT_EQ (arrayOf (section, "curve_time_sec").front(), 1.1f);
}

TEST (LevelCurveHelpers, CurvePropertiesMediansAndMeans)
{
    juce::DynamicObject section;
    setCurveProperties (section, "t", "v", { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f }, { 1, 2, 3, 4 }, 0.5, 1.0, 2.0);
    EXPECT_EQ (arrayOf (section, "t"), (std::vector<float> { 0.5f, 1.0f, 1.5f })); // both ends included, offset taken off
    EXPECT_EQ (arrayOf (section, "v"), (std::vector<float> { 2, 3, 4 }));
    EXPECT_EQ (curvePointCount (section), 0) << "no curve_time_sec array";

    section.setProperty ("curve_time_sec", 3);
    EXPECT_EQ (curvePointCount (section), 0);

    const std::vector<float> times { 1, 2, 3, 4 }, values { 10, 40, 20, 30 };
    EXPECT_EQ (medianInTimeRange (times, values, 2.0, 4.0, -1.0f), 30.0f);
    EXPECT_EQ (medianInTimeRange (times, values, 1.0, 2.0, -1.0f), 40.0f); // upper middle of an even count
    EXPECT_EQ (medianInTimeRange (times, values, 5.0, 6.0, -1.0f), -1.0f);
    EXPECT_TRUE (std::isnan (medianInTimeRange (times, values, 5.0, 6.0, std::numeric_limits<float>::quiet_NaN())));

    EXPECT_EQ (meanOf ({}), 0.0f);
    EXPECT_EQ (meanOf ({ 1.0f, 2.0f, 6.0f }), 3.0f);
}
} // namespace level_curve_helpers_test
