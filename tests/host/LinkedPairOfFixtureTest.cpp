// Two instances in one process around a real target, rendered in chain order as a host would:
// the earlier-created one plays the probe, the later one records and measures the target.
#include "FixtureTraceRoad.h"
#include "HostCheck.h"
#include "analysis/CurveSizes.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>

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

using FixtureSettings = std::vector<std::pair<juce::String, juce::String>>;

const FixtureSettings flatLateBy48 { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", "48" } };

/**
    The pair on one clock, prepared at `size`, and the fixture (by default a flat -6 dB, 48-sample
    path); target is null (and error says why) when the fixture does not load.
*/
struct PairAroundFixture
{
    BrivolanAudioProcessor generator, recorder;
    PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> target;
    juce::String error;

    PairAroundFixture (double& now, int size, const FixtureSettings& settings = flatLateBy48, test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo)
    {
        for (auto* processor : { &generator, &recorder })
        {
            processor->meter().setClockForTesting ([&now]
                { return now; });
            processor->prepareToPlay (rate, size);
        }

        target = host.load (test_utils::fixtureBundle (build), rate, size, error);

        if (target == nullptr)
            return;

        for (const auto& [name, text] : settings)
            setFromText (*target, name, text);

        target->prepareToPlay (rate, size); // takes the model and its delay on
    }
};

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
    PairAroundFixture pair (now, blockSize);
    ASSERT_NE (pair.target, nullptr) << pair.error;
    auto& generator = pair.generator;
    auto& recorder = pair.recorder;
    auto& target = pair.target;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    TraceReportSnapshot snapshot;
    const auto lastBlock = (int) (2.8 * rate / blockSize); // the schedule's log sweep lasts 3 s
    // The sweep starts at 20 Hz: until it passes about 40 Hz a frame holds less than two cycles,
    // too few to place a 1 ms delay, and the latency closes in on it. The recorder keeps each
    // frequency's passage as any reader of a sweep does, that first one too, until about 45 Hz.
    const auto settledBlock = (int) (0.4 * rate / blockSize);

    for (int block = 0; block <= lastBlock; ++block)
    {
        buffer.clear();
        generator.processBlock (buffer, midi);

        if (block > 0) // the generator finds the recorder at its second block
        {
            ASSERT_EQ (generator.link().getMode(), traceModeLinkedGenerator) << block;
            ASSERT_EQ (generator.probeSource().getEffectiveGeneratorType(), 3) << "the schedule opens with a log sweep";
            const auto& probe = generator.router().probe();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), probe.getSample (c, i)) << "block " << block << " sample " << i;
        }

        target->processBlock (buffer, midi);
        recorder.processBlock (buffer, midi);
        ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder) << block;
        ASSERT_TRUE (isSilent (buffer)) << "the recorder is silent, block " << block;

        recorder.publishing().copyOut (snapshot);
        if (block >= settledBlock)
        {
            ASSERT_EQ (snapshot.latencySamples, 48.0f) << "block " << block;
        }

        now += blockMs;
    }

    EXPECT_GT (generator.router().probe().getMagnitude (0, 0, blockSize), 0.05f) << "a sweep at -18 dB";
    EXPECT_NEAR (generator.probeSource().getSequence().elapsedSeconds (now), lastBlock * blockMs / 1000.0, 1.0e-9)
        << "pairing restarted the sequence at the generator's second block";

    // The recorder holds the generator's latest block and readings.
    const auto& partner = recorder.link().getPartnerWindow();
    const auto& readings = generator.getLiveAnalysis().getReadings();
    ASSERT_TRUE (partner.valid);
    EXPECT_EQ (partner.sampleCount, curveSizes::partnerSamples);
    EXPECT_EQ (partner.readings.measuredRmsDb, readings.measuredRmsReadingDb);
    EXPECT_EQ (partner.readings.measuredPeakDb, readings.measuredPeakReadingDb);
    EXPECT_EQ (partner.readings.dominantFrequencyHz, readings.peakFrequencyReadingHz);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (partner.samples[(size_t) i], generator.router().probe().getSample (0, i)) << i;

    EXPECT_TRUE (snapshot.partnerValid);
    EXPECT_EQ (snapshot.isRecorder, 1);
    EXPECT_NEAR (snapshot.latencyMs, 1.0f, 1.0e-3f);

    expectMagnitudeWithin (snapshot, -6.0f, 0.5f, 100.0f, 10000.0f);
}

