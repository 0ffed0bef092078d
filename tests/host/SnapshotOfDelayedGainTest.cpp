// The published record carries the live analysis of a real target: a gain and a pure delay.
#include "FixtureTraceRoad.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace snapshot_of_delayed_gain_test
{
TEST (SnapshotOfTarget, DelayedGainReadsItsLatencyAndMagnitude)
{
    constexpr double rate = 48000.0;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (rate, 512);

    juce::String error;
    ASSERT_TRUE (processor.targets().loadTargetFromFile (test_utils::fixtureBundle(), error)) << error;
    ASSERT_TRUE (processor.targets().setParameterFromText (0, "Gain Delay"));
    ASSERT_TRUE (processor.targets().setParameterFromText (1, "-6"));
    ASSERT_TRUE (processor.targets().setParameterFromText (2, "48"));

    setRawParameter (processor, "output_mode", 1.0f); // the probe feeds the target
    setRawParameter (processor, "generator_type", 4.0f); // white noise covers the whole grid
    setRawParameter (processor, "generator_level_db", -12.0f);
    setRawParameter (processor, "analysis_averaging", 0.9f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 250; ++block) // about 2.7 s
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    TraceReportSnapshot snapshot;
    processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.traceMode, 1);
    EXPECT_TRUE (snapshot.hasReference);
    EXPECT_EQ (snapshot.latencySamples, 48.0f);
    EXPECT_NEAR (snapshot.latencyMs, 1.0f, 1.0e-3f);

    expectMagnitudeWithin (snapshot, -6.0f, 0.5f, 100.0f, 10000.0f);
}
} // namespace snapshot_of_delayed_gain_test
