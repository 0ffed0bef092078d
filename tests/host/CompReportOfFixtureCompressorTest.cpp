// A Comp trace of the fixture's compressor through the whole road: loaded as A through the
// real VST3 path, rendered on the trace's own thread, evaluated and written as the report file.
#include "FixtureTraceRoad.h"
#include "test_utils/TestUtils.h"

#include "FixtureCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace comp_report_of_fixture_compressor_test
{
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
    // A detector over whole 1 kHz cycles reads the probe tones without lag or ripple of its
    // own, so the gain reduction moves as one pole: 63 % at the time constant, 90 % at 2.303 times it.
    const auto traced = traceFixture ({ { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Knee", "0" }, { "Comp Makeup", "0" }, { "Comp Attack", "20" }, { "Comp Release", "150" }, { "Comp Detector", "Cycle RMS" } });

    const auto sineRmsDb = 20.0f * std::log10 (std::sqrt (0.5f));
    FixtureCompressorSettings compressor;
    compressor.thresholdDb = -30.0f;
    compressor.ratio = 4.0f;

    // The steady reduction of a 1 kHz burst whose peak level is `levelDb`.
    const auto steadyReductionDb = [&] (float levelDb)
    { return (double) (levelDb + sineRmsDb - fixtureCompressorCurveDb (levelDb + sineRmsDb, compressor)); };

    for (const auto& report : { traced.published, traced.written })
    {
        ASSERT_TRUE (report.isObject());
        const auto measured = report["measured_behavior"];
        EXPECT_EQ (test_utils::keysOf (measured), juce::StringArray ({ "static_curve", "short_burst", "click_train", "soft_click_train", "long_burst", "level_ramp", "pink_noise_burst", "release_floor_burst" }));

        const auto staticCurve = measured["static_curve"];
        EXPECT_NEAR ((double) staticCurve["ratio_like"], 4.0, 0.1);
        // The knee, where the compressing steps' line meets the quiet steps' gain of 0 dB.
        EXPECT_NEAR ((double) staticCurve["threshold_like_db"], -30.0, 0.2);
        EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], 0.0, 0.05);
        EXPECT_TRUE (measured["click_train"]["note"].toString().startsWith ("Clicks were mostly passed through"));

        // The release floor follows the release while the input stays on.
        const auto floor = measured["release_floor_burst"];
        EXPECT_TRUE ((bool) floor["is_release_measurement_reliable"]);
        EXPECT_NEAR ((double) floor["release_63_percent_ms"], 150.0, 150.0 * 0.08);
        EXPECT_NEAR ((double) floor["release_90_percent_ms"], 150.0 * 2.303, 150.0 * 2.303 * 0.08);

        // The short burst's attack: its 5 ms fade-in and the 8 ms envelope windows smear the 20 ms a little later.
        const auto shortBurst = measured["short_burst"];
        EXPECT_GE ((double) shortBurst["attack_63_percent_ms"], 20.0);
        EXPECT_LE ((double) shortBurst["attack_63_percent_ms"], 25.0);
        EXPECT_TRUE ((bool) shortBurst["attack_measurement_is_reliable"]);
        EXPECT_NEAR ((double) shortBurst["steady_gr_like_db"], steadyReductionDb (-12.0f), 0.1);
        // Its gap is silent: input and output vanish together, and the release is flagged.
        EXPECT_FALSE ((bool) shortBurst["release_measurement_is_reliable"]);

        const auto* levels = measured["long_burst"]["level_results"].getArray();
        ASSERT_NE (levels, nullptr);
        ASSERT_EQ (levels->size(), 4);

        for (const auto& level : *levels)
        {
            EXPECT_NEAR ((double) level["steady_gr_like_db"], steadyReductionDb ((float) (double) level["level_db"]), 0.1) << (double) level["level_db"];
            EXPECT_TRUE (level["release_63_percent_ms"].isVoid()); // silent gaps time nothing
        }

        // The cards give the times the bursts measured, not the live readings an offline render left at 0.
        const auto tags = tagsOf (report);
        ASSERT_GE (tags.size(), 3);
        EXPECT_EQ (tags[0], "static_moderate_ratio");
        EXPECT_EQ (tags[1], "attack_medium");
        EXPECT_EQ (tags[2], "release_medium_slow");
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
} // namespace comp_report_of_fixture_compressor_test
