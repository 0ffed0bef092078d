#pragma once

#include "BenchSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The audio callback's timing, the same for the processor in-process and the plug-in in a VST3 host. */
namespace bench::callback
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 10000;
constexpr double budgetSeconds = blockSize / sampleRate;

enum class SetUp
{
    noTarget,
    unityTarget,
    generatorIntoUnity,
    generatorIntoUnityWithCompare,
    runningTrace
};

/**
    `processor`'s processBlock over `blocks` stereo blocks of noise at -20 dBFS (live input that
    keeps a pass-through set-up listening), after 100 untimed blocks that warm caches and
    first-touch pages as a host's first blocks would.
*/
inline void timeBlocks (benchmark::State& state, juce::AudioProcessor& processor)
{
    const auto input = makeNoise (2, blockSize, 0.1f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    timeRuns (state, blocks, 100, budgetSeconds, [&]
        {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi); });
}
} // namespace bench::callback
