// Two instances in one process around a real target, rendered in chain order as a host would:
// the earlier-created one plays the probe, the later one records and measures the target.
#include "FixtureTraceRoad.h"
#include "HostCheck.h"
#include "analysis/CurveSizes.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockMs = blockSize * 1000.0 / rate;

void setFromText (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.getMagnitude (c, 0, buffer.getNumSamples()) != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (LinkedPairOfFixture, GeneratorPlaysTheProbeAndRecorderMeasuresTheTarget)
{
    // Both instances and the sequence clock run on the samples' time, not the wall clock.
    double now = 1000.0;
    BrivolanAudioProcessor generator;
    BrivolanAudioProcessor recorder;

    for (auto* processor : { &generator, &recorder })
    {
        processor->setClockForTesting ([&now]
            { return now; });
        processor->prepareToPlay (rate, blockSize);
    }

    PluginHost host;
    juce::String error;
    auto target = host.load (test_utils::fixtureBundle(), rate, blockSize, error);
    ASSERT_NE (target, nullptr) << error;
    setFromText (*target, "Model", "Gain Delay");
    setFromText (*target, "Gain", "-6");
    setFromText (*target, "Delay", "48");
    target->prepareToPlay (rate, blockSize); // takes the model and its delay on

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    TraceReportSnapshot snapshot;
    const auto lastBlock = (int) (2.8 * rate / blockSize); // the schedule's log sweep lasts 3 s
    // The sweep starts at 20 Hz: until it passes about 40 Hz a frame holds less than two cycles,
    // too few to place a 1 ms delay, and the latency closes in on it.
    const auto settledBlock = (int) (0.32 * rate / blockSize);

    for (int block = 0; block <= lastBlock; ++block)
    {
        buffer.clear();
        generator.processBlock (buffer, midi);

        if (block > 0) // the generator finds the recorder at its second block
        {
            ASSERT_EQ (generator.getTraceMode(), traceModeLinkedGenerator) << block;
            ASSERT_EQ (generator.getEffectiveGeneratorType(), 3) << "the schedule opens with a log sweep";
            const auto& probe = generator.getGeneratorBuffer();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), probe.getSample (c, i)) << "block " << block << " sample " << i;
        }

        target->processBlock (buffer, midi);
        recorder.processBlock (buffer, midi);
        ASSERT_EQ (recorder.getTraceMode(), traceModeLinkedRecorder) << block;
        ASSERT_TRUE (isSilent (buffer)) << "the recorder is silent, block " << block;

        recorder.getTraceReportSnapshot (snapshot);
        if (block >= settledBlock)
        {
            ASSERT_EQ (snapshot.latencySamples, 48.0f) << "block " << block;
        }

        now += blockMs;
    }

    EXPECT_GT (generator.getGeneratorBuffer().getMagnitude (0, 0, blockSize), 0.05f) << "a sweep at -18 dB";
    EXPECT_NEAR (generator.getSequence().elapsedSeconds (now), lastBlock * blockMs / 1000.0, 1.0e-9)
        << "pairing restarted the sequence at the generator's second block";

    // The recorder holds the generator's latest block and readings.
    const auto& partner = recorder.getPartnerWindow();
    const auto& readings = generator.getLiveAnalysis().getReadings();
    ASSERT_TRUE (partner.valid);
    EXPECT_EQ (partner.sampleCount, curveSizes::partnerSamples);
    EXPECT_EQ (partner.readings.measuredRmsDb, readings.measuredRmsReadingDb);
    EXPECT_EQ (partner.readings.measuredPeakDb, readings.measuredPeakReadingDb);
    EXPECT_EQ (partner.readings.dominantFrequencyHz, readings.peakFrequencyReadingHz);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (partner.samples[(size_t) i], generator.getGeneratorBuffer().getSample (0, i)) << i;

    EXPECT_TRUE (snapshot.partnerValid);
    EXPECT_EQ (snapshot.isRecorder, 1);
    EXPECT_NEAR (snapshot.latencyMs, 1.0f, 1.0e-3f);

    expectMagnitudeWithin (snapshot, -6.0f, 0.5f, 100.0f, 10000.0f);
}
