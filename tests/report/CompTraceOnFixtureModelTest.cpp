// The Comp evaluation on the Comp program passed through the fixture's models in-process.
#include "FixtureTraceRender.h"
#include "report/CompTraceSections.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace comp_trace_on_fixture_model_test
{
using test_utils::keysOf;

namespace
{
constexpr double rate = 48000.0;

TraceCapture renderCompTrace (const FixtureSettings& settings, int focus = traceFocusComp)
{
    return renderTraceThroughFixture (focus, settings, rate);
}

juce::var evaluateCompTrace (const TraceCapture& capture, int focus = traceFocusComp, float liveAttackMs = 0.0f, float liveReleaseMs = 0.0f)
{
    return evaluateCompletedTrace (focus, capture, rate, liveAttackMs, liveReleaseMs);
}

juce::StringArray tagsOf (const juce::var& json)
{
    return test_utils::textsOf (json["classification"]);
}

const juce::StringArray compressionTags { "static_gentle_ratio", "static_moderate_ratio", "static_limiter_like" };

/** 4:1 above -30 dB, a detector over whole 1 kHz cycles, 20 ms attack and 150 ms release, on the Multiband Comp program. */
const TraceCapture& timedCompressorOnMultibandProgram()
{
    static const auto capture = []
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor = { -30.0f, 4.0f, 0.0f, 20.0f, 150.0f, 0.0f, FixtureCompressorDetector::cycleRms };
        return renderCompTrace (settings, traceFocusMultibandComp);
    }();

    return capture;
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
        const auto staticCurve = json["measured_behavior"]["static_curve"];
        const auto label = juce::String (compressor.thresholdDb) + " dB, " + juce::String (compressor.ratio) + ":1";

        EXPECT_NEAR ((double) staticCurve["ratio_like"], compressor.ratio, 0.1) << label;
        EXPECT_NEAR ((double) staticCurve["threshold_like_db"], compressor.thresholdDb, 0.2) << label;
        EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], compressor.makeupDb, 0.05) << label;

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

