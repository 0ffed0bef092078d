// Targets in the layouts real plug-ins come in (stereo; mono with a side-chain; mono in and
// stereo out; latent) read the same figures for the same behaviour: the fixture's builds
// loaded through the real VST3 path, each trace rendered at 48 kHz.
#include "FixtureTraceRoad.h"

#include "FixtureCompressor.h"
#include "FixtureVariants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace real_target_layouts_test
{
using test_utils::FixtureBuild;
using test_utils::numbersOf;

namespace
{
constexpr double rate = 48000.0; // the road's
constexpr double latentMs = fixtureFixedLatencySamples * 1000.0 / rate;

using Settings = std::vector<std::pair<juce::String, juce::String>>;

const char* nameOf (FixtureBuild build)
{
    switch (build)
    {
        case FixtureBuild::monoSidechain: return "monoSidechain";
        case FixtureBuild::monoToStereo: return "monoToStereo";
        case FixtureBuild::latent: return "latent";
        case FixtureBuild::stereo: break;
    }

    return "stereo";
}

/** The report file's JSON of a full trace of one build with its parameters set from texts. */
juce::var traceBuild (FixtureBuild build, int focus, const Settings& settings, bool sideChainOn = false)
{
    return traceFixture (settings, focus, build, sideChainOn).written;
}

/** The value of a curve at the analysis frequency nearest `frequencyHz`. */
double curveAt (const juce::var& test, const char* curveKey, double frequencyHz)
{
    const auto frequencies = numbersOf (test["curve_frequency_hz"]);
    const auto values = numbersOf (test[curveKey]);
    size_t nearest = 0;

    for (size_t i = 1; i < std::min (frequencies.size(), values.size()); ++i)
        if (std::abs (std::log2 (frequencies[i] / frequencyHz)) < std::abs (std::log2 (frequencies[nearest] / frequencyHz)))
            nearest = i;

    return values.at (nearest);
}

juce::StringArray tagsOf (const juce::var& report)
{
    juce::StringArray tags;

    if (const auto* cards = report["summary_cards"].getArray())
        for (const auto& card : *cards)
            tags.add (card["tag"].toString());

    return tags;
}

struct LayoutCase
{
    FixtureBuild build;
    bool sideChainOn;
};

std::string nameOf (const ::testing::TestParamInfo<LayoutCase>& info)
{
    return std::string (nameOf (info.param.build)) + (info.param.sideChainOn ? "WithSideChainOn" : "");
}
} // namespace

//==============================================================================
class CompressorOnEveryLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (CompressorOnEveryLayout, ReadsTheModelsStaticCurve)
{
    const auto report = traceBuild (GetParam().build, traceFocusComp, { { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" } }, GetParam().sideChainOn);
    const auto staticCurve = report["measured_behavior"]["static_curve"];

    // Each step is a sine whose RMS level, 3.01 dB under its peak, the detector reads.
    FixtureCompressorSettings compressor;
    compressor.thresholdDb = -30.0f;
    compressor.ratio = 4.0f;
    const auto inputs = numbersOf (staticCurve["input_levels_db"]);
    const auto gains = numbersOf (staticCurve["gain_change_db"]);
    ASSERT_EQ (gains.size(), inputs.size());
    ASSERT_EQ (gains.size(), 12u);

    for (size_t step = 0; step < gains.size(); ++step)
    {
        const auto in = (float) inputs[step] + 20.0f * std::log10 (std::sqrt (0.5f));
        EXPECT_NEAR (gains[step], fixtureCompressorCurveDb (in, compressor) - in, 0.05) << "step " << step << " at " << inputs[step] << " dB";
    }

    EXPECT_NEAR ((double) staticCurve["ratio_like"], 4.0, 0.01);
    EXPECT_NEAR ((double) staticCurve["threshold_like_db"], -30.0, 0.2); // the knee, in the detector's RMS terms
    EXPECT_EQ (tagsOf (report)[0], "static_moderate_ratio");
}

INSTANTIATE_TEST_SUITE_P (Layouts,
    CompressorOnEveryLayout,
    ::testing::Values (LayoutCase { FixtureBuild::stereo, false },
        LayoutCase { FixtureBuild::monoSidechain, false },
        LayoutCase { FixtureBuild::monoSidechain, true },
        LayoutCase { FixtureBuild::monoToStereo, false }),
    [] (const auto& param)
    { return nameOf (param); });

//==============================================================================
class EqOnEveryLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (EqOnEveryLayout, BellAndGainReadTheirTrueResponse)
{
    // A Q 4 bell: two octaves away its closed form is under 0.03 dB (a Q 1 bell's is 0.42 dB).
    // The pink-noise curve reads it on the analysis grid, the sweep its top between its windows
    // (every 1/94 octave, 7.4 Hz apart at 1 kHz), on every layout alike.
    const auto bell = traceBuild (GetParam().build, traceFocusEq, { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1000" }, { "EQ Gain", "6" }, { "EQ Q", "4" } });
    const auto noise = bell["measured_behavior"]["pink_noise_average_spectral_change"];
    EXPECT_NEAR (curveAt (noise, "curve_db", 1000.0), 6.0, 0.05);
    EXPECT_NEAR (curveAt (noise, "curve_db", 250.0), 0.0, 0.05);
    EXPECT_NEAR (curveAt (noise, "curve_db", 4000.0), 0.0, 0.05);

    const auto sweep = bell["measured_behavior"]["sweep_magnitude_response"];
    EXPECT_NEAR ((double) sweep["peak_frequency_hz"], 1000.0, 3.7);
    EXPECT_NEAR ((double) sweep["peak_gain_db"], 6.0, 0.02);
    EXPECT_NEAR ((double) bell["measured_behavior"]["impulse"]["max_boost_db"], 6.0, 0.02);

    const auto tags = tagsOf (bell);
    EXPECT_EQ (tags[0], "eq_change_detected");
    EXPECT_FALSE (tags.contains ("declared_vs_measured_delta")) << "nothing was declared";

    const auto half = traceBuild (GetParam().build, traceFocusEq, { { "Model", "Gain Delay" }, { "Gain", "-6.02" } });

    for (const auto value : numbersOf (half["measured_behavior"]["sweep_magnitude_response"]["curve_db"]))
        ASSERT_NEAR (value, -6.02, 0.02);
}

INSTANTIATE_TEST_SUITE_P (Layouts,
    EqOnEveryLayout,
    ::testing::Values (LayoutCase { FixtureBuild::stereo, false }, LayoutCase { FixtureBuild::monoSidechain, false }, LayoutCase { FixtureBuild::monoToStereo, false }),
    [] (const auto& param)
    { return nameOf (param); });

//==============================================================================
struct LatencyCase
{
    int focus;
    FixtureBuild build; // stereo: no latency; latent: 480 samples
};

class LatencyInEveryReport : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (LatencyInEveryReport, StatesTheUnityModelsLatency)
{
    const auto [focus, build] = GetParam();
    const auto report = traceBuild (build, focus, { { "Model", "Unity" } });
    const auto expectedMs = build == FixtureBuild::latent ? latentMs : 0.0;
    ASSERT_TRUE (report.isObject());
    EXPECT_NEAR ((double) report["raw_analysis"]["latency_ms"], expectedMs, 1.0e-9);

    if (focus != traceFocusEq && focus != traceFocusDynamicEq)
        return;

    const auto tests = report["measured_behavior"];
    EXPECT_EQ ((int) tests["impulse"]["latency_samples"], build == FixtureBuild::latent ? fixtureFixedLatencySamples : 0);
    EXPECT_NEAR ((double) tests["impulse"]["latency_ms"], expectedMs, 1.0e-9);

    for (const auto value : numbersOf (tests["sweep_magnitude_response"]["curve_db"]))
        ASSERT_NEAR (value, 0.0, 0.05);
}

std::vector<LatencyCase> everyTraceTypeOfBothBuilds()
{
    std::vector<LatencyCase> cases;

    for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
        for (const auto build : { FixtureBuild::stereo, FixtureBuild::latent })
            cases.push_back ({ focus, build });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (TraceTypes,
    LatencyInEveryReport,
    ::testing::ValuesIn (everyTraceTypeOfBothBuilds()),
    [] (const auto& param)
    { return traceFocusKey (param.param.focus).toStdString() + "_" + nameOf (param.param.build); });

//==============================================================================
TEST (DynamicEqOfFixture, NarrowMovingBandIsLevelDependent)
{
    // A Q 8 band that cuts 8 dB once the high-level sweep drives it past its threshold.
    const auto report = traceBuild (FixtureBuild::stereo, traceFocusDynamicEq, { { "Model", "Dynamic EQ" }, { "EQ Frequency", "1000" }, { "EQ Gain", "-8" }, { "EQ Q", "8" }, { "EQ Threshold", "-24" } });
    const auto level = report["measured_behavior"]["level_dependency"];

    EXPECT_GT ((double) level["max_curve_difference_db"], 6.0);
    EXPECT_TRUE (level["note"].toString().startsWith ("Level-dependent difference detected")) << level["note"].toString();
}
} // namespace real_target_layouts_test
