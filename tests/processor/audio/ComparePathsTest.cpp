// The callback's compare paths with in-process fakes as plug-ins A and B: what each path is
// told, the A/B difference level, resets when B comes and goes, and measuring at display rate.
#include "processor/audio/ComparePaths.h"
#include "analysis/FrequencyGrid.h"
#include "processor/BrivolanAudioProcessor.h"
#include "processor/audio/SignalRouting.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace compare_paths_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A prepared processor with a fake A of `gainA`, playing the probe into it, and a fake B when `nameB` is given. */
struct ComparePair
{
    BrivolanAudioProcessor processor;
    // installB replaces this pointer and hands the same log to the new fake, so changes made
    // through logB after an install reach the newest B only.
    std::shared_ptr<FakePluginLog> logB = std::make_shared<FakePluginLog>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    ComparePair (float gainA, float gainB, const juce::String& nameB = "Other")
    {
        processor.prepareToPlay (rate, blockSize);

        auto fakeA = std::make_unique<FakePluginInstance> ("Target", "Tests");
        // The fake renders at once instead of spinning, so blocks finish quickly.
        fakeA->getLog()->spinWhileRendering = false;
        fakeA->getLog()->gain = gainA;
        const auto descriptionA = fakeA->getPluginDescription();
        processor.targets().installTarget (std::move (fakeA), descriptionA);

        setRaw ("output_mode", 1.0f); // the probe feeds A and B
        setRaw ("generator_type", (float) generatorSine);
        // Done last, after A and the probe are set, so B is installed into a fully configured
        // processor.
        installB (nameB, gainB);
    }

    void installB (const juce::String& name, float gain, int latencySamples = 0)
    {
        logB = std::make_shared<FakePluginLog>();
        logB->spinWhileRendering = false;
        logB->gain = gain;
        auto fakeB = std::make_unique<FakePluginInstance> (name, "Makers", std::vector<FakeParameterSpec> {}, logB);
        // In the first test 48 samples are used, which the result reports as 1 ms at 48 kHz.
        fakeB->setLatencySamples (latencySamples);
        const auto description = fakeB->getPluginDescription();
        processor.targets().installCompare (std::move (fakeB), description);
    }

    void setRaw (const char* id, float raw)
    {
        test_utils::setRawParameter (processor.getParameterTree(), id, raw);
    }

    void play (int blocks)
    {
        // The buffer is cleared each block, so what A and B hear comes only from the processor's
        // own probe.
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
    }
};
} // namespace

//==============================================================================
TEST (ComparePaths, EachPathIsToldItsLabelPluginCostAndLatency)
{
    struct Case
    {
        juce::String name, labelB, labelDifference;
    };
    // An empty plug-in name falls back to the generic labels rather than naming B.
    const Case cases[] = {
        { "Other", "B: Other", "Diff: A vs Other" },
        { "", "Plugin B", "Serial Diff" },
    };

    for (const auto& c : cases)
    {
        ComparePair pair (1.0f, 0.5f);
        pair.installB (c.name, 0.5f, 48);
        // This busy-waits about 50 µs per render, so B's measured process time is surely above
        // zero.
        pair.logB->onRender = [] (const juce::AudioBuffer<float>&)
        {
            const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (50.0e-6);
            while (juce::Time::getHighResolutionTicks() < until)
            {
            }
        };
        pair.play (4);

        const auto& b = pair.processor.comparison().getResultB();
        const auto& difference = pair.processor.comparison().getResultDifference();
        const auto& cost = pair.processor.meter().costOfB();

        EXPECT_TRUE (b.valid && difference.valid) << c.labelB;
        EXPECT_EQ (b.label, c.labelB);
        EXPECT_EQ (difference.label, c.labelDifference);

        // Both paths carry B's name, maker and the host block size, including the difference path,
        // which is not a plug-in of its own.
        for (const auto* result : { &b, &difference })
        {
            EXPECT_EQ (result->pluginName, c.name) << result->label;
            EXPECT_EQ (result->pluginMaker, "Makers") << result->label;
            EXPECT_EQ (result->blockSize, blockSize) << result->label;
        }

        EXPECT_FLOAT_EQ (b.latencyMs, 1.0f) << "48 samples at 48 kHz";
        EXPECT_GT (b.processMs, 0.0f);
        EXPECT_EQ (b.processMs, cost.processMs);
        EXPECT_EQ (b.peakMs, cost.peakMs);
        EXPECT_EQ (b.cpuPercent, cost.cpuPercent);
        // -120 dB is the floor that a path without the value reports.
        EXPECT_EQ (b.relativeDifferenceDb, -120.0f) << "only the difference path carries it";

        // The difference path has no latency or cost of its own, so it reports zeros.
        EXPECT_EQ (difference.latencyMs, 0.0f);
        EXPECT_EQ (difference.processMs, 0.0f);
        EXPECT_EQ (difference.peakMs, 0.0f);
        EXPECT_EQ (difference.cpuPercent, 0.0f);

        TraceReportSnapshot published;
        pair.processor.publishing().copyOut (published);
        EXPECT_EQ (published.compareB.label, c.labelB) << "the block's publish carries both";
        EXPECT_EQ (published.compareDiff.gainDb, difference.gainDb);
    }
}