TEST (CompTraceOnFixtureModel, StaticCurveReadsTheKneeAndTheMakeupAtEveryThreshold)
{
    // The RMS detector reads a steady sine's RMS level, so the knee sits at the setting in RMS
    // terms, between two steps or on one; only the static stage is played.
    struct Case
    {
        float thresholdDb, ratio, kneeDb, makeupDb;
        double thresholdTolerance;
    };

    std::vector<Case> cases;

    for (const auto threshold : { -40.0f, -30.0f, -20.0f, -10.0f })
        for (const auto ratio : { 2.0f, 4.0f })
            cases.push_back ({ threshold, ratio, 0.0f, threshold < -25.0f ? 0.0f : 4.0f, 1.0 });

    // A 12 dB soft knee bends over two steps: its line still meets the makeup line near the setting.
    cases.push_back ({ -40.0f, 4.0f, 12.0f, 3.0f, 1.5 });

    const auto stageSeconds = getCompTraceSchedule (false).shortBurstStart;

    for (const auto& c : cases)
    {
        FixtureSettings settings;
        settings.model = FixtureModel::compressor;
        settings.compressor = { c.thresholdDb, c.ratio, c.kneeDb, 10.0f, 100.0f, c.makeupDb, FixtureCompressorDetector::rms5ms };

        const auto section = buildStaticCurveSection (TraceReportSnapshot(), renderTraceThroughFixture (traceFocusComp, settings, rate, 0, stageSeconds), rate);
        const auto staticCurve = juce::var (section.section.get());
        const auto label = juce::String (c.thresholdDb) + " dB, " + juce::String (c.ratio) + ":1, knee " + juce::String (c.kneeDb);

        EXPECT_NEAR ((double) staticCurve["threshold_like_db"], c.thresholdDb, c.thresholdTolerance) << label;
        EXPECT_NEAR ((double) staticCurve["makeup_gain_like_db"], c.makeupDb, 0.2) << label;
        EXPECT_NEAR ((double) staticCurve["ratio_like"], c.ratio, c.kneeDb > 0.0f ? 0.6 : 0.1) << label;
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
    EXPECT_NEAR ((double) measured["static_curve"]["ratio_like"], 1.0, 1.0e-6); // no onset: close to unity
    EXPECT_TRUE (measured["static_curve"]["threshold_like_db"].isVoid());
    EXPECT_NEAR ((double) json["raw_analysis"]["latency_ms"], 10.0, 1.0e-9);

    const auto clicks = measured["click_train"];
    EXPECT_NEAR ((double) clicks["max_peak_attenuation_db"], 6.0, 0.01);
    EXPECT_NEAR ((double) clicks["max_leakage_vs_low_level_gain_db"], 0.0, 0.01);
    EXPECT_TRUE (clicks["note"].toString().startsWith ("All click levels were attenuated by almost the same amount"));

    EXPECT_NEAR ((double) measured["level_ramp"]["mean_ascending_gr_like_db"], 0.0, 0.05);
    // The ramp's windows move with the latency, so the 10 ms lag shows no hysteresis.
    EXPECT_NEAR ((double) measured["level_ramp"]["hysteresis_width_db"], 0.0, 0.005);

    for (const auto& tag : tagsOf (json))
        EXPECT_FALSE (compressionTags.contains (tag)) << tag;
}

TEST (CompTraceOnFixtureModel, MultibandTraceAddsBandEvidenceAndMovesTheReleaseFloor)
{
    const auto json = evaluateCompTrace (timedCompressorOnMultibandProgram(), traceFocusMultibandComp);
    const auto measured = json["measured_behavior"];

    EXPECT_EQ (keysOf (measured), juce::StringArray ({ "static_curve", "short_burst", "click_train", "soft_click_train", "long_burst", "level_ramp", "pink_noise_burst", "release_floor_burst" }));

    const auto pink = measured["pink_noise_burst"];
    EXPECT_TRUE ((bool) pink["aggregate_band_evidence"]["available"]);
    EXPECT_TRUE ((bool) pink["band_limited_pumping"]["available"]);
    const auto* bands = pink["band_limited_pumping"]["bands"].getArray();
    ASSERT_NE (bands, nullptr);
    ASSERT_EQ (bands->size(), 3);

    // The Mid band bursts at -12 dBFS and 1 kHz, whole cycles for the detector: the static curve's reduction.
    const auto burstRmsDb = -12.0f + 20.0f * std::log10 (std::sqrt (0.5f));
    const auto expectedReductionDb = burstRmsDb - fixtureCompressorCurveDb (burstRmsDb, { -30.0f, 4.0f });
    EXPECT_NEAR ((double) (*bands)[1]["steady_gr_like_db"], expectedReductionDb, 0.1);

    for (const auto& band : *bands)
        EXPECT_TRUE ((bool) band["measurement_available"]) << band["band"].toString();

    // The noise burst's curve ends where its stretch does, 1.5 s after the burst: no point whose
    // window reads the next burst's onset.
    const auto* times = pink["curve_time_sec"].getArray();
    ASSERT_NE (times, nullptr);
    ASSERT_FALSE (times->isEmpty());
    EXPECT_LE ((double) times->getLast(), 0.5 + 1.5 - 0.015 + 1.0e-6);

    // Read 15 s later than in a Comp trace, where the band stage now plays: the release is still found.
    const auto floor = measured["release_floor_burst"];
    EXPECT_NEAR ((double) floor["selected_burst_start_sec"], 212.28, 1.0e-9);
    EXPECT_NEAR ((double) floor["selected_burst_end_sec"], 214.28, 1.0e-9);
    EXPECT_NEAR ((double) floor["steady_gr_like_db"], expectedReductionDb, 0.1);
    EXPECT_TRUE ((bool) floor["is_release_measurement_reliable"]);
    EXPECT_NEAR ((double) floor["release_63_percent_ms"], 150.0, 150.0 * 0.08);

    // The same evaluation as a Comp trace has neither extra object.
    const auto asComp = evaluateCompTrace (renderCompTrace ({}), traceFocusComp)["measured_behavior"]["pink_noise_burst"];
    EXPECT_FALSE (keysOf (asComp).contains ("aggregate_band_evidence"));
    EXPECT_FALSE (keysOf (asComp).contains ("band_limited_pumping"));
}

TEST (CompTraceOnFixtureModel, TimingCardsFollowTheBurstsThatMeasuredThem)
{
    struct Case
    {
        const char* name;
        bool timedCompressor; // else a unity target, whose bursts time nothing
        float liveAttackMs, liveReleaseMs;
        const char* attackTag;
        const char* releaseTag;
    };

    // An offline render leaves the live readings at 0; a 22 ms attack and a 150 ms release are
    // medium and moderate whatever the live readings say. Where nothing was timed they stand.
    const Case cases[] = {
        { "compressor, live readings 0", true, 0.0f, 0.0f, "attack_medium", "release_medium_slow" },
        { "compressor, live readings fast and slow", true, 5.0f, 1000.0f, "attack_medium", "release_medium_slow" },
        { "unity, live readings 0", false, 0.0f, 0.0f, "attack_unreliable", "release_unreliable" },
        { "unity, live readings fast and slow", false, 5.0f, 1000.0f, "attack_fast", "release_slow" },
    };

    const auto unity = renderCompTrace ({}, traceFocusMultibandComp);

    for (const auto& c : cases)
    {
        const auto json = evaluateCompTrace (c.timedCompressor ? timedCompressorOnMultibandProgram() : unity, traceFocusMultibandComp, c.liveAttackMs, c.liveReleaseMs);
        const auto tags = tagsOf (json);
        ASSERT_GE (tags.size(), 3) << c.name;
        EXPECT_EQ (tags[1], c.attackTag) << c.name;
        EXPECT_EQ (tags[2], c.releaseTag) << c.name;
    }
}
} // namespace comp_trace_on_fixture_model_test
