// Brivolan.vst3 loaded twice around the fixture target through VST3 hosting and chained as a DAW
// chains them: the instances pair up by creation order, wherever they sit in the chain.
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <thread>

namespace linked_pair_in_host_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** A plug-in of `bundle` through VST3 hosting, prepared to play; null, and a failure, when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> load (PluginHost& host, const juce::File& bundle)
{
    auto plugin = loadPlugin (host, bundle, rate, blockSize);

    if (plugin != nullptr)
        plugin->prepareToPlay (rate, blockSize);

    return plugin;
}

/** What each plug-in of a chain took in and gave out in one block. */
struct ChainBlock
{
    std::vector<juce::AudioBuffer<float>> inputs, outputs;
};

/** One block through the chain in order, from a quiet tone that a pass-through keeps. */
ChainBlock renderChain (const std::vector<juce::AudioPluginInstance*>& chain, int blockIndex)
{
    auto buffer = test_utils::makeSine (2, blockSize * (blockIndex + 1), rate, 440.0, 0.03f);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        block.copyFrom (c, 0, buffer, c, blockSize * blockIndex, blockSize);

    ChainBlock result;
    juce::MidiBuffer midi;

    for (auto* plugin : chain)
    {
        result.inputs.push_back (block);
        plugin->processBlock (block, midi);
        result.outputs.push_back (block);
    }

    return result;
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, blockSize) == 0.0f;
}

bool isUnchanged (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (output.getSample (c, i) != input.getSample (c, i))
                return false;
    return true;
}

/** The probe: the same on both channels, nothing of the input, within the schedule's -18 dB sweep level. */
::testing::AssertionResult isProbe (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input)
{
    const auto peak = output.getMagnitude (0, blockSize);

    // A block of the slow low-frequency start need not reach a crest.
    if (peak > juce::Decibels::decibelsToGain (-18.0f) + 1.0e-4f || peak < juce::Decibels::decibelsToGain (-24.0f))
        return ::testing::AssertionFailure() << "peak " << peak;

    for (int i = 0; i < blockSize; ++i)
        if (output.getSample (0, i) != output.getSample (1, i))
            return ::testing::AssertionFailure() << "channels differ at " << i;

    if (isUnchanged (output, input))
        return ::testing::AssertionFailure() << "the input passed through";

    return ::testing::AssertionSuccess();
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

TEST (LinkedPairInHost, CreationOrderDecidesRolesAndAThirdOrALostPartnerEndsThePair)
{
    // Instances of earlier tests in this process count for 1500 ms after their last block.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));

    PluginHost host;
    auto earlier = load (host, test_utils::brivolanBundle());
    auto later = load (host, test_utils::brivolanBundle());
    auto target = load (host, test_utils::fixtureBundle());
    ASSERT_TRUE (earlier != nullptr && later != nullptr && target != nullptr);

    auto& parameters = target->getParameters();
    parameters[0]->setValueNotifyingHost (parameters[0]->getValueForText ("Gain Delay"));
    parameters[1]->setValueNotifyingHost (parameters[1]->getValueForText ("-6"));
    parameters[2]->setValueNotifyingHost (parameters[2]->getValueForText ("48"));
    target->prepareToPlay (rate, blockSize);

    int blockIndex = 0;

    // Roles by creation order, with the generator before and then after the target.
    for (const auto earlierFirst : { true, false })
    {
        const std::vector<juce::AudioPluginInstance*> chain = earlierFirst ? std::vector { earlier.get(), target.get(), later.get() }
                                                                           : std::vector { later.get(), target.get(), earlier.get() };
        const auto earlierPlace = earlierFirst ? 0 : 2, laterPlace = earlierFirst ? 2 : 0;

        for (int block = 0; block < 10; ++block)
        {
            const auto rendered = renderChain (chain, blockIndex++);

            if (block < 2)
                continue; // the later one's first heartbeat reaches the earlier one at its next block

            EXPECT_TRUE (isProbe (rendered.outputs[(size_t) earlierPlace], rendered.inputs[(size_t) earlierPlace]))
                << (earlierFirst ? "generator first" : "generator last") << ", block " << block;
            EXPECT_TRUE (isSilent (rendered.outputs[(size_t) laterPlace])) << "the recorder is silent, block " << block;
        }
    }

    // A third live instance: nobody is paired, each passes its input through.
    auto third = load (host, test_utils::brivolanBundle());
    ASSERT_NE (third, nullptr);
    const std::vector<juce::AudioPluginInstance*> withThird { earlier.get(), target.get(), later.get(), third.get() };

    for (int block = 0; block < 6; ++block)
    {
        const auto rendered = renderChain (withThird, blockIndex++);

        // The next heartbeat ends the pair; the probe then fades out over a block and the input in over the next.
        if (block < 3)
            continue;

        for (const auto place : { 0, 2, 3 })
            EXPECT_TRUE (isUnchanged (rendered.outputs[(size_t) place], rendered.inputs[(size_t) place])) << "place " << place << ", block " << block;
    }

    // The third stops: 1500 ms later the pair forms again.
    const std::vector<juce::AudioPluginInstance*> pair { earlier.get(), target.get(), later.get() };
    auto paired = false;

    for (const auto start = nowMs(); ! paired && nowMs() - start < 20000.0;)
    {
        paired = isSilent (renderChain (pair, blockIndex++).outputs[2]);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    ASSERT_TRUE (paired);

    // The generator stops: the recorder stays silent for 1500 ms, then passes its input through.
    // The generator's last heartbeat is stamped while its block renders, so the wait counts from before it.
    const auto generatorStoppedMs = nowMs();
    renderChain (pair, blockIndex++);
    const std::vector<juce::AudioPluginInstance*> recorderOnly { target.get(), later.get() };
    auto passedAfterMs = -1.0;

    while (passedAfterMs < 0.0 && nowMs() - generatorStoppedMs < 20000.0)
    {
        const auto rendered = renderChain (recorderOnly, blockIndex++);
        const auto elapsed = nowMs() - generatorStoppedMs;

        // The input fades in over the first block it is heard, and passes unchanged from the next.
        if (! isSilent (rendered.outputs[1]))
        {
            passedAfterMs = elapsed;
            const auto next = renderChain (recorderOnly, blockIndex++);
            EXPECT_TRUE (isUnchanged (next.outputs[1], next.inputs[1]) && ! isSilent (next.inputs[1])) << "at " << elapsed << " ms";
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    RecordProperty ("recorderPassesInputAfterMs", juce::String (passedAfterMs, 1).toStdString());
    // Not before the 1500 ms, and soon after: the first block seen passing comes a block or two
    // later on a quiet machine (under 1700 ms) and can come a good deal later on a busy one.
    EXPECT_GT (passedAfterMs, 1500.0);
    EXPECT_LT (passedAfterMs, 3000.0);
}
} // namespace linked_pair_in_host_test
