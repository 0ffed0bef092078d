// A reverb's decays against the truth of its own impulse response. Each target is traced as the
// runner traces it (loaded as plug-in A through the real VST3 path, its program rendered at
// 48 kHz). The band decays: the capture's impulse stretch, the target's impulse response, is
// filtered to the octave around each band's tone and read by the report's own band method over
// the whole 7.5 s tail (the report reads the first 2.5 s after the tail's start), three runs.
// The whole report's decays: at the target's default mix and with its dry level off, against
// ISO 3382's T30 of the wet impulse response (the dry-off run's capture).
// The fixture's reverbs always run; real reverbs run when BRIVOLAN_REAL_TARGETS names a folder
// of their VST3 bundles.
#include "FixtureTraceRoad.h"
#include "TargetTracedAndPlayedApart.h"

#include "processor/BrivolanAudioProcessor.h"
#include "report/ReverbTraceEvaluation.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace reverb_band_decay_truth_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr std::array<double, 3> bandHz { 125.0, 1000.0, 8000.0 };
constexpr std::array<const char*, 3> bandKeys { "low_rt60_like_ms", "mid_rt60_like_ms", "high_rt60_like_ms" };

struct ReverbTarget
{
    const char* name;
    const char* bundle; // in BRIVOLAN_REAL_TARGETS; empty: the fixture
    std::vector<std::pair<juce::String, juce::String>> settings;
};

/** One trace: the report's band decays and the capture of the measured mono signal. */
struct ReverbRun
{
    std::array<std::optional<float>, 3> bandDecays;
    std::vector<float> measured;
    juce::var report;
};

ReverbRun traceReverb (const juce::File& bundle, const target_truth::Settings& settings)
{
    ReverbRun run;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    if (! target_truth::loadAsPluginA (processor, bundle, settings))
        return run;

    target_truth::TraceCapture capture;
    const auto snapshot = target_truth::traceAsGenerator (processor, traceFocusReverb, &capture);
    run.measured = std::move (capture.measured);
    run.report = snapshot->reportJson;
    const auto bands = snapshot->reportJson["measured_behavior"]["band_decay"];

    for (size_t b = 0; b < bandKeys.size(); ++b)
        if (const auto value = bands[bandKeys[b]]; ! value.isVoid())
            run.bandDecays[b] = (float) (double) value;

    return run;
}

/** The band's decay by the report's band method on the wet impulse response filtered to its octave: the truth. */
std::optional<float> impulseBandDecayMs (std::vector<float> measured, double centreHz)
{
    // The impulse plays at 0.5 s; its tail runs to the noise burst at 8 s, and the band's level
    // is read against that stretch's own peak. The direct sound, the impulse's first half
    // millisecond, is not the tail's.
    measured.resize (std::min (measured.size(), (size_t) (8.0 * rate)));
    std::fill (measured.begin() + (std::ptrdiff_t) (0.5 * rate), measured.begin() + (std::ptrdiff_t) (0.5005 * rate), 0.0f);
    return bandDecayMs (octaveBandEnvelope (measured, rate, centreHz, 0.5, 7.5), octaveBandwidthHz (centreHz));
}

class ReverbBandDecayTruth : public ::testing::TestWithParam<ReverbTarget>
{
};

/**
    ISO 3382's T30 of the impulse response in measured[0.5 s, 8 s): the squared samples summed
    backward from the end, relative to the whole sum, every millisecond; -60 dB over the
    least-squares slope of the points from -5 to -35 dB. None with fewer than 8 points there.
*/
std::optional<double> isoT30Ms (const std::vector<float>& measured)
{
    const auto start = (size_t) (0.5 * rate), end = std::min (measured.size(), (size_t) (8.0 * rate));

    if (end <= start)
        return std::nullopt;

    std::vector<double> remaining (end - start);
    double sum = 0.0;

    for (auto i = end; i-- > start;)
        remaining[i - start] = sum += (double) measured[i] * measured[i];

    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

    for (size_t k = 0; k < remaining.size(); k += (size_t) (rate / 1000.0))
    {
        const auto db = 10.0 * std::log10 (std::max (remaining[k], 1.0e-30) / std::max (sum, 1.0e-30));

        if (db <= -5.0 && db >= -35.0)
        {
            const auto x = (double) k / rate;
            n += 1.0, sx += x, sy += db, sxx += x * x, sxy += x * db;
        }
    }

    const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return n >= 8.0 && slope < 0.0 ? std::optional<double> (-60.0 / slope * 1000.0) : std::nullopt;
}

