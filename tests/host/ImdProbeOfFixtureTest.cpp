// The "IMD Probe" through the real VST3 path: the fixture's unity model reads clean, its even-order
// curve y = x + a x^2 reads its closed form, in the published record, whatever the target's
// buses and latency.
#include "FixtureTraceRoad.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace imd_probe_of_fixture_test
{
namespace
{
constexpr int imdProbePreset = 4;

TraceReportSnapshot playImdProbe (test_utils::FixtureBuild build, double rate, const juce::String& model, float evenOrderAmount, float levelDb = -18.0f)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    loadFixtureAsTarget (processor, { { "Model", model }, { "Even Order Amount", juce::String (evenOrderAmount) } }, build);
    setRawParameter (processor, "output_mode", 1.0f); // "Generator": the probe feeds the target

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    const auto play = [&] (double seconds)
    {
        for (int block = 0; block < (int) (seconds * rate / 512); ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    };

    // Pink noise first lines the frames up by the latency; the steady tones that follow cannot
    // place a delay, so they keep that alignment and show no latency figure.
    setRawParameter (processor, "generator_type", 5.0f);
    play (1.0);
    processor.probeSource().applyMeasurementPreset (imdProbePreset);

    if (levelDb != -18.0f)
        setRawParameter (processor, "generator_level_db", levelDb);

    play (2.0);

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    return snapshot;
}
} // namespace

TEST (ImdProbeOfFixture, UnityReadsCleanAndEvenOrderReadsItsClosedForm)
{
    // The probe plays 7 kHz and 60 Hz at -18 dBFS together, each tone at half of it.
    constexpr float amount = 0.5f;
    const auto tone = 0.5 * std::pow (10.0, -18.0 / 20.0);
    const auto productDb = 20.0 * std::log10 (amount * tone); // each of f1 +- f2, re tone 1
    const auto imdPercent = std::sqrt (2.0) * amount * tone * 100.0;
    const auto secondHarmonicDb = 20.0 * std::log10 (amount * tone / 2.0); // 14 kHz, re 7 kHz

    using test_utils::FixtureBuild;

    for (const auto build : { FixtureBuild::stereo, FixtureBuild::monoSidechain, FixtureBuild::monoToStereo, FixtureBuild::latent })
    {
        for (const auto rate : { 44100.0, 48000.0 })
        {
            const auto where = ::testing::Message() << "build " << (int) build << " at " << rate << " Hz";

            const auto unity = playImdProbe (build, rate, "Unity", amount);
            EXPECT_LE (unity.imdPercent, 0.1f) << where;
            EXPECT_LE (unity.thdPercent, 0.01f) << where;
            EXPECT_LE (unity.imdLevelDb[0], -90.0f) << where;
            EXPECT_EQ (unity.latencyState, latencyUnmeasured) << where;
            EXPECT_TRUE (std::isnan (unity.latencyMs)) << where;

            const auto even = playImdProbe (build, rate, "Even Order", amount);
            EXPECT_NEAR (even.imdLevelDb[0], productDb, 0.5) << where;
            EXPECT_NEAR (even.imdLevelDb[1], productDb, 0.5) << where;
            EXPECT_NEAR (even.imdPercent, imdPercent, 0.05 * imdPercent) << where;
            EXPECT_NEAR (even.imdFrequencyHz[0], 7000.0f - 60.0f, 0.1f) << where;
            EXPECT_NEAR (even.imdFrequencyHz[1], 7000.0f + 60.0f, 0.1f) << where;

            // The harmonic series runs on the first tone as well; the display copy follows it.
            EXPECT_NEAR (even.harmonicLevelDb[1], secondHarmonicDb, 0.5) << where;
            EXPECT_EQ (even.harmonicDisplayDb[1], even.harmonicLevelDb[1]) << where;
            EXPECT_NEAR (even.thdPercent, 100.0 * amount * tone / 2.0, 0.05 * 100.0 * amount * tone / 2.0) << where;
            EXPECT_NEAR (even.harmonicFrequencyHz[1], 14000.0f, 0.1f) << where;
            EXPECT_EQ (even.latencyState, latencyUnmeasured) << where;
            EXPECT_TRUE (std::isnan (even.latencyMs)) << where;

            // At -6 dBFS (each tone at t = 0.25) tanh (x) ~ x - x^3 / 3 makes odd products alone:
            // f1 +- 2 f2 at about t^2 / 4 re tone 1 (-36 dB), nothing at f1 +- f2 nor at 14 kHz,
            // which hold only the window leakage of the products 2.56 bins beside them (-33 dB
            // below them) and are not read.
            const auto tanh = playImdProbe (build, rate, "Tanh", amount, -6.0f);
            constexpr double loud = 0.25;
            const auto oddProductDb = 20.0 * std::log10 (loud * loud / 4.0);
            const auto oddImdPercent = std::sqrt (2.0) * loud * loud / 4.0 * 100.0;
            EXPECT_EQ (tanh.imdLevelDb[0], -120.0f) << where;
            EXPECT_EQ (tanh.imdLevelDb[1], -120.0f) << where;
            EXPECT_NEAR (tanh.imdLevelDb[2], oddProductDb, 0.5) << where;
            EXPECT_NEAR (tanh.imdLevelDb[3], oddProductDb, 0.5) << where;
            EXPECT_NEAR (tanh.imdPercent, oddImdPercent, 0.1 * oddImdPercent) << where;
            EXPECT_TRUE (tanh.harmonicFrequencyHz[1] == 0.0f && tanh.harmonicLevelDb[1] == -120.0f) << where << ": " << tanh.harmonicLevelDb[1] << " dB";
        }
    }
}
} // namespace imd_probe_of_fixture_test
