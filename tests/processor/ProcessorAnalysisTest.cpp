#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace processor_analysis_test
{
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
    processor.link().forceModeForTesting (traceModeHosted);
    setRaw (processor, "generator_type", (float) generatorWhiteNoise);

    // The measured signal 12 dB below the reference: a noise probe reads as noise reduction.
    auto reference = test_utils::makeNoise (2, 512, 21, 0.5f);
    auto measured = reference;
    measured.applyGain (juce::Decibels::decibelsToGain (-12.0f));

    for (int block = 0; block < 100; ++block)
        processor.intake().ingestAnalysisBlock (reference, measured);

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

    // Noise, and the same noise 10 samples later; a publish goes through every second block. The
    // reading is a figure once it has held for a frame's worth of audio, from then on the delay.
    constexpr int delay = 10, blocks = 80, shownFromBlock = 8;
    const auto noise = test_utils::makeNoise (1, (blocks + 1) * 512, 17, 0.4f);
    juce::AudioBuffer<float> reference (1, 512), measured (1, 512);
    TraceReportSnapshot snapshot;

    for (int block = 0; block < blocks; ++block)
    {
        const auto start = 512 + block * 512;
        reference.copyFrom (0, 0, noise, 0, start, 512);
        measured.copyFrom (0, 0, noise, 0, start - delay, 512);

        const auto published = processor.publishing().getPublishCount();
        processor.intake().ingestAnalysisBlock (reference, measured);

        if (processor.publishing().getPublishCount() != published)
        {
            processor.publishing().copyOut (snapshot);

            if (block >= shownFromBlock || std::isfinite (snapshot.latencySamples))
            {
                ASSERT_EQ (snapshot.latencySamples, (float) delay) << "block " << block;
            }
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
    EXPECT_TRUE (std::isnan (snapshot.latencySamples)) << "a capture reset forgets the latency";
    EXPECT_EQ (snapshot.latencyState, latencyUnmeasured);
}

TEST (ProcessorAnalysis, LiveMagnitudeUnderALogSweepHoldsEveryFrequencyOnceTheSweepHasPlayed)
{
    // -6.02 dB, plain and 10 ms late, under 3 s and 10 s sweeps from 20 Hz to 20 kHz: the
    // processor finds the latency while the sweep plays, and once the sweep has played the
    // published magnitude reads the gain from 20 Hz to 20 kHz, and still does halfway up the
    // next pass. Linked, the recorder plays nothing: it reads its partner's 3 s schedule sweep
    // as a sweep because the exchange says one plays, so every frequency the sweep has passed
    // keeps its reading to the sweep's end (the schedule moves on after it).
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const struct
    {
        float seconds;
        int delay;
        bool linked;
    } cases[] = { { 3.0f, 0, false }, { 3.0f, 480, false }, { 10.0f, 0, false }, { 10.0f, 480, false }, { 3.0f, 0, true }, { 3.0f, 480, true } };

    for (const auto& c : cases)
    {
        const auto name = ::testing::Message() << (c.linked ? "linked, " : "") << c.seconds << " s, delay " << c.delay;

        // The path: -6.02 dB, `delay` samples late, kept across blocks.
        std::vector<float> line ((size_t) (c.delay + blockSize), 0.0f);
        const auto pass = [&line, &c] (const float* in, float* out)
        {
            std::copy (in, in + blockSize, line.begin() + c.delay);
            for (int i = 0; i < blockSize; ++i)
                out[i] = 0.5f * line[(size_t) i];
            std::copy (line.begin() + blockSize, line.end(), line.begin());
        };

        // Hosted: the processor's own sweep, as the generator plays it, taken in block by block.
        BrivolanAudioProcessor hosted;
        hosted.prepareToPlay (rate, blockSize);
        hosted.link().forceModeForTesting (traceModeHosted);
        setRaw (hosted, "generator_type", (float) generatorLogSweep);
        setRaw (hosted, "generator_sweep_seconds", c.seconds);
        const auto sweep = [&c] (int n)
        {
            const auto t = std::fmod (n / rate, (double) c.seconds);
            return 0.25 * std::sin (juce::MathConstants<double>::twoPi * 20.0 * c.seconds / std::log (1000.0) * (std::pow (1000.0, t / c.seconds) - 1.0));
        };

        // Linked: the pair on one clock, the generator's block through the path into the recorder.
        LinkRegistry::shared().reset();
        LinkExchange::shared().reset();
        double now = 1000.0;
        BrivolanAudioProcessor generator, recorder; // created in this order: the roles

        for (auto* processor : { &generator, &recorder })
        {
            processor->meter().setClockForTesting ([&now]
                { return now; });
            processor->prepareToPlay (rate, blockSize);
        }

        juce::AudioBuffer<float> reference (1, blockSize), measured (1, blockSize), buffer (2, blockSize);
        juce::MidiBuffer midi;
        TraceReportSnapshot snapshot;
        int start = 0;
        auto scheduleStarted = false;

        const auto playUntil = [&] (double until)
        {
            if (! c.linked)
            {
                for (; start < until * rate; start += blockSize)
                {
                    for (int i = 0; i < blockSize; ++i)
                        reference.setSample (0, i, (float) sweep (start + i));

                    pass (reference.getReadPointer (0), measured.getWritePointer (0));
                    hosted.intake().ingestAnalysisBlock (reference, measured, true); // the probe in force
                }

                hosted.refreshAndPublish (true);
                hosted.publishing().copyOut (snapshot);
                return;
            }

            // Paired at their first blocks, the schedule started as the recorder's Analyze starts it.
            if (! scheduleStarted)
            {
                for (int block = 0; block < 2; ++block)
                {
                    buffer.clear();
                    generator.processBlock (buffer, midi);
                    recorder.processBlock (buffer, midi);
                    now += blockSize * 1000.0 / rate;
                }

                recorder.link().restartPairSchedule();
                scheduleStarted = true;
            }

            while (generator.probeSource().getSequence().elapsedSeconds (now) < until)
            {
                buffer.clear();
                generator.processBlock (buffer, midi);
                pass (buffer.getReadPointer (0), measured.getWritePointer (0));
                buffer.copyFrom (0, 0, measured, 0, 0, blockSize);
                buffer.copyFrom (1, 0, measured, 0, 0, blockSize);
                recorder.processBlock (buffer, midi);
                ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder);
                now += blockSize * 1000.0 / rate;
            }

            recorder.refreshAndPublish (true);
            recorder.publishing().copyOut (snapshot);
        };

        // When to read, and up to where the sweep has passed by then.
        struct Reading
        {
            double until, topHz;
        };
        const auto readings = c.linked ? std::vector<Reading> { { 2.0, 1000.0 }, { 2.98, 15000.0 }, { 3.1, 20000.0 } }
                                       : std::vector<Reading> { { c.seconds + 0.1, 20000.0 }, { 1.5 * c.seconds, 20000.0 } };

        for (const auto [until, topHz] : readings)
        {
            playUntil (until);
            auto worstDb = 0.0f;
            auto worstHz = 0.0f;

            for (int i = 0; i < curveSizes::frequencyGrid; ++i)
            {
                if (snapshot.frequencyHz[i] <= topHz && std::abs (snapshot.magnitudeDb[i] + 6.02f) > std::abs (worstDb))
                {
                    worstDb = snapshot.magnitudeDb[i] + 6.02f;
                    worstHz = snapshot.frequencyHz[i];
                }
            }

            EXPECT_LT (std::abs (worstDb), 0.5f) << name << ", after " << until << " s, at " << worstHz << " Hz";

            // The schedule's level sweep follows its log sweep: a tone cannot place a delay. Before
            // the sweep has passed 6 kHz (2.48 s) its band places only its own delay: no figure yet.
            if (c.linked && until > 3.0)
            {
                EXPECT_TRUE (std::isnan (snapshot.latencySamples)) << name;
            }
            else if (c.linked && until < 2.48)
            {
                EXPECT_TRUE (std::isnan (snapshot.latencySamples)) << name;
            }
            else
            {
                EXPECT_EQ (snapshot.latencySamples, (float) c.delay) << name;
            }
            std::cout << name << ", after " << until << " s: worst magnitude error " << worstDb << " dB at " << worstHz << " Hz\n";
        }
    }
}

TEST (ProcessorAnalysis, PublishedReadingsSettleInTheSameTimeAtEveryBlockSize)
{
    // Noise through a unity path, then through +6.02 dB: the peak reading moves toward its new
    // value over the same stretch of audio whatever the host's block size, however many blocks
    // a build covers. It moved once per build: at 4096-sample blocks a fifth of the way in the
    // 8192 samples after the change, at 64-sample blocks all of it.
    constexpr double rate = 48000.0;
    constexpr int before = 24576, after = 8192;
    const auto noise = test_utils::makeNoise (1, before + after, 31, 0.4f);
    std::vector<std::pair<int, float>> peaks;

    for (const auto blockSize : { 64, 256, 512, 4096 })
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        processor.link().forceModeForTesting (traceModeHosted);
        setRaw (processor, "generator_type", (float) generatorWhiteNoise);
        setRaw (processor, "analysis_averaging", 0.0f); // the transfer steps to +6.02 dB within a frame
        juce::AudioBuffer<float> reference (1, blockSize), measured (1, blockSize);

        for (int start = 0; start < before + after; start += blockSize)
        {
            reference.copyFrom (0, 0, noise, 0, start, blockSize);
            measured.copyFrom (0, 0, noise, 0, start, blockSize);
            measured.applyGain (start < before ? 1.0f : 2.0f);
            processor.intake().ingestAnalysisBlock (reference, measured);
        }

        processor.refreshAndPublish (true);
        TraceReportSnapshot snapshot;
        processor.publishing().copyOut (snapshot);
        peaks.emplace_back (blockSize, snapshot.curvePeakDb);
        std::cout << "block " << blockSize << ": peak reading " << snapshot.curvePeakDb << " dB\n";
    }

    // Each reading made 16 hops' worth of steps toward +6.02 dB: most of the way, and the same way.
    const auto [lowest, highest] = std::minmax_element (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b)
        { return a.second < b.second; });
    EXPECT_GT (lowest->second, 5.5f) << "block " << lowest->first;
    EXPECT_LT (highest->second - lowest->second, 0.1f) << "blocks " << lowest->first << " and " << highest->first;
}
} // namespace processor_analysis_test