/**
    The slope through an echo train's peaks in measured[0.5 s, 8 s): -60 dB over the least-squares
    slope of the largest magnitude (dB) within 5 ms of each multiple of the period, from the
    first echo while they stay above -100 dBFS. ISO 3382's fit through its integral's flat steps
    tilts with them (by a ninth over three steps), so an echo train is held to its peaks.
*/
std::optional<double> echoPeakSlopeMs (const std::vector<float>& measured, double periodMs)
{
    std::vector<double> x, y;

    for (int k = 1; 0.5 + k * periodMs / 1000.0 < 7.9; ++k)
    {
        const auto centre = (size_t) std::llround ((0.5 + k * periodMs / 1000.0) * rate);
        auto peak = 0.0f;

        for (auto i = centre - (size_t) (0.005 * rate); i < std::min (measured.size(), centre + (size_t) (0.005 * rate)); ++i)
            peak = std::max (peak, std::abs (measured[i]));

        if (20.0 * std::log10 (std::max (peak, 1.0e-12f)) < -100.0)
            break;

        x.push_back (k * periodMs / 1000.0), y.push_back (20.0 * std::log10 (peak));
    }

    if (x.size() < 2)
        return std::nullopt;

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const auto n = (double) x.size();

    for (size_t i = 0; i < x.size(); ++i)
        sx += x[i], sy += y[i], sxx += x[i] * x[i], sxy += x[i] * y[i];

    const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return slope < 0.0 ? std::optional<double> (-60.0 / slope * 1000.0) : std::nullopt;
}

/** A reverb or delay at its default mix (with the settings named) and the settings that take its dry level off. */
struct MixedTarget
{
    const char* name;
    const char* bundle; // in BRIVOLAN_REAL_TARGETS; empty: the fixture
    std::vector<std::pair<juce::String, juce::String>> settings, dryOff;
    double echoPeriodMs = 0.0; // an echo train's: its decay is the slope through its echoes
};

/** The decay figures of one report: the headline (page 1 and the card quote it), page 2's fit of its drawn curve, the mid band. */
struct ReportDecays
{
    std::optional<double> headline, pageTwo, midBand;
};

ReportDecays decaysOf (const juce::var& report)
{
    const auto impulse = report["measured_behavior"]["impulse"];
    const auto read = [] (const juce::var& value)
    { return value.isVoid() ? std::nullopt : std::optional<double> ((double) value); };

    ReportDecays decays;
    const auto rt30 = read (impulse["rt60_estimated_from_rt30_ms"]);
    decays.headline = rt30 ? rt30 : read (impulse["rt60_estimated_from_rt20_ms"]);
    std::vector<float> times, levels;

    for (const auto& value : *impulse["decay_time_sec"].getArray())
        times.push_back ((float) (double) value);

    for (const auto& value : *impulse["decay_curve_db"].getArray())
        levels.push_back ((float) (double) value);

    if (decays.headline)
        decays.pageTwo = fitIntegratedDecay (times, levels, -5.0f, rt30 ? -35.0f : -25.0f).ms;

    decays.midBand = read (report["measured_behavior"]["band_decay"]["mid_rt60_like_ms"]);
    return decays;
}

juce::String msText (const std::optional<double>& ms)
{
    return ms ? juce::String (*ms, 0) + " ms" : juce::String ("--");
}

class ReverbDecayTruth : public ::testing::TestWithParam<MixedTarget>
{
};
} // namespace

TEST_P (ReverbDecayTruth, EveryFigureAtEitherMixIsTheWetImpulseResponsesT30)
{
    const auto& target = GetParam();
    const auto bundle = target_truth::realTargetOrFixture (target.bundle);

    if (! bundle)
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    auto dryOffSettings = target.settings;
    dryOffSettings.insert (dryOffSettings.end(), target.dryOff.begin(), target.dryOff.end());
    const auto atDefault = traceReverb (*bundle, target.settings);
    const auto dryOff = traceReverb (*bundle, dryOffSettings);
    const auto isoT30 = isoT30Ms (dryOff.measured);
    const auto truth = target.echoPeriodMs > 0.0 ? echoPeakSlopeMs (dryOff.measured, target.echoPeriodMs) : isoT30;
    const auto mixed = decaysOf (atDefault.report), dry = decaysOf (dryOff.report);

    std::cout << "| " << target.name << " | " << msText (isoT30) << " | " << (target.echoPeriodMs > 0.0 ? msText (truth) : juce::String ("")) << " | " << msText (mixed.headline) << " | " << msText (mixed.pageTwo) << " | " << msText (mixed.midBand)
              << " | " << msText (dry.headline) << " | " << msText (dry.pageTwo) << " | " << msText (dry.midBand) << " |" << std::endl;

    // A wet response too short for a T30 (a lone echo) gives no decay at either mix.
    if (! truth)
    {
        EXPECT_FALSE (mixed.headline.has_value()) << target.name;
        EXPECT_FALSE (dry.headline.has_value()) << target.name;
        return;
    }

    for (const auto& [mix, decays] : { std::pair { "default mix", mixed }, std::pair { "dry off", dry } })
    {
        ASSERT_TRUE (decays.headline.has_value() && decays.pageTwo.has_value()) << target.name << ", " << mix;
        EXPECT_NEAR (*decays.headline, *truth, 0.05 * *truth) << target.name << ", " << mix << ": the headline";
        EXPECT_NEAR (*decays.pageTwo, *truth, 0.05 * *truth) << target.name << ", " << mix << ": page 2";
    }

    EXPECT_NEAR (*mixed.headline, *dry.headline, 0.05 * *dry.headline) << target.name;

    // The mid band reads the same tail in its octave: alike at either mix.
    EXPECT_EQ (mixed.midBand.has_value(), dry.midBand.has_value()) << target.name;

    if (mixed.midBand && dry.midBand)
    {
        EXPECT_NEAR (*mixed.midBand, *dry.midBand, 0.05 * *dry.midBand) << target.name << ": the mid band";
    }
}