TEST (ComparePaths, DifferenceLevelIsReadAgainstTheLouderOfAAndB)
{
    struct Case
    {
        float gainA, gainB, gainDbB, relativeDb;
    };
    // Worked cases: with A 1 and B 0.5, A-B has amplitude 0.5 against the louder 1, and
    // 20·log10(0.5) gives -6.02 dB; with A 0.5 and B 1, A-B has amplitude 0.5 against B's 1, again
    // -6.02 dB; when the two are equal the difference is silent and reads the -120 dB floor.
    const Case cases[] = {
        { 1.0f, 0.5f, -6.0206f, -6.0206f }, // A - B is half of A
        { 0.5f, 1.0f, 0.0f, -6.0206f }, // ... and of the louder B
        { 1.0f, 1.0f, 0.0f, -120.0f }, // B identical to A
    };

    for (const auto& c : cases)
    {
        ComparePair pair (c.gainA, c.gainB);
        pair.play (60); // A's level reading settles by 0.18 per block

        const auto where = ::testing::Message() << "A " << c.gainA << ", B " << c.gainB;
        const auto& b = pair.processor.comparison().getResultB();
        EXPECT_NEAR (b.gainDb, c.gainDbB, 0.01f) << where;
        EXPECT_NEAR (b.magnitudeDb[nearestGridPoint (1000.0)], c.gainDbB, 0.1f) << where;
        EXPECT_NEAR (pair.processor.comparison().getResultDifference().relativeDifferenceDb, c.relativeDb, 0.1f) << where;
    }
}

TEST (ComparePaths, BComingAndGoingStartsBothPathsAfresh)
{
    ComparePair pair (1.0f, 0.5f);
    // A 2 s sweep over 40 blocks (about 0.43 s at 48 kHz) leaves part of the sweep curve filled
    // in.
    pair.setRaw ("generator_type", (float) generatorLogSweep);
    pair.setRaw ("generator_sweep_seconds", 2.0f);
    pair.play (40);

    // True while any point of B's sweep curve is nonzero; an all-zero curve means it was cleared.
    const auto swept = [&pair]
    {
        const auto& curve = pair.processor.comparison().getResultB().sweepFundamentalDb;
        return std::any_of (std::begin (curve), std::end (curve), [] (float db)
            { return db != 0.0f; });
    };
    ASSERT_TRUE (swept()) << "the sweep left its curve";

    pair.installB ("Another", 0.5f);
    EXPECT_FALSE (pair.processor.comparison().getResultB().valid) << "a new B has no result yet";
    // Switching back to a sine means the next block cannot fill the sweep curve again, so an empty
    // curve afterwards shows the reset and not a fresh sweep.
    pair.setRaw ("generator_type", (float) generatorSine);
    pair.play (1);
    EXPECT_TRUE (pair.processor.comparison().getResultB().valid);
    EXPECT_FALSE (swept()) << "nor the old B's sweep";

    // Unloading B clears both results at once, without waiting for another block.
    pair.processor.targets().unloadCompare();
    for (const auto* result : { &pair.processor.comparison().getResultB(), &pair.processor.comparison().getResultDifference() })
    {
        EXPECT_FALSE (result->valid);
        EXPECT_TRUE (result->label.isEmpty());
        EXPECT_EQ (result->measuredRmsDb, -120.0f);
    }

    pair.play (1);
    EXPECT_FALSE (pair.processor.comparison().getResultDifference().valid) << "no path without B";
}

