// The whole road of an EQ trace: the fixture's bell loaded as plug-in A through the real VST3
// path, the trace rendered as the plug-in renders it, and the written report.
#include "FixtureTraceRoad.h"

#include "FixtureModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace eq_trace_of_fixture_test
{
TEST (EqTraceOfFixture, BellFiguresReachTheWrittenReport)
{
    const auto report = traceFixture ({ { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "1" } }, traceFocusEq).written;
    ASSERT_TRUE (report.isObject());
    EXPECT_EQ (report["trace_metadata"]["focus"].toString(), "eq");

    const auto tests = report["measured_behavior"];
    const auto sweep = tests["sweep_magnitude_response"];
    EXPECT_NEAR ((double) sweep["peak_gain_db"], 6.0, 0.3);
    EXPECT_LT (std::abs (std::log2 ((double) sweep["peak_frequency_hz"] / 1000.0)), 1.0 / 6.0);
    EXPECT_NEAR ((double) tests["pink_noise_average_spectral_change"]["max_boost_db"], 6.0, 0.3);
    EXPECT_EQ ((int) tests["impulse"]["latency_samples"], 0);
    EXPECT_LT ((double) tests["level_dependency"]["mean_curve_difference_db"], 0.15);
    EXPECT_TRUE (report["raw_analysis"]["dynamic_band_summary"].isObject());

    // The finding names the bell's frequency, found between grid points, not the live reading's lagging peak.
    const auto* cards = report["summary_cards"].getArray();
    ASSERT_NE (cards, nullptr);
    ASSERT_EQ (cards->size(), 3);
    EXPECT_EQ ((*cards)[0]["tag"].toString(), "eq_change_detected");
    EXPECT_EQ ((*cards)[0]["detail"].toString(), "Measured response shows a clear EQ-like change around 1.00 kHz.");
    EXPECT_EQ ((*cards)[2]["tag"].toString(), "eq_multi_case_batch");
}

TEST (EqTraceOfFixture, NarrowBandsReadAlikeInEverySectionAtEveryRate)
{
    // A narrow bell and a narrow notch: each section resolves the same bandwidth in Hz at every
    // rate, so its peak is the band's, as the impulse's is; and the pink noise is the same signal
    // in time at every rate, so its section reads at each what it reads at 48 kHz.
    struct Band
    {
        double frequencyHz, gainDb, q;
        double pinkAt48k = 0.0;
    };

    Band bands[] { { 1000.0, 6.0, 4.0 }, { 296.0, -7.8, 4.3 } };

    for (const auto rate : { 48000.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        for (auto& band : bands)
        {
            const auto label = juce::String (rate) + " Hz, " + juce::String (band.gainDb) + " dB at " + juce::String (band.frequencyHz) + " Hz";
            const auto report = traceFixture ({ { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", juce::String (band.frequencyHz) }, { "EQ Gain", juce::String (band.gainDb) }, { "EQ Q", juce::String (band.q) } },
                traceFocusEq,
                test_utils::FixtureBuild::stereo,
                false,
                false,
                rate)
                                    .written;
            ASSERT_TRUE (report.isObject()) << label;

            // The band's own response at the analysis frequency nearest its centre.
            const auto frequencies = report["measured_behavior"]["impulse"]["curve_frequency_hz"];
            auto nearest = (double) frequencies[0];

            for (const auto& f : *frequencies.getArray())
                if (std::abs (std::log ((double) f / band.frequencyHz)) < std::abs (std::log (nearest / band.frequencyHz)))
                    nearest = (double) f;

            const auto known = 20.0 * std::log10 (std::abs (FixtureBiquad::equaliser (FixtureEqShape::bell, band.frequencyHz, band.gainDb, band.q, rate).responseAt (nearest, rate)));
            const auto tests = report["measured_behavior"];
            const auto* extremeKey = band.gainDb > 0.0 ? "max_boost_db" : "max_cut_db";
            const double pink = tests["pink_noise_average_spectral_change"][extremeKey];
            const double peaks[] { tests["impulse"]["magnitude_peak_db"], tests["sweep_magnitude_response"]["peak_gain_db"], pink };

            for (const auto peak : peaks)
            {
                EXPECT_NEAR (peak, known, 0.2) << label;

                for (const auto other : peaks)
                    EXPECT_NEAR (peak, other, 0.2) << label;
            }

            if (rate == 48000.0)
                band.pinkAt48k = pink;
            else
                EXPECT_NEAR (pink, band.pinkAt48k, 0.15) << label;
        }
    }
}
} // namespace eq_trace_of_fixture_test
