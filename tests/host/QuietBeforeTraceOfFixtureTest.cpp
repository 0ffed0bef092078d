// A trace in a playing host measures the target, not what the host played through it before
// the click: the fixture target, loud a moment before, is reset and then waited for until it
// falls quiet, through the real VST3 path with the host's audio running all the while.
#include "FixtureTraceRoad.h"
#include "processor/trace/QuietWait.h"
#include "test_utils/ReportFigures.h"

#include <gtest/gtest.h>

#include <iostream>

namespace quiet_before_trace_of_fixture_test
{
namespace
{
using Settings = std::vector<std::pair<juce::String, juce::String>>;

constexpr double loudSeconds = 2.0;

// A slow release and a long tail: what a host played carries over into the program where
// nothing makes the target forget it.
const Settings slowCompressor { { "Model", "Compressor" }, { "Comp Threshold", "-30" }, { "Comp Ratio", "4" }, { "Comp Release", "2000" } };
const Settings longReverb { { "Model", "Reverb" }, { "Reverb RT60", "3000" } };
const Settings longestReverb { { "Model", "Reverb" }, { "Reverb RT60", "10000" } };

juce::var quietBeforeTraceOf (const juce::var& report)
{
    return report["raw_analysis"]["quiet_before_trace"];
}
} // namespace

TEST (QuietBeforeTraceOfFixture, EveryTraceTypeReadsAfterLoudPlayWhatItReadsAfterSilence)
{
    struct Case
    {
        int focus;
        const Settings& settings;
    };

    const Case cases[] = {
        { traceFocusComp, slowCompressor },
        { traceFocusMultibandComp, slowCompressor },
        { traceFocusEq, longReverb },
        { traceFocusDynamicEq, longReverb },
        { traceFocusLimiter, slowCompressor },
        { traceFocusSaturation, longReverb },
        { traceFocusReverb, longestReverb },
    };

    for (const auto& c : cases)
    {
        const auto what = traceFocusKey (c.focus);
        const auto afterSilence = traceFixture (c.settings, c.focus);
        const auto afterLoudPlay = traceFixture (c.settings, c.focus, test_utils::FixtureBuild::stereo, false, true, 48000.0, loudSeconds);
        ASSERT_TRUE (afterSilence.written.isObject() && afterLoudPlay.written.isObject()) << what;

        const auto largest = test_utils::expectSameFigures (c.focus, afterLoudPlay.written, afterSilence.written, what);
        std::cout << what << ": largest difference of a figure after loud play " << largest << std::endl;

        // The target, reset, carried nothing: the report is as a quiet target's, with no word of a wait.
        EXPECT_TRUE (quietBeforeTraceOf (afterLoudPlay.written).isVoid()) << what;
        EXPECT_TRUE (quietBeforeTraceOf (afterSilence.written).isVoid()) << what;
    }
}

TEST (QuietBeforeTraceOfFixture, ATargetThatIgnoresItsResetIsWaitedForAndTheReportSaysHowLong)
{
    // Its tail outlives the reset: the trace waits until it has fallen below -90 dBFS.
    auto keepsTail = longReverb;
    keepsTail.emplace_back ("Ignore Reset", "On");
    const auto afterSilence = traceFixture (keepsTail, traceFocusReverb);
    const auto afterLoudPlay = traceFixture (keepsTail, traceFocusReverb, test_utils::FixtureBuild::stereo, false, true, 48000.0, loudSeconds);
    ASSERT_TRUE (afterSilence.written.isObject() && afterLoudPlay.written.isObject());
    test_utils::expectSameFigures (traceFocusReverb, afterLoudPlay.written, afterSilence.written, "reverb that ignores its reset");

    const auto wait = quietBeforeTraceOf (afterLoudPlay.written);
    ASSERT_TRUE (wait.isObject());
    EXPECT_EQ (wait["outcome"].toString(), "quiet");
    EXPECT_GT ((double) wait["from_level_dbfs"], -60.0);
    EXPECT_LT ((double) wait["end_level_dbfs"], -90.0);
    // 3 s to fall 60 dB: from its level to -90 dBFS, then the quiet it must hold.
    const auto expectedMs = ((double) wait["from_level_dbfs"] + 90.0) / 60.0 * 3000.0 + QuietWait::holdMs;
    EXPECT_NEAR ((double) wait["waited_ms"], expectedMs, 0.15 * expectedMs);
    EXPECT_FALSE (afterLoudPlay.written["classification"].getArray()->contains ("target_not_quiet"));
    std::cout << "waited " << (double) wait["waited_ms"] << " ms from " << (double) wait["from_level_dbfs"] << " dBFS" << std::endl;
}
} // namespace quiet_before_trace_of_fixture_test
