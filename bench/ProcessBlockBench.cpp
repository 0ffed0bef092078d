#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

/*
    Brivolan's own audio-callback cost per 512-sample stereo block at 48 kHz, with a unity
    plug-in A and the generator playing into it (and, in the second case, a half-gain
    plug-in B beside it, which adds the two compare paths), against the block's 10.67 ms budget.
    Reported as "medianPct" and "worstPct" of the budget over 10,000 blocks; the baseline
    is a plain copy of the block, the least any pass-through processor does.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 10000;
constexpr double budgetSeconds = blockSize / sampleRate;

template <typename Fn>
void timeBlocks (benchmark::State& state, Fn&& processOneBlock)
{
    // Warm caches and first-touch pages before timing, as a host's first blocks would.
    bench::timeRuns (state, blocks, 100, budgetSeconds, processOneBlock);
}

void processBlockWithUnityTarget (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    bench::installUnityTarget (processor, sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    timeBlocks (state, [&]
        {
        buffer.clear();
        processor.processBlock (buffer, midi); });
}

void processBlockWithCompareTarget (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    bench::installUnityTarget (processor, sampleRate, blockSize);
    bench::installHalfGainCompare (processor);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    timeBlocks (state, [&]
        {
        buffer.clear();
        processor.processBlock (buffer, midi); });
}

void copyBlockBaseline (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, blockSize), destination (2, blockSize);
    source.clear();

    timeBlocks (state, [&]
        {
        for (int channel = 0; channel < 2; ++channel)
            destination.copyFrom (channel, 0, source, channel, 0, blockSize);
        benchmark::DoNotOptimize (destination.getReadPointer (0)); });
}
} // namespace

BENCHMARK (processBlockWithUnityTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (processBlockWithCompareTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (copyBlockBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
