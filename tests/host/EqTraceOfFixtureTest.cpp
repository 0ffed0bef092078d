// The whole road of an EQ trace: the fixture's bell loaded as plug-in A through the real VST3
// path, the trace rendered by offline ticks as the editor would, and the written report.
#include "FixtureParameterText.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

using host_tests::setByName;

TEST (EqTraceOfFixture, BellFiguresReachTheWrittenReport)
{
    constexpr double rate = 48000.0;
    lastTraceReportFile().deleteFile();

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    juce::String error;
    ASSERT_TRUE (processor.loadHostedPluginFromFile (test_utils::fixtureBundle(), error)) << error;
    ASSERT_TRUE (setByName (processor, "Model", "EQ"));
    ASSERT_TRUE (setByName (processor, "EQ Shape", "Bell"));
    ASSERT_TRUE (setByName (processor, "EQ Frequency", "1000"));
    ASSERT_TRUE (setByName (processor, "EQ Gain", "6"));
    ASSERT_TRUE (setByName (processor, "EQ Q", "1"));

    processor.setChoiceParameterIndex ("trace_focus", traceFocusEq);
    processor.startFullTrace();
    ASSERT_TRUE (processor.isFullTraceRunning());

    for (int tick = 0; tick < 2000 && processor.isFullTraceRunning(); ++tick)
        processor.runOfflineTick();

    ASSERT_TRUE (processor.isFullTraceComplete());
    const auto report = juce::JSON::parse (lastTraceReportFile().loadFileAsString());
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
