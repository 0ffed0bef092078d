// The callback's compare paths with in-process fakes as plug-ins A and B: what each path is
// told, the A/B difference level, and resets when B comes and goes.
#include "analysis/FrequencyGrid.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"

#include <gtest/gtest.h>

#include <cmath>

using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;

namespace
{
// At this rate the 48-sample latency given to B in the first test comes to exactly 1 ms.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A prepared processor with a fake A of `gainA`, playing the probe into it, and a fake B when `nameB` is given. */
struct ComparePair
{
    BrivolanAudioProcessor processor;
    // Shared with the fake B so the test can read and steer it; installB replaces it with a new
    // log for each new B.
    std::shared_ptr<FakePluginLog> logB = std::make_shared<FakePluginLog>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    // The order matters: the processor is prepared first, then A is installed, then the probe is
    // routed to A and B, and B is installed last, so B joins a processor that is already playing
    // the probe into A.
    ComparePair (float gainA, float gainB, const juce::String& nameB = "Other")
    {
        processor.prepareToPlay (rate, blockSize);

        auto fakeA = std::make_unique<FakePluginInstance> ("Target", "Tests");
        fakeA->getLog()->spinWhileRendering = false;
        fakeA->getLog()->gain = gainA;
        const auto descriptionA = fakeA->getPluginDescription();
        processor.installHostedInstance (std::move (fakeA), descriptionA);

        setRaw ("output_mode", 1.0f); // the probe feeds A and B
        setRaw ("generator_type", (float) generatorSine);
        installB (nameB, gainB);
    }

    // latencySamples is given to the fake B before it is installed, so the processor reads B's
    // latency as it takes B in.
    void installB (const juce::String& name, float gain, int latencySamples = 0)
    {
        logB = std::make_shared<FakePluginLog>();
        logB->spinWhileRendering = false;
        logB->gain = gain;
        auto fakeB = std::make_unique<FakePluginInstance> (name, "Makers", std::vector<FakeParameterSpec> {}, logB);
        fakeB->setLatencySamples (latencySamples);
        const auto description = fakeB->getPluginDescription();
        processor.installCompareInstance (std::move (fakeB), description);
    }

    // setValueNotifyingHost takes a normalised 0..1 value, so the raw value, such as a choice
    // index or a mode number, is first converted through the parameter's own range.
    void setRaw (const char* id, float raw)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
    }

