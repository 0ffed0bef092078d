// A full trace through the fixture target, loaded through the real VST3 path.
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace full_trace_fixture_test
{
TEST (FullTraceOnFixture, CompTraceCompletesOnItsRenderThread)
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

    // What the report's evaluation takes over: the capture of the whole program.
    int captured = 0;
    float largestDifference = 0.0f, largestReference = 0.0f;
    processor.captureHistories().setTakeObserverForTesting ([&] (const CaptureHistories& histories)
        {
        captured = histories.count;
        for (int i = 0; i < histories.count; ++i)
        {
            largestReference = std::max (largestReference, std::abs (histories.reference[(size_t) i]));
            largestDifference = std::max (largestDifference, std::abs (histories.measured[(size_t) i] - histories.reference[(size_t) i]));
        } });

    processor.fullTrace().start();
    ASSERT_TRUE (processor.fullTrace().isRunning());
    ASSERT_TRUE (test_utils::finishTrace (processor));

    // ceil (203.28 s x 48 kHz) = 9,757,440 samples.
    EXPECT_TRUE (processor.fullTrace().isComplete());
    EXPECT_FALSE (processor.fullTrace().hasTimedOut());
    EXPECT_EQ (processor.fullTrace().getPosition(), 9757440);

    // The capture held the whole program, which the Unity model hands back unchanged.
    EXPECT_EQ (captured, 9757440);
    EXPECT_GT (largestReference, 0.5f);
    EXPECT_LT (largestDifference, 1.0e-6f);
    EXPECT_TRUE (processor.getLiveAnalysis().getHistories().isEmpty()) << "gone with the evaluation";
}
} // namespace full_trace_fixture_test
