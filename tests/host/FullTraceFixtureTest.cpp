// A full trace through the fixture target, loaded through the real VST3 path.
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/OfflineRenderCost.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace
{
using test_utils::costOf48BlocksPerTick;
using test_utils::renderOfflineBlocksAtCost;

struct TraceOfFixture
{
    juce::String reportFileText;
    int ticks = 0;
};

/** A full trace of the fixture at its defaults, 48 kHz and 512-sample blocks with the noise seeded, by offline ticks alone. */
TraceOfFixture traceOfFixture (int traceFocus, double blockCostMs)
{
    lastTraceReportFile().deleteFile();
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.probeSource().setNoiseSeedForTesting (7);
    renderOfflineBlocksAtCost (processor, blockCostMs);

    juce::String error;
    EXPECT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
    processor.setChoiceParameterIndex ("trace_focus", traceFocus);
    processor.fullTrace().start();

    TraceOfFixture trace;
    while (processor.fullTrace().isRunning() && trace.ticks < 2000)
    {
        processor.runOfflineTick();
        ++trace.ticks;
    }

    EXPECT_TRUE (processor.fullTrace().isComplete()) << traceDisplayName (traceFocus);
    processor.runOfflineTick(); // the tick after completion writes what the last build left
    trace.reportFileText = lastTraceReportFile().loadFileAsString();
    return trace;
}
} // namespace

TEST (FullTraceOnFixture, CompTraceCompletesThroughOfflineTicksAlone)
{
    constexpr double rate = 48000.0;
    constexpr int block = 1024;

    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, block);

    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;

    auto* outputMode = processor.getParameterTree().getParameter ("output_mode");
    outputMode->setValueNotifyingHost (outputMode->convertTo0to1 (1.0f)); // Generator
    processor.setChoiceParameterIndex ("trace_focus", traceFocusComp);
    renderOfflineBlocksAtCost (processor, costOf48BlocksPerTick);

    processor.fullTrace().start();
    ASSERT_TRUE (processor.fullTrace().isRunning());

    int ticks = 0;
    while (processor.fullTrace().isRunning() && ticks < 1000)
    {
        processor.runOfflineTick();
        ++ticks;
    }

    // ceil (203.28 s x 48 kHz) = 9,757,440 samples, 48 blocks of 1024 per tick.
    EXPECT_TRUE (processor.fullTrace().isComplete());
    EXPECT_FALSE (processor.fullTrace().hasTimedOut());
    EXPECT_EQ (processor.fullTrace().getPosition(), 9757440);
    EXPECT_EQ (ticks, 199);

    // The capture holds the whole program, which the Unity model hands back unchanged.
    const auto& histories = processor.getLiveAnalysis().getHistories();
    ASSERT_EQ (histories.count, 9757440);
    float largestDifference = 0.0f, largestReference = 0.0f;
    for (int i = 0; i < histories.count; ++i)
    {
        largestReference = std::max (largestReference, std::abs (histories.reference[(size_t) i]));
        largestDifference = std::max (largestDifference, std::abs (histories.measured[(size_t) i] - histories.reference[(size_t) i]));
    }
    EXPECT_GT (largestReference, 0.5f);
    EXPECT_LT (largestDifference, 1.0e-6f);
}

TEST (FullTraceOnFixture, ReportsAreTheSameHoweverTheTicksSplitTheProgram)
{
    // Each report file byte for byte, whether the render plays 48 blocks per tick or the whole program in one.
    for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
    {
        const auto in48BlockTicks = traceOfFixture (focus, costOf48BlocksPerTick);
        const auto inOneTick = traceOfFixture (focus, 0.0);

        ASSERT_TRUE (in48BlockTicks.reportFileText.isNotEmpty()) << traceDisplayName (focus);
        EXPECT_GT (in48BlockTicks.ticks, 1) << traceDisplayName (focus);
        EXPECT_EQ (inOneTick.ticks, 1) << traceDisplayName (focus);
        EXPECT_TRUE (in48BlockTicks.reportFileText == inOneTick.reportFileText) << traceDisplayName (focus);
    }
}