    // The buffer is cleared before every block, so each block reaches the processor as silence,
    // and the processor's generator supplies the probe.
    void play (int blocks)
    {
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
    // The second case has an empty plugin name, which must fall back to the generic labels "Plugin
    // B" and "Serial Diff".
    const Case cases[] = {
        { "Other", "B: Other", "Diff: A vs Other" },
        { "", "Plugin B", "Serial Diff" },
    };

    for (const auto& c : cases)
    {
        // The constructor installs a B named "Other"; installB then replaces it with the case's
        // name and a latency of 48 samples.
        ComparePair pair (1.0f, 0.5f);
        pair.installB (c.name, 0.5f, 48);
        // Each render of B busy-waits for 50 microseconds, so B's measured processing time is
        // above zero and can be compared with the plugin-B cost.
        pair.logB->onRender = [] (const juce::AudioBuffer<float>&)
        {
            const auto until = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (50.0e-6);
            while (juce::Time::getHighResolutionTicks() < until)
            {
            }
        };
        pair.play (4);

        const auto& b = pair.processor.getCompareResultB();
        const auto& difference = pair.processor.getCompareResultDifference();
        const auto& cost = pair.processor.getPluginBCost();

        EXPECT_TRUE (b.valid && difference.valid) << c.labelB;
        EXPECT_EQ (b.label, c.labelB);
        EXPECT_EQ (difference.label, c.labelDifference);

        for (const auto* result : { &b, &difference })
        {
            EXPECT_EQ (result->pluginName, c.name) << result->label;
            EXPECT_EQ (result->pluginMaker, "Makers") << result->label;
            EXPECT_EQ (result->blockSize, blockSize) << result->label;
        }

        // 48 samples / 48000 Hz * 1000 = 1.0 ms.
        EXPECT_FLOAT_EQ (b.latencyMs, 1.0f) << "48 samples at 48 kHz";
        EXPECT_GT (b.processMs, 0.0f);
        EXPECT_EQ (b.processMs, cost.processMs);
        EXPECT_EQ (b.peakMs, cost.peakMs);
        EXPECT_EQ (b.cpuPercent, cost.cpuPercent);
        // -120 dB is the floor value; the B path leaves the relative difference there.
        EXPECT_EQ (b.relativeDifferenceDb, -120.0f) << "only the difference path carries it";

        // The difference path reports no latency or cost of its own; those values stay on the B
        // path.
        EXPECT_EQ (difference.latencyMs, 0.0f);
        EXPECT_EQ (difference.processMs, 0.0f);
        EXPECT_EQ (difference.peakMs, 0.0f);
        EXPECT_EQ (difference.cpuPercent, 0.0f);

        TraceReportSnapshot published;
        pair.processor.getTraceReportSnapshot (published);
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
    // Worked values: with A at 1 and B at 0.5, A - B = 0.5, and 20*log10(0.5 / 1) = -6.02 dB. With
    // A at 0.5 and B at 1, |A - B| = 0.5 is again read against the louder level 1, giving -6.02
    // dB. With A equal to B the difference is zero and sits at the -120 dB floor. gainDbB is B's
    // own gain: 20*log10(0.5) = -6.02 dB for 0.5, and 0 dB for 1.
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
        const auto& b = pair.processor.getCompareResultB();
        EXPECT_NEAR (b.gainDb, c.gainDbB, 0.01f) << where;
        // The per-frequency curve at the grid point nearest 1 kHz must agree with B's broadband
        // gain within 0.1 dB.
        EXPECT_NEAR (b.magnitudeDb[nearestGridPoint (1000.0)], c.gainDbB, 0.1f) << where;
        EXPECT_NEAR (pair.processor.getCompareResultDifference().relativeDifferenceDb, c.relativeDb, 0.1f) << where;
    }
}

TEST (ComparePaths, BComingAndGoingStartsBothPathsAfresh)
{
    ComparePair pair (1.0f, 0.5f);
    // 40 blocks of 512 at 48 kHz are about 0.43 s of the 2 s sweep, and the assertion below
    // requires that this leaves some nonzero points in the sweep curve.
    pair.setRaw ("generator_type", (float) generatorLogSweep);
    pair.setRaw ("generator_sweep_seconds", 2.0f);
    pair.play (40);

    // Returns true when any point of B's sweep-fundamental curve differs from zero.
    const auto swept = [&pair]
    {
        const auto& curve = pair.processor.getCompareResultB().sweepFundamentalDb;
        return std::any_of (std::begin (curve), std::end (curve), [] (float db)
            { return db != 0.0f; });
    };
    ASSERT_TRUE (swept()) << "the sweep left its curve";

    // The result must be invalid straight after installing, before any block has played.
    pair.installB ("Another", 0.5f);
    EXPECT_FALSE (pair.processor.getCompareResultB().valid) << "a new B has no result yet";
    // The generator is switched back to the sine, so the one block played next cannot write a
    // sweep curve of its own; any nonzero point left afterwards would have to come from the old B.
    pair.setRaw ("generator_type", (float) generatorSine);
    pair.play (1);
    EXPECT_TRUE (pair.processor.getCompareResultB().valid);
    EXPECT_FALSE (swept()) << "nor the old B's sweep";

    // Unloading B resets both paths: each becomes invalid, loses its label and returns its
    // measured RMS to the -120 dB floor.
    pair.processor.unloadComparePlugin();
    for (const auto* result : { &pair.processor.getCompareResultB(), &pair.processor.getCompareResultDifference() })
    {
        EXPECT_FALSE (result->valid);
        EXPECT_TRUE (result->label.isEmpty());
        EXPECT_EQ (result->measuredRmsDb, -120.0f);
    }

    // Playing with no B installed must not bring the difference path back.
    pair.play (1);
    EXPECT_FALSE (pair.processor.getCompareResultDifference().valid) << "no path without B";
}
