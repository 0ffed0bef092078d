// The buses of a hosted plug-in: which layout it is measured in, what its inputs hear and
// which of its outputs is measured, in the audio callback and in the offline trace render.
#include "processor/hosting/HostedBuses.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"
#include "test_utils/ProcessorParameters.h"
#include "test_utils/TestUtils.h"
#include "test_utils/TraceCompletion.h"

#include <gtest/gtest.h>

namespace hosted_buses_test
{
using test_utils::FakeParameterSpec;
using test_utils::FakePluginInstance;
using test_utils::FakePluginLog;
using ChannelSet = juce::AudioChannelSet;
using BusesProperties = FakePluginInstance::BusesProperties;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 1024; // also the offline trace block, so the plug-in renders each block whole

struct LayoutCase
{
    const char* name;
    BusesProperties buses;
    bool sideChainSwitchedOn; // as a host may do before handing the plug-in over
    ChannelSet expectedInput, expectedOutput;
};

std::vector<LayoutCase> layoutCases()
{
    const auto mono = ChannelSet::mono();
    const auto stereo = ChannelSet::stereo();
    const auto monoWithSideChain = BusesProperties().withInput ("Input", mono, true).withOutput ("Output", mono, true).withInput ("Sidechain", mono, false);

    return {
        { "stereo", FakePluginInstance::stereoBuses(), false, stereo, stereo },
        { "mono with its side-chain off", monoWithSideChain, false, mono, mono },
        { "mono with its side-chain on", monoWithSideChain, true, mono, mono },
        { "mono in, stereo out", BusesProperties().withInput ("Input", mono, true).withOutput ("Output", stereo, true), false, mono, stereo },
        { "stereo with its main input off", BusesProperties().withInput ("Input", stereo, false).withOutput ("Output", stereo, true), false, stereo, stereo },
    };
}

std::unique_ptr<FakePluginInstance> makeFake (const LayoutCase& c, std::shared_ptr<FakePluginLog> log)
{
    log->spinWhileRendering = false;
    auto fake = std::make_unique<FakePluginInstance> (c.name, "Tests", std::vector<FakeParameterSpec> {}, log, false, c.buses);

    if (c.sideChainSwitchedOn)
        fake->getBus (true, 1)->enable();

    return fake;
}

/** A processor prepared at the tests' rate with the case's fake as plug-in A. */
void installFake (BrivolanAudioProcessor& processor, const LayoutCase& c, std::shared_ptr<FakePluginLog> log)
{
    processor.prepareToPlay (rate, blockSize);
    auto fake = makeFake (c, std::move (log));
    const auto description = fake->getPluginDescription();
    processor.targets().installTarget (std::move (fake), description);
}

/** Each channel of `buffer` holds `gain` x channel 0 of `expected` (first `samples` samples). */
::testing::AssertionResult everyChannelCarries (const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& expected, float gain, int samples)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < samples; ++i)
            if (std::abs (buffer.getSample (channel, i) - gain * expected.getSample (0, i)) > 1.0e-6f)
                return ::testing::AssertionFailure() << "channel " << channel << " sample " << i;

    return ::testing::AssertionSuccess();
}

/** What the plug-in heard and what the live intake was handed, for the first render. */
struct Heard
{
    juce::AudioBuffer<float> pluginInput, reference, measured;
    std::atomic<bool> rendered { false }, taken { false };
};

void observe (BrivolanAudioProcessor& processor, FakePluginLog& log, Heard& heard)
{
    // A trace first renders silence until A is quiet, then the next block while the first is
    // taken in: only A's first render that hears the probe is the one taken.
    log.onRender = [&heard] (const juce::AudioBuffer<float>& b)
    {
        auto hears = false;
        for (int channel = 0; channel < b.getNumChannels(); ++channel)
            hears = hears || b.getMagnitude (channel, 0, b.getNumSamples()) > 0.0f;

        if (heard.rendered || ! hears)
            return;
        heard.pluginInput.makeCopyOf (b);
        heard.rendered = true;
    };
    processor.intake().setObserverForTesting ([&heard] (const auto& reference, const auto& measured)
        {
        if (heard.taken)
            return;
        heard.reference.makeCopyOf (reference);
        heard.measured.makeCopyOf (measured);
        heard.taken = true; });
}

void expectMeasuredThroughMainBuses (const LayoutCase& c, const Heard& heard, const std::string& where)
{
    const auto samples = heard.measured.getNumSamples();
    ASSERT_GT (samples, 0) << where;

    const auto mainInputs = c.expectedInput.size();
    juce::AudioBuffer<float> mainInput (const_cast<float* const*> (heard.pluginInput.getArrayOfReadPointers()), mainInputs, samples);
    EXPECT_TRUE (everyChannelCarries (mainInput, heard.reference, 1.0f, samples)) << where << ": the main input hears the probe";

    for (int channel = mainInputs; channel < heard.pluginInput.getNumChannels(); ++channel)
        EXPECT_EQ (heard.pluginInput.getMagnitude (channel, 0, samples), 0.0f) << where << ": channel " << channel << " beyond the main input hears silence";

    EXPECT_EQ (heard.measured.getNumChannels(), c.expectedOutput.size()) << where << ": only the main output is measured";
    EXPECT_TRUE (everyChannelCarries (heard.measured, heard.reference, 0.5f, samples)) << where << ": the measured signal is A's main output";
}
} // namespace

