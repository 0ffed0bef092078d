#pragma once

// The linked pair around the fixture target, in one process and on one clock, rendered in chain
// order as a host renders it: the earlier-created instance plays the probe, the later records.
#include "FixtureVariants.h"
#include "HostCheck.h"
#include "HostedBrivolan.h"
#include "editor/BrivolanAudioProcessorEditor.h"
#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/TestUtils.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockMs = blockSize * 1000.0 / rate;

using TargetSettings = std::vector<std::pair<juce::String, juce::String>>;

const TargetSettings flatLateBy48 { { "Model", "Gain Delay" }, { "Gain", "-6" }, { "Delay", "48" } };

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

    PairAroundFixture (double& now, int size, const TargetSettings& settings = flatLateBy48, test_utils::FixtureBuild build = test_utils::FixtureBuild::stereo)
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
            setParameterFromText (*target, name, text);

        target->prepareToPlay (rate, size); // takes the model and its delay on
    }

    /** Generator, target and recorder in a chain, a block of `blockSize` at a time, the clock moving with them. */
    void playSeconds (double& now, double seconds)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto played = 0.0; played < seconds; played += blockMs / 1000.0)
        {
            buffer.clear();
            generator.processBlock (buffer, midi);
            target->processBlock (buffer, midi);
            recorder.processBlock (buffer, midi);
            now += blockMs;
        }
    }

    /**
        Pairs the two (their first blocks through the chain, of `size` samples) and starts their
        schedule as the recorder's Analyze starts it: the generator follows at its next block.
    */
    void startSchedule (double& now, int size = blockSize)
    {
        juce::AudioBuffer<float> buffer (2, size);
        juce::MidiBuffer midi;

        for (int pass = 0; pass < 2; ++pass)
        {
            buffer.clear();
            generator.processBlock (buffer, midi);
            target->processBlock (buffer, midi);
            recorder.processBlock (buffer, midi);
            now += size * 1000.0 / rate;
        }

        recorder.link().restartPairSchedule();
    }

    /** Both windows, the generator's first, their timers stopped so the test ticks them. */
    std::array<std::unique_ptr<BrivolanAudioProcessorEditor>, 2> openWindows()
    {
        std::array<std::unique_ptr<BrivolanAudioProcessorEditor>, 2> windows;

        for (auto* processor : { &generator, &recorder })
        {
            auto& window = windows[processor == &recorder ? 1 : 0];
            window.reset (dynamic_cast<BrivolanAudioProcessorEditor*> (processor->createEditor()));
            window->stopTimer();
        }

        return windows;
    }
};

} // namespace
