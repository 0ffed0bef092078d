#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
void setRaw (BrivolanAudioProcessor& processor, const char* id, float raw)
{
    test_utils::setRawParameter (processor.getParameterTree(), id, raw);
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
    EXPECT_TRUE (processor.getLiveAnalysis().getHistories().isEmpty()) << "no capture needs the histories";
}

TEST (ProcessorAnalysis, PublishedLatencyOfAPureDelayHoldsWithCompensation)
{
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (processor.getBoolParameter ("latency_compensation"));

    // Noise, and the same noise 10 samples later; a publish goes through every second block.
    constexpr int delay = 10, blocks = 80;
    const auto noise = test_utils::makeNoise (1, (blocks + 1) * 512, 17, 0.4f);
    juce::AudioBuffer<float> reference (1, 512), measured (1, 512);
    TraceReportSnapshot snapshot;

    for (int block = 0; block < blocks; ++block)
    {
        const auto start = 512 + block * 512;
        reference.copyFrom (0, 0, noise, 0, start, 512);
        measured.copyFrom (0, 0, noise, 0, start - delay, 512);

        const auto published = processor.publishing().getPublishCount();
        processor.ingestAnalysisBlock (reference, measured);

        if (processor.publishing().getPublishCount() != published)
        {
            processor.publishing().copyOut (snapshot);
            ASSERT_EQ (snapshot.latencySamples, (float) delay) << "block " << block;
        }
    }

    EXPECT_EQ (processor.getLiveAnalysis().getSpectra().measuredShiftSamples, delay) << "the hop frames are compensated";
    EXPECT_TRUE (snapshot.hasReference);

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
    {
        if (snapshot.frequencyHz[i] >= 50.0f && snapshot.frequencyHz[i] <= 15000.0f)
        {
            EXPECT_NEAR (snapshot.magnitudeDb[i], 0.0f, 0.05f) << snapshot.frequencyHz[i] << " Hz";
        }
    }

    processor.resetCaptureState();
    processor.refreshAndPublish (true);
    processor.publishing().copyOut (snapshot);
    EXPECT_EQ (snapshot.latencySamples, 0.0f) << "a capture reset forgets the latency";
}

TEST (ProcessorAnalysis, LiveMagnitudeUnderALogSweepHoldsEveryFrequencyOnceTheSweepHasPlayed)
{
    // -6.02 dB, plain and 10 ms late, under 3 s and 10 s sweeps from 20 Hz to 20 kHz: the
    // processor finds the latency while the sweep plays, and once the sweep has played the
    // published magnitude reads the gain from 20 Hz to 20 kHz, and still does halfway up the
    // next pass.
    constexpr double rate = 48000.0;
    const struct
    {
        float seconds;
        int delay;
    } cases[] = { { 3.0f, 0 }, { 3.0f, 480 }, { 10.0f, 0 }, { 10.0f, 480 } };

    for (const auto& c : cases)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        processor.forceTraceModeForTesting (traceModeHosted);
        setRaw (processor, "generator_type", (float) generatorLogSweep);
        setRaw (processor, "generator_sweep_seconds", c.seconds);

        const auto sweep = [&c] (int n)
        {
            if (n < 0)
                return 0.0;
            const auto t = std::fmod (n / rate, (double) c.seconds);
            return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 20.0 * c.seconds / std::log (1000.0) * (std::pow (1000.0, t / c.seconds) - 1.0));
        };

        juce::AudioBuffer<float> reference (1, 512), measured (1, 512);
        TraceReportSnapshot snapshot;
        int start = 0;

        for (const auto until : { c.seconds + 0.1, 1.5 * c.seconds })
        {
            for (; start < until * rate; start += 512)
            {
                for (int i = 0; i < 512; ++i)
                {
                    reference.setSample (0, i, (float) sweep (start + i));
                    measured.setSample (0, i, (float) (0.5 * sweep (start + i - c.delay)));
                }

                processor.ingestAnalysisBlock (reference, measured);
            }

            processor.refreshAndPublish (true);
            processor.publishing().copyOut (snapshot);
            auto worstDb = 0.0f;
            auto worstHz = 0.0f;

            for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            {
                if (std::abs (snapshot.magnitudeDb[i] + 6.02f) > std::abs (worstDb))
                {
                    worstDb = snapshot.magnitudeDb[i] + 6.02f;
                    worstHz = snapshot.frequencyHz[i];
                }
            }

            EXPECT_LT (std::abs (worstDb), 0.5f) << c.seconds << " s, delay " << c.delay << ", after " << until << " s, at " << worstHz << " Hz";
            EXPECT_EQ (snapshot.latencySamples, (float) c.delay) << c.seconds << " s, delay " << c.delay;
            std::cout << c.seconds << " s sweep, delay " << c.delay << ", after " << until << " s: worst magnitude error " << worstDb << " dB\n";
        }
    }
}