TEST (ComparePaths, MeasuringSomeBlocksReadsTheLastOneAndEveryBlockOfASweep)
{
    // A rising tone with some second harmonic, B at half gain: the analysis measures every
    // block in full, the engine takes every block in and measures every third.
    ComparePathSettings settings;
    settings.sampleRate = rate;
    settings.generatorType = generatorLogSweep;

    ComparePathSource source;
    source.label = "B: Other";
    source.pluginName = "Other";

    ComparePathAnalysis everyBlock;
    CompareTraceResult expectedB, expectedDifference;
    ComparePaths engine;
    // restart takes B's name, and the difference label at the end is built from it.
    engine.reserve (2, blockSize);
    engine.restart ("Other");

    juce::AudioBuffer<float> reference (2, blockSize), outputA (2, blockSize), outputB (2, blockSize), difference (2, blockSize);
    double phase = 0.0;

    for (int block = 0; block < 60; ++block)
    {
        // The tone doubles every 10 blocks: 200 Hz at block 0, 400 Hz at block 10, and about 11.9
        // kHz at block 59.
        const auto hz = 200.0 * std::pow (2.0, block / 10.0);
        settings.generatorFrequencyHz = (float) hz;

        // The phase carries over between blocks, so the tone has no jumps at block edges.
        for (int i = 0; i < blockSize; ++i, phase += juce::MathConstants<double>::twoPi * hz / rate)
        {
            const auto x = (float) (0.5 * std::sin (phase));
            // A's output is the reference with a small second harmonic added, and B's output is
            // half of that.
            const auto y = x + 0.05f * (float) std::sin (2.0 * phase);

            for (int channel = 0; channel < 2; ++channel)
            {
                reference.setSample (channel, i, x);
                outputA.setSample (channel, i, y);
                outputB.setSample (channel, i, 0.5f * y);
            }
        }

        // A minus B is built here the same way for the every-block analysis to read.
        difference.clear();
        addSelectedChannels (difference, outputA, blockSize, 1.0f);
        addSelectedChannels (difference, outputB, blockSize, -1.0f);
        everyBlock.analyseComparePath (ComparePathAnalysis::pluginBPath, settings, source, reference, outputB, expectedB);
        everyBlock.analyseComparePath (ComparePathAnalysis::differencePath, settings, source, reference, difference, expectedDifference);

        // The engine takes in every block but measures only blocks 1, 4, ... 58; the same -6 is
        // later passed as the first argument of relativeDifferenceDb.
        engine.takeBlock (settings, source, reference, outputA, outputB, blockSize);

        if (block % 3 == 1)
            engine.measureHeldBlock (-6.0f);
    }

    engine.measureHeldBlock (-6.0f); // the last block, held since block 58 was measured

    // The comparison is exact, not approximate: measuring fewer blocks must give bit-identical
    // curves.
    const auto same = [] (const float* a, const float* b, int n)
    { return std::equal (a, a + n, b); };

    for (const auto& [result, expected] : { std::pair { &engine.getResultB(), &expectedB }, std::pair { &engine.getResultDifference(), &expectedDifference } })
    {
        const auto where = ::testing::Message() << result->label;
        ASSERT_TRUE (result->valid) << where;
        EXPECT_TRUE (same (result->sweepFundamentalDb, expected->sweepFundamentalDb, curveSizes::frequencyGrid)) << where;
        EXPECT_TRUE (same (result->sweepThdPercent, expected->sweepThdPercent, curveSizes::frequencyGrid)) << where;
        EXPECT_TRUE (same (result->magnitudeDb, expected->magnitudeDb, curveSizes::frequencyGrid)) << where;
        EXPECT_TRUE (same (result->harmonicLevelDb, expected->harmonicLevelDb, curveSizes::harmonics)) << where;
        EXPECT_EQ (result->gainDb, expected->gainDb) << where;
        EXPECT_EQ (result->thdPercent, expected->thdPercent) << where;
    }

    // This shows the sweep crossed many grid points, so the equality checks above compare filled
    // curves and not two empty ones.
    EXPECT_GT (std::count_if (std::begin (expectedB.sweepFundamentalDb), std::end (expectedB.sweepFundamentalDb), [] (float db)
                   { return db != 0.0f; }),
        20)
        << "the sweep crossed many grid points";
    EXPECT_EQ (engine.getResultB().label, "B: Other");
    EXPECT_EQ (engine.getResultDifference().label, "Diff: A vs Other");
    // The engine's difference level must equal the one computed from the every-block RMS readings.
    EXPECT_EQ (engine.getResultDifference().relativeDifferenceDb, relativeDifferenceDb (-6.0f, expectedB.measuredRmsDb, expectedDifference.measuredRmsDb));
}
} // namespace compare_paths_test
