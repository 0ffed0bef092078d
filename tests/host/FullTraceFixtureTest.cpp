// A full trace through the fixture target, loaded through the real VST3 path.
#include "processor/BrivolanAudioProcessor.h"
#include "report/TraceFolder.h"
#include "test_utils/PacedHostAudio.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace
{
/** A full trace of the fixture at its defaults, 48 kHz and 512-sample blocks with the noise seeded; its report file's text. */
juce::String reportOfFixtureTrace (int traceFocus, bool hostCallsBack)
{
    lastTraceReportFile().deleteFile();
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.probeSource().setNoiseSeedForTesting (7);

    juce::String error;
    EXPECT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
    processor.setChoiceParameterIndex ("trace_focus", traceFocus);

    // A host calls back in real time throughout and keeps its message loop running; an idle one does neither.
    std::unique_ptr<test_utils::PacedHostAudio> audio;
    if (hostCallsBack)
        audio = std::make_unique<test_utils::PacedHostAudio> (processor, 48000.0, 512);

    processor.fullTrace().start();
    EXPECT_TRUE (test_utils::waitUntil ([&]
        {
        if (hostCallsBack)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return ! processor.fullTrace().isRunning(); }))
        << traceDisplayName (traceFocus);

    EXPECT_TRUE (test_utils::finishTrace (processor));
    audio.reset();
    EXPECT_TRUE (processor.fullTrace().isComplete()) << traceDisplayName (traceFocus);
    return lastTraceReportFile().loadFileAsString();
}
} // namespace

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

    processor.fullTrace().start();
    ASSERT_TRUE (processor.fullTrace().isRunning());
    ASSERT_TRUE (test_utils::finishTrace (processor));

    // ceil (203.28 s x 48 kHz) = 9,757,440 samples.
    EXPECT_TRUE (processor.fullTrace().isComplete());
    EXPECT_FALSE (processor.fullTrace().hasTimedOut());
    EXPECT_EQ (processor.fullTrace().getPosition(), 9757440);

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

TEST (FullTraceOnFixture, ReportsAreTheSameWhetherTheHostCallsBackOrNot)
{
    // Each report file byte for byte, with a host's audio thread and message loop running throughout or neither.
    for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
    {
        const auto idle = reportOfFixtureTrace (focus, false);
        const auto callingBack = reportOfFixtureTrace (focus, true);

        ASSERT_TRUE (idle.isNotEmpty()) << traceDisplayName (focus);
        EXPECT_TRUE (callingBack == idle) << traceDisplayName (focus);
    }
}
