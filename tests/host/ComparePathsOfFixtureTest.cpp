// The compare paths through the real VST3 path: the fixture as a unity plug-in A and, as
// plug-in B, the fixture again, unity or at -6 dB behind a 48-sample delay it reports as latency.
#include "FixtureTraceRoad.h"
#include "analysis/FrequencyGrid.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"
#include "test_utils/Waiting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace compare_paths_of_fixture_test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 2048;

/** Installs the fixture as plug-in B, made and set up as a loader would make it. */
::testing::AssertionResult installFixtureAsB (BrivolanAudioProcessor& processor, const std::vector<std::pair<juce::String, juce::String>>& settings)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::VST3PluginFormat().findAllTypesForFile (found, test_utils::fixtureBundle().getFullPathName());

    if (found.isEmpty())
        return ::testing::AssertionFailure() << "no description";

    juce::String error;
    auto instance = processor.targets().createInstance (*found.getFirst(), error);

    if (instance == nullptr)
        return ::testing::AssertionFailure() << error;

    for (const auto& [name, text] : settings)
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (64) == name)
                parameter->setValueNotifyingHost (parameter->getValueForText (text));

    processor.targets().installCompare (std::move (instance), *found.getFirst());
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (ComparePathsOfFixture, BAndTheDifferenceReadTheirKnownPaths)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> settingsB;
        float gainDb, latencyMs, relativeDb;
    };
    const Case cases[] = {
        { "B identical to A", { { "Model", "Unity" } }, 0.0f, 0.0f, -120.0f },
        // A whole period of the 1 kHz probe late: A - B is half the probe.
        { "B at -6 dB, 48 samples late", { { "Model", "Gain Delay" }, { "Gain", "-6.0206" }, { "Delay", "48" } }, -6.0206f, 1.0f, -6.0206f },
    };

    for (const auto& c : cases)
    {
        BrivolanAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);
        ASSERT_TRUE (loadFixtureAsTarget (processor, { { "Model", "Unity" } }));
        ASSERT_TRUE (installFixtureAsB (processor, c.settingsB)) << c.name;

        setRawParameter (processor, "output_mode", 1.0f); // the probe feeds A and B
        setRawParameter (processor, "generator_type", 1.0f); // Sine, 1 kHz

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto play = [&] (int blocks)
        {
            for (int block = 0; block < blocks; ++block)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
        };

        play (2);
        // B's new latency reaches the host asynchronously, as in a DAW: the message loop runs
        // between blocks until B's path reads it, however long a busy machine takes.
        test_utils::waitStepping ([&]
            { return std::abs (processor.comparison().getResultB().latencyMs - c.latencyMs) < 1.0e-4f; },
            30000,
            [&]
            {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            play (1); });
        play (40);

        TraceReportSnapshot snapshot;
        processor.publishing().copyOut (snapshot);
        const auto& b = snapshot.compareB;
        const auto& difference = snapshot.compareDiff;

        EXPECT_EQ (b.label, "B: Fixture Target") << c.name;
        EXPECT_EQ (difference.label, "Diff: A vs Fixture Target") << c.name;
        EXPECT_NEAR (b.latencyMs, c.latencyMs, 1.0e-4f) << c.name;
        EXPECT_NEAR (b.gainDb, c.gainDb, 0.01f) << c.name;
        EXPECT_NEAR (b.magnitudeDb[nearestGridPoint (1000.0)], c.gainDb, 0.1f) << c.name;
        EXPECT_LE (b.thdPercent, 0.01f) << c.name;
        EXPECT_NEAR (difference.relativeDifferenceDb, c.relativeDb, 0.1f) << c.name;
        EXPECT_GT (b.processMs, 0.0f) << c.name;
        EXPECT_GT (b.cpuPercent, 0.0f) << c.name;
        EXPECT_GE (b.peakMs, b.processMs) << c.name;

        // The cost figures follow B's renders from block to block.
        const auto lastProcessMs = b.processMs;
        play (1);
        EXPECT_NE (processor.comparison().getResultB().processMs, lastProcessMs) << c.name;

        // Two-Tone: 1 kHz and 20 Hz, too close for any product to be told apart: not measured, not 0.
        setRawParameter (processor, "generator_type", 8.0f);
        play (3);
        EXPECT_TRUE (std::isnan (processor.comparison().getResultB().imdPercent)) << c.name << ": " << processor.comparison().getResultB().imdPercent;

        processor.targets().unloadCompare();
        play (1);
        processor.publishing().copyOut (snapshot);
        EXPECT_FALSE (snapshot.compareB.valid) << c.name;
        EXPECT_FALSE (snapshot.compareDiff.valid) << c.name;
        EXPECT_TRUE (snapshot.compareB.label.isEmpty()) << c.name;
    }
}
} // namespace compare_paths_of_fixture_test