TEST (LinkedPairOfFixture, ReadingsHoldAtEveryHostBlockSize)
{
    // A flat -6 dB path of 48 samples (1 ms) read by the recorder while the schedule plays its
    // log sweep and, later, its clean 1 kHz sine.
    struct Reading
    {
        int blockSize;
        float sweepGainDb = 0.0f, sweepLatencyMs = 0.0f, sineThdPercent = 0.0f, sineGainDb = 0.0f;
    };

    std::vector<Reading> readings;
    double now = 1000.0;

    for (const auto size : { 32, 256, 512, 1024, 2048, 4096 })
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, size);
        ASSERT_NE (pair.target, nullptr) << pair.error;
        auto& generator = pair.generator;
        auto& recorder = pair.recorder;
        auto& target = pair.target;

        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;
        TraceReportSnapshot snapshot;
        Reading reading { size };
        const auto sizeMs = size * 1000.0 / rate;
        auto sweepRead = false;

        for (auto t = 0.0; t < 8.3;)
        {
            buffer.clear();
            generator.processBlock (buffer, midi);
            target->processBlock (buffer, midi);
            recorder.processBlock (buffer, midi);
            ASSERT_EQ (recorder.link().getMode(), traceModeLinkedRecorder) << size;

            // The level sweep between the log sweep and the sine plays at four times the clock.
            t = generator.probeSource().getSequence().elapsedSeconds (now);
            now += (t >= 3.0 && t < 5.9) ? 4.0 * sizeMs : sizeMs;

            if (! sweepRead && t >= 2.85) // the sweep's last blocks, far above 20 Hz
            {
                recorder.publishing().copyOut (snapshot);
                reading.sweepGainDb = snapshot.gainDb;
                reading.sweepLatencyMs = snapshot.latencyMs;
                sweepRead = true;
            }
        }

        ASSERT_EQ (generator.probeSource().getEffectiveGeneratorType(), 1) << "the schedule's 1 kHz sine";
        recorder.publishing().copyOut (snapshot);
        reading.sineThdPercent = snapshot.thdPercent;
        reading.sineGainDb = snapshot.gainDb;
        readings.push_back (reading);
    }

    for (const auto& r : readings)
    {
        std::cout << "block " << r.blockSize << ": gain " << r.sweepGainDb << " dB, latency " << r.sweepLatencyMs << " ms, sine THD "
                  << r.sineThdPercent << " %, sine gain " << r.sineGainDb << " dB\n";
        EXPECT_NEAR (r.sweepGainDb, -6.02f, 0.05f) << "block " << r.blockSize;
        EXPECT_NEAR (r.sweepLatencyMs, 1.0f, 0.02f) << "block " << r.blockSize;
        EXPECT_LT (r.sineThdPercent, 0.01f) << "block " << r.blockSize;
    }
}

TEST (LinkedPairOfFixture, RecorderLatencyHoldsThroughEveryStageOfTheSchedule)
{
    // A +6 dB bell at 1.4 kHz in the latent build: 480 samples late, with a phase that turns
    // through the frequencies of the schedule's steady tones. Once the log sweep has passed the
    // bell the recorder reads the 480 samples, and keeps them through the level sweep, both
    // sines, the two-tone and the silence after the pass: a tone shows a delay only modulo its
    // period, and silence shows none.
    const FixtureSettings lateBell { { "Model", "EQ" }, { "EQ Shape", "Bell" }, { "EQ Frequency", "1400" }, { "EQ Gain", "6" }, { "EQ Q", "1" } };
    double now = 1000.0;

    for (const auto size : { 256, 1024 })
    {
        now += 2000.0; // the last case's instances are no longer live
        PairAroundFixture pair (now, size, lateBell, test_utils::FixtureBuild::latent);
        ASSERT_NE (pair.target, nullptr) << pair.error;

        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;
        TraceReportSnapshot snapshot;
        std::set<int> stagesChecked;
        auto checks = 0;

        for (auto t = 0.0; t < 14.0;)
        {
            const auto published = pair.recorder.publishing().getPublishCount();
            buffer.clear();
            pair.generator.processBlock (buffer, midi);
            pair.target->processBlock (buffer, midi);
            pair.recorder.processBlock (buffer, midi);
            now += size * 1000.0 / rate;
            t = pair.generator.probeSource().getSequence().elapsedSeconds (now);

            if (t >= 2.7 && pair.recorder.publishing().getPublishCount() != published)
            {
                pair.recorder.publishing().copyOut (snapshot);
                const auto stage = pair.generator.probeSource().getEffectiveGeneratorType();
                ASSERT_EQ (snapshot.latencySamples, 480.0f) << "block " << size << ", " << t << " s, generator type " << stage;
                stagesChecked.insert (stage);
                ++checks;
            }
        }

        // The sweep's end, the level sweep, the sines, the two-tone and the silence after the pass.
        EXPECT_EQ (stagesChecked, (std::set<int> { 0, 1, 2, 3, 8 })) << "block " << size;
        EXPECT_GT (checks, 100) << "block " << size; // a publish at least every 2048 samples
    }
}