TEST (HostedBuses, MeasurementLayoutTakesStereoWhereAcceptedAndLeavesOtherBusesAlone)
{
    for (const auto& c : layoutCases())
    {
        auto log = std::make_shared<FakePluginLog>();
        auto fake = makeFake (c, log);
        prepareInstanceForMeasurement (*fake, rate, blockSize);

        EXPECT_EQ (fake->getBus (true, 0)->getCurrentLayout(), c.expectedInput) << c.name;
        EXPECT_EQ (fake->getBus (false, 0)->getCurrentLayout(), c.expectedOutput) << c.name;

        if (fake->getBusCount (true) > 1)
        {
            EXPECT_EQ (fake->getBus (true, 1)->isEnabled(), c.sideChainSwitchedOn) << c.name << ": the side-chain keeps its state";
        }

        EXPECT_EQ (log->preparedRate.load(), rate) << c.name;

        // Prepared again at another rate: the running plug-in is released before it takes it.
        const auto releases = log->releaseCalls.load();
        prepareInstanceForMeasurement (*fake, 44100.0, blockSize);
        EXPECT_EQ (log->releaseCalls.load(), releases + 1) << c.name;
        EXPECT_EQ (log->preparedRate.load(), 44100.0) << c.name;
    }
}

TEST (HostedBuses, ProbeFeedsTheMainInputAndTheMainOutputIsMeasured)
{
    for (const auto& c : layoutCases())
    {
        for (const auto offline : { false, true })
        {
            const auto where = std::string (c.name) + (offline ? ", offline trace" : ", audio callback");
            BrivolanAudioProcessor processor;
            auto log = std::make_shared<FakePluginLog>();
            installFake (processor, c, log);

            Heard heard;
            observe (processor, *log, heard);

            if (offline)
            {
                processor.setChoiceParameterIndex ("trace_focus", traceFocusEq);
                processor.fullTrace().start();
                ASSERT_TRUE (test_utils::waitUntil ([&heard]
                    { return heard.taken.load(); }))
                    << where;
                processor.fullTrace().cancelRendering();
            }
            else
            {
                auto* outputMode = processor.getParameterTree().getParameter ("output_mode");
                outputMode->setValueNotifyingHost (1.0f); // the probe feeds A
                auto* generatorType = processor.getParameterTree().getParameter ("generator_type");
                generatorType->setValueNotifyingHost (generatorType->convertTo0to1 ((float) generatorSine));

                juce::AudioBuffer<float> buffer (2, blockSize);
                buffer.clear();
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
            }

            ASSERT_GT (heard.reference.getMagnitude (0, 0, heard.reference.getNumSamples()), 0.0f) << where << ": a probe played";
            expectMeasuredThroughMainBuses (c, heard, where);
        }
    }
}

TEST (HostedBuses, AMonoInputIsMeasuredAgainstTheChannelItHears)
{
    // The host's own signal as the reference ("Main Input"), through a target that halves what it
    // hears. A mono input hears the left channel alone: against that channel it reads -6.02 dB
    // whatever the right one carries, where the mean of both read +0.0 on a hard-left source and
    // anything on independent channels. A mono output has no stereo readings to give.
    struct Source
    {
        const char* name;
        bool rightSilent;
    };

    for (const auto& c : layoutCases())
    {
        if (c.sideChainSwitchedOn)
            continue;

        for (const auto& source : { Source { "hard left", true }, Source { "independent left and right", false } })
        {
            const auto where = std::string (c.name) + ", " + source.name;
            BrivolanAudioProcessor processor;
            auto log = std::make_shared<FakePluginLog>();
            installFake (processor, c, log);
            test_utils::setRawParameter (processor.getParameterTree(), "output_mode", 0.0f);
            test_utils::setRawParameter (processor.getParameterTree(), "reference_source", 1.0f);

            auto input = test_utils::makeNoise (2, (int) rate, 21, 0.1f);
            if (source.rightSilent)
                input.clear (1, 0, input.getNumSamples());
            else
                input.copyFrom (1, 0, test_utils::makeNoise (1, (int) rate, 22, 0.1f), 0, 0, input.getNumSamples());

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int start = 0; start + blockSize <= input.getNumSamples(); start += blockSize)
            {
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom (channel, 0, input, channel, start, blockSize);

                processor.processBlock (buffer, midi);
            }

            TraceReportSnapshot snapshot;
            processor.publishing().copyOut (snapshot);
            const auto monoOutput = c.expectedOutput.size() == 1;

            EXPECT_NEAR (snapshot.gainDb, -6.02f, 0.05f) << where;
            for (const auto hz : { 100.0f, 1000.0f, 10000.0f })
            {
                const auto point = (int) std::lround (159.0 * std::log (hz / 20.0) / std::log (1000.0));
                EXPECT_NEAR (snapshot.magnitudeDb[point], -6.02f, 0.1f) << where << ", " << hz << " Hz";
            }

            EXPECT_EQ (snapshot.measuredChannels, monoOutput ? 1 : 2) << where;
            EXPECT_EQ (std::isnan (snapshot.correlation) && std::isnan (snapshot.leftRightDb), monoOutput) << where;
        }
    }
}
} // namespace hosted_buses_test
