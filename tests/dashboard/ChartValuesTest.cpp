// Value texts, report readers and the float-list operations of the report charts.
#include "dashboard/ChartLabels.h"
#include "dashboard/ChartValueFormat.h"
#include "dashboard/ReportReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart_values_test
{
namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

juce::var parse (const char* json)
{
    return juce::JSON::parse (json);
}
} // namespace

TEST (ChartValueFormat, EachFormatterByTable)
{
    using Formatter = juce::String (*) (float);
    const struct
    {
        Formatter format;
        const char* name;
        float value;
        const char* text;
    } cases[] {
        { formatDb, "db", -6.02f, "6.02 dB" },
        { formatDb, "db", notANumber, "--" },
        { formatDb, "db", -infinity, "--" },
        { formatSignedDb, "signed", -6.02f, "-6.02 dB" },
        { formatSignedDb, "signed", 0.0f, "0 dB" }, // zero is "0"
        { formatSignedDb, "signed", -0.004f, "0 dB" }, // never "-0"
        { formatSignedDb, "signed", 0.004f, "0 dB" },
        { formatSignedDb, "signed", 4.1f, "+4.1 dB" },
        { formatSignedDb, "signed", -12.66f, "-12.7 dB" }, // about three significant digits, not four
        { formatSignedDb, "signed", -120.4f, "-120 dB" },
        { formatSignedDb, "signed", infinity, "--" },
        { formatDbAdaptive, "box", 0.0f, "0 dB" },
        { formatDbAdaptive, "box", 0.0234f, "0.02 dB" }, // to a hundredth of a dB at the finest
        { formatDbAdaptive, "box", 0.55f, "0.55 dB" },
        { formatDbAdaptive, "box", -2.5f, "-2.5 dB" },
        { formatDbAdaptive, "box", 5.6712f, "5.67 dB" },
        { formatDbAdaptive, "box", notANumber, "--" }, // read from a report that lacks it
        { formatFrequency, "frequency", 316.979f, "317 Hz" }, // about three significant digits
        { formatFrequency, "frequency", 998.029f, "998 Hz" },
        { formatFrequency, "frequency", 99.94f, "99.9 Hz" },
        { formatFrequency, "frequency", 999.7f, "1.00 kHz" },
        { formatFrequency, "frequency", 10000.0f, "10.0 kHz" },
        { formatFrequency, "frequency", 2.0e-7f, "0 Hz" }, // to a hundredth of a hertz at the finest
        { formatRatio, "ratio", 4.0f, "4.00:1" },
        { formatRatio, "ratio", 0.350778f, "0.35:1" },
        { formatRatio, "ratio", 20.0f, "20.0:1" },
        { formatRatio, "ratio", 1.0e-9f, "0:1" },
        { formatRatio, "ratio", notANumber, "--" },
        { formatMilliseconds, "ms", 0.0f, "0 ms" }, // a time of 0 is measured, not missing
        { formatMilliseconds, "ms", 2.0e-10f, "0 ms" }, // numerical dust below a microsecond
        { formatMilliseconds, "ms", -3.0f, "-3.00 ms" },
        { formatMilliseconds, "ms", notANumber, "--" },
        { formatMilliseconds, "ms", 16.0762f, "16.1 ms" },
        { formatMilliseconds, "ms", 1528.4f, "1528 ms" },
        { formatDuration, "duration", 0.0f, "0 s" },
        { formatDuration, "duration", 42.7147f, "42.7 s" },
        { formatDuration, "duration", 1.5274f, "1.53 s" },
        { formatDuration, "duration", 0.048f, "0.05 s" }, // a chapter's time left is a difference of progress figures
        { formatDuration, "duration", 0.004f, "0 s" }, // what is under a hundredth is their rounding, not "0.00400 s"
        { formatDuration, "duration", 90.0f, "1.50 min" },
        { formatDuration, "duration", -1.0f, "--" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), c.text) << c.name << " of " << c.value;
}

TEST (ReportReaders, NumbersFlagsAndSizesByTable)
{
    const auto object = parse (R"({ "text": "12.5", "big": 1e300, "flag": true, "zero": 0, "nothing": null, "list": [1, 2], "object": { "a": 1 } })");

    const struct
    {
        const char* key;
        float readFloat, orDefault, number;
        bool flag;
        int size;
    } cases[] {
        { "text", 12.5f, 12.5f, 12.5f, true, 0 },
        { "big", notANumber, infinity, -1.0f, true, 0 }, // too big for a float: infinite
        { "flag", 1.0f, 1.0f, 1.0f, true, 0 },
        { "zero", 0.0f, 0.0f, 0.0f, false, 0 },
        { "nothing", notANumber, -1.0f, -1.0f, false, 0 }, // null reads as absent
        { "missing", notANumber, -1.0f, -1.0f, false, 0 },
        { "list", 0.0f, 0.0f, 0.0f, true, 2 }, // the variant's truth value
        { "object", 0.0f, 0.0f, 0.0f, true, 0 },
    };

    const auto same = [] (float a, float b)
    { return (std::isnan (a) && std::isnan (b)) || a == b; };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (same (readFloat (object, c.key), c.readFloat)) << c.key;
        EXPECT_TRUE (same (readFloatOrDefault (object, c.key, -1.0f), c.orDefault)) << c.key;
        EXPECT_TRUE (same (readNumberProperty (object, c.key, -1.0f), c.number)) << c.key;
        EXPECT_EQ (readBool (object, c.key), c.flag) << c.key;
        EXPECT_EQ (readArraySize (object, c.key), c.size) << c.key;
    }

    // A value that is not an object is an absent object.
    for (const auto& notAnObject : { juce::var(), juce::var (3), parse ("[1, 2]") })
    {
        EXPECT_TRUE (std::isnan (readFloat (notAnObject, "a")));
        EXPECT_EQ (readFloatOrDefault (notAnObject, "a", 7.0f), 7.0f);
        EXPECT_EQ (readNumberProperty (notAnObject, "a", 7.0f), 7.0f);
        EXPECT_FALSE (readBool (notAnObject, "a"));
        EXPECT_EQ (readArraySize (notAnObject, "a"), 0);
    }
}

