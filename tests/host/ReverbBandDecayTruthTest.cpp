// A reverb's band decays against the truth of its own impulse response. Each target is traced
// three times as the runner traces it (loaded as plug-in A through the real VST3 path, its
// program rendered at 48 kHz); the capture's impulse stretch, the target's impulse response,
// is filtered to the octave around each band's tone and read by the report's own band method
// over the whole 7.5 s tail (the report reads the first 2.5 s after the pre-delay).
// The fixture's beating reverb always runs; real reverbs run when BRIVOLAN_REAL_TARGETS names
// a folder of their VST3 bundles.
#include "FixtureTraceRoad.h"

#include "analysis/CaptureHistories.h"
#include "processor/BrivolanAudioProcessor.h"
#include "report/ReverbTraceEvaluation.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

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
};

int indexOfParameter (const BrivolanAudioProcessor& processor, const juce::String& name)
{
    for (const auto& snapshot : processor.targets().getParameterSnapshots (256))
        if (snapshot.name == name)
            return snapshot.index;

    return -1;
}

ReverbRun traceReverb (const juce::File& bundle, const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    ReverbRun run;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    juce::String error;

    if (! processor.targets().loadTargetFromFile (bundle, error))
    {
        ADD_FAILURE() << bundle.getFullPathName() << ": " << error;
        return run;
    }

    for (const auto& [name, text] : settings)
        EXPECT_TRUE (processor.targets().setParameterFromText (indexOfParameter (processor, name), text)) << name << " = " << text;

    processor.captureHistories().setTakeObserverForTesting ([&run] (const CaptureHistories& histories)
        { run.measured.assign (histories.measured.begin(), histories.measured.begin() + histories.count); });
    processor.setChoiceParameterIndex ("trace_focus", traceFocusReverb);
    test_utils::setRawParameter (processor.getParameterTree(), "output_mode", 1.0f); // "Generator"
    processor.fullTrace().start();
    EXPECT_TRUE (test_utils::finishTrace (processor));

    auto snapshot = std::make_unique<TraceReportSnapshot>();
    processor.publishing().copyOut (*snapshot);
    const auto bands = snapshot->reportJson["measured_behavior"]["band_decay"];

    for (size_t b = 0; b < bandKeys.size(); ++b)
        if (const auto value = bands[bandKeys[b]]; ! value.isVoid())
            run.bandDecays[b] = (float) (double) value;

    return run;
}

/** The band's decay by the report's band method on the impulse response filtered to its octave: the truth. */
std::optional<float> impulseBandDecayMs (const std::vector<float>& measured, double centreHz)
{
    // The impulse plays at 0.5 s; its tail runs to the noise burst at 8 s.
    return bandDecayMs (octaveBandEnvelope (measured, rate, centreHz, 0.5, 7.5), octaveBandwidthHz (centreHz));
}

class ReverbBandDecayTruth : public ::testing::TestWithParam<ReverbTarget>
{
};
} // namespace

TEST_P (ReverbBandDecayTruth, ThreeRunsAgreeAndMatchTheImpulseResponseFilteredToEachBand)
{
    const auto& target = GetParam();
    juce::File bundle = test_utils::fixtureBundle();

    if (juce::String (target.bundle).isNotEmpty())
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("BRIVOLAN_REAL_TARGETS", {});

        if (! juce::File::isAbsolutePath (folder))
            GTEST_SKIP() << "BRIVOLAN_REAL_TARGETS names no folder of real targets";

        bundle = juce::File (folder).getChildFile (juce::String (target.bundle) + ".vst3");
    }

    std::vector<ReverbRun> runs;

    for (int run = 0; run < 3; ++run)
        runs.push_back (traceReverb (bundle, target.settings));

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
