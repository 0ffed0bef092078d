// The whole road of an EQ trace: the fixture's bell loaded as plug-in A through the real VST3
// path, the trace rendered as the plug-in renders it, and the written report.
#include "FixtureTraceRoad.h"

#include <gtest/gtest.h>

#include <cmath>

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

    // The finding names the bell's frequency (the grid point nearest 1 kHz), not the live reading's lagging peak.
    const auto* cards = report["summary_cards"].getArray();
    ASSERT_NE (cards, nullptr);
    ASSERT_EQ (cards->size(), 3);
    EXPECT_EQ ((*cards)[0]["tag"].toString(), "eq_change_detected");
    EXPECT_EQ ((*cards)[0]["detail"].toString(), "Measured response shows a clear EQ-like change around 998.029 Hz.");
    EXPECT_EQ ((*cards)[2]["tag"].toString(), "eq_multi_case_batch");
}