TEST (ReportReaders, FloatArraysSkipVoidElementsAndConvertTheRest)
{
    EXPECT_EQ (readFloatArray (parse (R"([1, null, "2", true])")), (std::vector<float> { 1.0f, 2.0f, 1.0f }));
    EXPECT_TRUE (readFloatArray (parse (R"({ "a": [1] })")).empty());
    EXPECT_TRUE (readFloatArray (juce::var (4)).empty());
    EXPECT_TRUE (readFloatArray ({}).empty());

    // Read by position, a null keeps its place so that side-by-side arrays stay paired.
    const auto byPosition = readFloatArrayByPosition (parse (R"([1, null, "2", true])"));
    ASSERT_EQ (byPosition.size(), 4u);
    EXPECT_EQ (byPosition[0], 1.0f);
    EXPECT_TRUE (std::isnan (byPosition[1]));
    EXPECT_EQ (byPosition[2], 2.0f);
    EXPECT_EQ (byPosition[3], 1.0f);
    EXPECT_TRUE (readFloatArrayByPosition (juce::var (4)).empty());
}

TEST (ReportReaders, AKeyHeldAsNullIsStillHeld)
{
    const auto section = parse (R"({ "flag": null, "depth": 2 })");
    EXPECT_TRUE (holdsKey (section, "flag"));
    EXPECT_TRUE (holdsKey (section, "depth"));
    EXPECT_FALSE (holdsKey (section, "missing"));
    EXPECT_FALSE (holdsKey (juce::var (3), "flag"));
    EXPECT_FALSE (readBool (section, "flag"));
}

TEST (FloatListOperations, ExtremaAndQuantilesOfTheFiniteValues)
{
    const std::vector<float> mixed { notANumber, 3.0f, -infinity, 1.0f, 2.0f, infinity };
    EXPECT_EQ (findMaxFinite (mixed), 3.0f);
    EXPECT_EQ (findMinFinite (mixed), 1.0f);
    EXPECT_EQ (findMaxFinite ({ notANumber, infinity }), 0.0f);
    EXPECT_EQ (findMinFinite ({}), 0.0f);
    EXPECT_EQ (findMaxFinite ({ -5.0f, -7.0f }), -5.0f);

    const std::vector<float> values { notANumber, 3.0f, 1.0f, 2.0f };
    EXPECT_EQ (finiteQuantile (values, 0.5f, -1.0f), 2.0f); // sorted 1, 2, 3; index round(2 x 0.5) = 1
    EXPECT_EQ (finiteQuantile (values, 0.96f, -1.0f), 3.0f);
    EXPECT_EQ (finiteQuantile (values, 0.0f, -1.0f), 1.0f);
    EXPECT_EQ (finiteQuantile (values, 2.0f, -1.0f), 3.0f); // clamped
    EXPECT_EQ (finiteQuantile ({ 1.0f, 2.0f, 3.0f, 4.0f }, 0.5f, -1.0f), 3.0f); // index 1.5 rounds away from zero
    EXPECT_EQ (finiteQuantile ({ notANumber }, 0.5f, -1.0f), -1.0f);
}

TEST (FloatListOperations, InterpolationFindsTheFirstRisingSegmentThatHoldsThePoint)
{
    const struct
    {
        std::vector<float> outputs, inputs;
        float at;
        std::optional<float> expected;
    } cases[] {
        { { 0.0f, 10.0f, 20.0f }, { 0.0f, 1.0f, 2.0f }, 1.5f, 15.0f },
        { { 0.0f, 10.0f }, { 0.0f, 1.0f }, 1.0f, 10.0f }, // the segment's end belongs to it
        { { 5.0f, 10.0f, 20.0f }, { 1.0f, 0.8f, 0.5f }, 0.6f, std::nullopt }, // falling inputs
        { { 0.0f, 10.0f }, { 0.0f, 1.0f }, 1.5f, std::nullopt }, // outside
        { { 0.0f }, { 0.0f }, 0.0f, std::nullopt }, // one point
        { { 0.0f, 7.0f, 9.0f }, { 1.0f, 1.00005f, 2.0f }, 1.00002f, std::nullopt }, // a segment under 1e-4 wide never holds it
        { { 0.0f, 10.0f, 20.0f, 99.0f }, { 0.0f, 1.0f, 2.0f }, 2.0f, 20.0f }, // the common length only
    };

    for (const auto& c : cases)
    {
        const auto result = interpolateCurveAt (c.outputs, c.inputs, c.at);
        ASSERT_EQ (result.has_value(), c.expected.has_value()) << c.at;

        if (result)
        {
            EXPECT_NEAR (*result, *c.expected, 1.0e-3f) << c.at;
        }
    }
}
} // namespace chart_values_test
