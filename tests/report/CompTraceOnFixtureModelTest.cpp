// The Comp evaluation on the Comp program passed through the fixture's models in-process.
#include "FixtureTraceRender.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;

TraceCapture renderCompTrace (const FixtureSettings& settings)
{
    return renderTraceThroughFixture (traceFocusComp, settings, rate);
}

juce::var evaluateCompTrace (const TraceCapture& capture)
{
    return evaluateCompletedTrace (traceFocusComp, capture, rate);
}

juce::StringArray tagsOf (const juce::var& json)
{
    return test_utils::textsOf (json["classification"]);
}

const juce::StringArray compressionTags { "static_gentle_ratio", "static_moderate_ratio", "static_limiter_like" };

/** What the static-curve section must read for the model's closed form, by its own definitions. */
struct ExpectedStaticCurve
{
    float makeupDb = 0.0f, thresholdDb = 0.0f, ratio = 1.0f;
};

ExpectedStaticCurve expectedStaticCurve (const FixtureCompressorSettings& compressor)
{
    constexpr std::array<float, 12> stepLevels { -60, -54, -48, -42, -36, -30, -24, -18, -12, -9, -6, -3 };
    const auto sineRmsDb = 20.0f * std::log10 (std::sqrt (0.5f)); // the steps are sines of that peak level

    std::array<float, 12> in {}, out {};
    for (size_t i = 0; i < 12; ++i)
    {
        in[i] = stepLevels[i] + sineRmsDb;
        out[i] = fixtureCompressorCurveDb (in[i], compressor) + compressor.makeupDb;
    }

    std::array<float, 4> lowGains { out[0] - in[0], out[1] - in[1], out[2] - in[2], out[3] - in[3] };
    std::sort (lowGains.begin(), lowGains.end());

    ExpectedStaticCurve expected;
    expected.makeupDb = lowGains[2];

    size_t onset = 0;
    while (onset < 12 && in[onset] + expected.makeupDb - out[onset] < 1.0f)
        ++onset;

    expected.thresholdDb = in[onset];
    expected.ratio = compressor.ratio; // every step from the onset on lies above the knee in the cases below

    for (auto i = onset; i < 12; ++i)
        EXPECT_GT (in[i], compressor.thresholdDb + compressor.kneeDb / 2.0f) << "a case whose fit reaches into the knee";

    return expected;
}
} // namespace

TEST (CompTraceOnFixtureModel, CompressorReadsItsClosedForm)
{
    // threshold, ratio, knee, attack ms, release ms, makeup
    const FixtureCompressorSettings cases[] = {
        { -30.0f, 4.0f, 0.0f, 10.0f, 100.0f, 0.0f },
        { -20.0f, 2.0f, 4.0f, 5.0f, 200.0f, 6.0f },
    };

    for (const auto& compressor : cases)
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor = compressor;

        const auto json = evaluateCompTrace (renderCompTrace (settings));
        const auto expected = expectedStaticCurve (compressor);
        const auto staticCurve = json["measured_behavior"]["static_curve"];
        const auto label = juce::String (compressor.thresholdDb) + " dB, " + juce::String (compressor.ratio) + ":1";

        EXPECT_NEAR ((double) staticCurve["ratio_like"], compressor.ratio, 0.1) << label;
        EXPECT_NEAR ((double) staticCurve["threshold_like_db"], expected.thresholdDb, 0.05) << label;
        EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], expected.makeupDb, 0.05) << label;

        EXPECT_TRUE (tagsOf (json).contains (compressor.ratio < 3.0f ? "static_gentle_ratio" : "static_moderate_ratio")) << label;

        // A program-rate detector lets single clicks through.
        const auto clicks = json["measured_behavior"]["click_train"];
        EXPECT_EQ ((int) clicks["event_count"], 21);
        EXPECT_LT ((double) clicks["max_peak_attenuation_db"], 1.0) << label;
        EXPECT_TRUE (clicks["note"].toString().startsWith ("Clicks were mostly passed through")) << label;

        // On the slow ramp the gain reduction follows the level both ways.
        const auto ramp = json["measured_behavior"]["level_ramp"];
        const auto topInputDb = -3.0f - 57.0f * 0.625f / 20.0f + 20.0f * std::log10 (std::sqrt (0.5f)); // the last rising window, roughly
        EXPECT_NEAR ((double) ramp["max_ascending_gr_like_db"], topInputDb - fixtureCompressorCurveDb (topInputDb, compressor), 0.3) << label;
        EXPECT_LT ((double) ramp["hysteresis_width_db"], 0.3) << label;
    }
}

TEST (CompTraceOnFixtureModel, UnityReadsNoCompression)
{
    const auto json = evaluateCompTrace (renderCompTrace ({}));
    const auto staticCurve = json["measured_behavior"]["static_curve"];

    EXPECT_NEAR ((double) staticCurve["ratio_like"], 1.0, 0.05);
    EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], 0.0, 1.0e-4);

    for (const auto& tag : tagsOf (json))
        EXPECT_FALSE (compressionTags.contains (tag)) << tag;

    EXPECT_EQ ((double) json["measured_behavior"]["click_train"]["max_peak_attenuation_db"], 0.0);
    EXPECT_NEAR ((double) json["measured_behavior"]["level_ramp"]["hysteresis_width_db"], 0.0, 1.0e-4);
}

TEST (CompTraceOnFixtureModel, DelayedGainReadsAsMakeupNotCompression)
{
    // -6 dB with 10 ms of latency: every window of the steps, clicks and ramp allows for it.
    FixtureSettings settings;
    settings.model = FixtureModel::gainDelay;
    settings.gainDb = -6.0f;
    settings.delaySamples = 480;

    const auto json = evaluateCompTrace (renderCompTrace (settings));
    const auto measured = json["measured_behavior"];

    EXPECT_NEAR ((double) measured["static_curve"]["makeup_gain_like_db"], -6.0, 0.01);
    EXPECT_NEAR ((double) measured["static_curve"]["ratio_like"], 1.0, 0.05); // no onset: the live reading

    const auto clicks = measured["click_train"];
    EXPECT_NEAR ((double) clicks["max_peak_attenuation_db"], 6.0, 0.01);
    EXPECT_NEAR ((double) clicks["max_leakage_vs_low_level_gain_db"], 0.0, 0.01);
    EXPECT_TRUE (clicks["note"].toString().startsWith ("All click levels were attenuated by almost the same amount"));

    EXPECT_NEAR ((double) measured["level_ramp"]["mean_ascending_gr_like_db"], 0.0, 0.05);
    // The output lags the 2.85 dB/s ramp by 10 ms: 0.0285 dB low on the rise, as much high on the fall.
    EXPECT_NEAR ((double) measured["level_ramp"]["hysteresis_width_db"], 2.0 * 57.0 / 20.0 * 0.01, 0.005);

    for (const auto& tag : tagsOf (json))
        EXPECT_FALSE (compressionTags.contains (tag)) << tag;
}