INSTANTIATE_TEST_SUITE_P (Targets,
    ReverbDecayTruth,
    ::testing::Values (MixedTarget { "FixtureBuildUp", "", { { "Model", "Reverb" }, { "Reverb RT60", "1000" }, { "Reverb Build-up", "On" }, { "Reverb Wet Level", "-12" }, { "Reverb Dry Level", "0" } }, { { "Reverb Dry Level", "-100" } } },
        MixedTarget { "FixtureEchoTrain", "", { { "Model", "Reverb" }, { "Reverb RT60", "2885" }, { "Reverb Echo Period", "500" }, { "Reverb Dry Level", "0" } }, { { "Reverb Dry Level", "-100" } }, 500.0 },
        MixedTarget { "MVerb", "MVerb", {}, { { "Mix", "100" } } },
        MixedTarget { "MVerbLong", "MVerb", { { "Decay", "80" }, { "Size", "100" } }, { { "Mix", "100" } } },
        MixedTarget { "DragonflyEarlyReflections", "DragonflyEarlyReflections", {}, { { "Dry Level", "0" } } },
        MixedTarget { "ZamDelay", "ZamDelay", {}, { { "Dry/Wet", "1" } } },
        MixedTarget { "ZamDelayEchoes", "ZamDelay", { { "Time", "500" }, { "Feedback", "0.3" } }, { { "Dry/Wet", "1" } }, 500.0 },
        MixedTarget { "ZamDelayLongEchoes", "ZamDelay", { { "Time", "300" }, { "Feedback", "0.8" } }, { { "Dry/Wet", "1" } }, 300.0 }),
    [] (const ::testing::TestParamInfo<MixedTarget>& target)
    { return std::string (target.param.name); });

TEST_P (ReverbBandDecayTruth, ThreeRunsAgreeAndMatchTheImpulseResponseFilteredToEachBand)
{
    const auto& target = GetParam();
    const auto bundle = target_truth::realTargetOrFixture (target.bundle);

    if (! bundle)
        GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

    std::vector<ReverbRun> runs;

    for (int run = 0; run < 3; ++run)
        runs.push_back (traceReverb (*bundle, target.settings));

    int quoted = 0;

    for (size_t b = 0; b < bandHz.size(); ++b)
    {
        const auto truth = impulseBandDecayMs (runs.front().measured, bandHz[b]);
        auto lowest = 1.0e9f, highest = 0.0f;

        for (const auto& run : runs)
        {
            EXPECT_EQ (run.bandDecays[b].has_value(), runs.front().bandDecays[b].has_value()) << target.name << " band " << b << ": quoted in one run only";

            if (run.bandDecays[b].has_value())
                lowest = std::min (lowest, *run.bandDecays[b]), highest = std::max (highest, *run.bandDecays[b]);
        }

        std::cout << target.name << " " << bandHz[b] << " Hz: runs " << (highest > 0.0f ? juce::String (lowest, 0) + " .. " + juce::String (highest, 0) + " ms" : juce::String ("not quoted"))
                  << ", impulse response in the octave " << (truth.has_value() ? juce::String (*truth, 0) + " ms" : juce::String ("no decay")) << std::endl;

        if (! runs.front().bandDecays[b].has_value())
            continue;

        ++quoted;
        EXPECT_LE (highest, 1.1f * lowest) << target.name << " band " << b;
        ASSERT_TRUE (truth.has_value()) << target.name << " band " << b << " is quoted where its octave of the impulse response gives no decay";

        for (const auto& run : runs)
            EXPECT_NEAR (*run.bandDecays[b], *truth, 0.15f * *truth) << target.name << " band " << b;
    }

    EXPECT_GT (quoted, 0) << target.name;
}

INSTANTIATE_TEST_SUITE_P (Targets,
    ReverbBandDecayTruth,
    ::testing::Values (ReverbTarget { "FixtureBeating", "", { { "Model", "Reverb" }, { "Reverb RT60", "1200" }, { "Reverb Beating", "On" } } },
        ReverbTarget { "MVerb", "MVerb", {} },
        ReverbTarget { "MVerbLong", "MVerb", { { "Decay", "80" }, { "Size", "100" } } },
        ReverbTarget { "DragonflyEarlyReflections", "DragonflyEarlyReflections", { { "Size", "40" } } },
        ReverbTarget { "ZamDelay", "ZamDelay", { { "Time", "300" }, { "Feedback", "0.5" } } }),
    [] (const ::testing::TestParamInfo<ReverbTarget>& target)
    { return std::string (target.param.name); });
} // namespace reverb_band_decay_truth_test
