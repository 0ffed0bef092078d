#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace
{
void setRaw (BrivolanAudioProcessor& processor, const char* id, float raw)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}
} // namespace

TEST (ProcessorAnalysis, IngestReadsTheBlockWithTheProbeInForceAndCaptureResetClearsIt)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.forceTraceModeForTesting (traceModeHosted);
    setRaw (processor, "generator_type", (float) generatorWhiteNoise);

    // The measured signal 12 dB below the reference: a noise probe reads as noise reduction.
    auto reference = test_utils::makeNoise (2, 512, 21, 0.5f);
    auto measured = reference;
    measured.applyGain (juce::Decibels::decibelsToGain (-12.0f));

    for (int block = 0; block < 100; ++block)
        processor.ingestAnalysisBlock (reference, measured);

    const auto& analysis = processor.getLiveAnalysis();
    EXPECT_NEAR (analysis.getReadings().gainReadingDb, -12.0f, 0.01f);
    EXPECT_NEAR (analysis.getBehaviourCues().noiseReduction, (12.0f - 1.5f) / 16.5f, 0.01f);
    EXPECT_EQ (analysis.getHopsRun(), 100);

    processor.resetCaptureState();
    EXPECT_EQ (analysis.getReadings().gainReadingDb, 0.0f);
    EXPECT_EQ (analysis.getReadings().measuredRmsReadingDb, -120.0f);
    EXPECT_EQ (analysis.getBehaviourCues().noiseReduction, 0.0f);
    EXPECT_EQ (analysis.getHopsRun(), 0);
    EXPECT_EQ (processor.getCaptureHistories().capacity(), CaptureHistories::capacityFor (48000.0)) << "a reset keeps the histories' samples";
}
