// The whole road of a Reverb trace: the fixture's comb reverb loaded as plug-in A through the
// real VST3 path, the trace rendered at 48 kHz, and the written report. The
// comb's tail falls exactly 60 dB per RT60, so every decay figure has a known answer.
#include "FixtureTraceRoad.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace reverb_trace_of_fixture_test
{
using test_utils::numbersOf;

namespace
{
/** A Reverb trace of the fixture's reverb with the given decay and pre-delay, in ms; each setting is traced once. */
const TracedReport& traceReverb (const juce::String& rt60Ms, const juce::String& preDelayMs)
{
    static std::map<juce::String, TracedReport> traced;
    const auto [entry, isNew] = traced.try_emplace (rt60Ms + "/" + preDelayMs);

    if (isNew)
        entry->second = traceFixture ({ { "Model", "Reverb" }, { "Reverb RT60", rt60Ms }, { "Reverb Pre-delay", preDelayMs } }, traceFocusReverb);

    return entry->second;
}
} // namespace

TEST (ReverbTraceOfFixture, DecayFiguresReachTheReport)
{
    const auto& traced = traceReverb ("1200", "0");

    for (const auto& report : { traced.published, traced.written })
    {
        ASSERT_TRUE (report.isObject());
        const auto tests = report["measured_behavior"];

        const auto impulse = tests["impulse"];
        EXPECT_EQ (test_utils::keysOf (impulse), juce::StringArray ({ "curve_time_sec", "rms_envelope_db", "decay_time_sec", "decay_curve_db", "early_frequency_hz", "early_relative_db", "mid_frequency_hz", "mid_relative_db", "late_frequency_hz", "late_relative_db", "rt60_estimated_from_rt20_ms", "rt60_estimated_from_rt30_ms", "pre_delay_like_ms", "tail_rms_dbfs_0_5_to_3s", "measurement_available" }));
        EXPECT_NEAR ((double) impulse["rt60_estimated_from_rt30_ms"], 1200.0, 24.0);
        EXPECT_NEAR ((double) impulse["rt60_estimated_from_rt20_ms"], 1200.0, 36.0);

        const auto burst = tests["short_noise_burst"];
        EXPECT_NEAR ((double) burst["decay_20db_ms"], 400.0, 15.0);
        EXPECT_NEAR ((double) burst["decay_40db_ms"], 800.0, 20.0);

        const auto bands = tests["band_decay"];
        const auto bandDecays = numbersOf (bands["rt60_like_ms"]);
        ASSERT_EQ (bandDecays.size(), 3u);

        // The comb's modes lie 1297 Hz apart: none in the low band's octave, which has no decay to read.
        EXPECT_EQ (bandDecays[0], 0.0);

        for (size_t b = 1; b < bandDecays.size(); ++b)
            EXPECT_NEAR (bandDecays[b], 1200.0, 60.0) << "band " << b;

        EXPECT_NEAR ((double) bands["high_to_mid_decay_ratio"], 1.0, 0.05);
        EXPECT_TRUE (bands["low_to_mid_decay_ratio"].isVoid());

        EXPECT_LT ((double) tests["impulse_train"]["tail_peak_span_db"], 0.01);

        const auto stereo = tests["stereo"];
        EXPECT_GT (numbersOf (stereo["left_waveform"]).size(), 3000u);
        EXPECT_EQ (numbersOf (stereo["left_waveform"]), numbersOf (stereo["right_waveform"]));
        EXPECT_NEAR ((double) stereo["late_tail_correlation"], 1.0, 1.0e-6) << "identical channels";
        EXPECT_NEAR ((double) stereo["late_tail_width_like"], 0.0, 1.0e-6);

        const auto* cards = report["summary_cards"].getArray();
        ASSERT_NE (cards, nullptr);
        ASSERT_FALSE (cards->isEmpty());
        EXPECT_EQ (cards->getFirst()["tag"].toString(), "reverb_decay_medium");
        EXPECT_TRUE (std::any_of (cards->begin(), cards->end(), [] (const juce::var& card)
            { return card["detail"].toString() == "High and mid-band decay times are relatively similar."; }));
    }
}

TEST (ReverbTraceOfFixture, PreDelayMovesTheFirstResponse)
{
    const auto preDelayOf = [] (const juce::String& preDelayMs)
    { return (double) traceReverb ("1200", preDelayMs).written["measured_behavior"]["impulse"]["pre_delay_like_ms"]; };

    EXPECT_NEAR (preDelayOf ("40") - preDelayOf ("0"), 40.0, 8.0);
}
} // namespace reverb_trace_of_fixture_test
