// A Comp trace of the fixture's compressor through the whole road: loaded as A through the
// real VST3 path, rendered by offline ticks, evaluated and written as the report file.
#include "FixtureTraceRoad.h"
#include "test_utils/TestUtils.h"

#include "FixtureCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::StringArray tagsOf (const juce::var& report)
{
    return test_utils::textsOf (report["classification"]);
}

const juce::StringArray compressionTags { "static_gentle_ratio", "static_moderate_ratio", "static_limiter_like" };
} // namespace

TEST (CompReportOfFixture, CompressorFiguresReachTheReportFile)
{
    const auto traced = traceFixture ({ { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Knee", "0" }, { "Comp Makeup", "0" } });

    // By the section's own definitions: the makeup is the gain of the quiet steps (0 dB below
    // the threshold), the threshold the RMS input of the first step 1 dB into compression:
    // the -24 dB step, a sine of RMS -24 - 3.01 dB, which a 4:1 curve from -30 dB reduces by 2.26 dB.
    const auto firstCompressedStepDb = -24.0f + 20.0f * std::log10 (std::sqrt (0.5f));
    FixtureCompressorSettings compressor;
    compressor.thresholdDb = -30.0f;
    compressor.ratio = 4.0f;
    ASSERT_GE (firstCompressedStepDb - fixtureCompressorCurveDb (firstCompressedStepDb, compressor), 1.0f);
    ASSERT_LT ((-30.0f + 20.0f * std::log10 (std::sqrt (0.5f))) - fixtureCompressorCurveDb (-33.0103f, compressor), 1.0f);

    for (const auto& report : { traced.published, traced.written })
    {
        ASSERT_TRUE (report.isObject());
        const auto staticCurve = report["measured_behavior"]["static_curve"];
        EXPECT_NEAR ((double) staticCurve["ratio_like"], 4.0, 0.1);
        EXPECT_NEAR ((double) staticCurve["threshold_like_db"], firstCompressedStepDb, 0.05);
        EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], 0.0, 0.05);
        EXPECT_TRUE (report["measured_behavior"]["click_train"]["note"].toString().startsWith ("Clicks were mostly passed through"));
        EXPECT_EQ (tagsOf (report)[0], "static_moderate_ratio");
    }
}

TEST (CompReportOfFixture, UnityShowsNoCompression)
{
    const auto traced = traceFixture ({ { "Model", "Unity" } });

    for (const auto& report : { traced.published, traced.written })
    {
        ASSERT_TRUE (report.isObject());
        EXPECT_NEAR ((double) report["measured_behavior"]["static_curve"]["ratio_like"], 1.0, 0.05);

        for (const auto& tag : tagsOf (report))
            EXPECT_FALSE (compressionTags.contains (tag)) << tag;
    }
}
