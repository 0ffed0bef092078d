#include "processor/BrivolanAudioProcessor.h"
#include "test_utils/FakePluginInstance.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <vector>

/*
    Brivolan's own audio-callback cost per 512-sample stereo block at 48 kHz, with a unity
    plug-in A and the generator playing into it, against the block's 10.67 ms budget.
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
    std::vector<double> seconds ((size_t) blocks);

    // Warm caches and first-touch pages before timing, as a host's first blocks would.
    for (int i = 0; i < 100; ++i)
        processOneBlock();

    for (auto _ : state)
    {
        for (auto& s : seconds)
        {
            const auto start = std::chrono::steady_clock::now();
            processOneBlock();
            s = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters["medianPct"] = 100.0 * seconds[seconds.size() / 2] / budgetSeconds;
    state.counters["worstPct"] = 100.0 * seconds.back() / budgetSeconds;
}

void processBlockWithUnityTarget (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    auto fake = std::make_unique<test_utils::FakePluginInstance> ("Unity", "Bench");
    fake->getLog()->spinWhileRendering = false;
    fake->getLog()->gain = 1.0f;
    const auto description = fake->getPluginDescription();
    processor.installHostedInstance (std::move (fake), description);

    auto* outputMode = processor.getParameterTree().getParameter ("output_mode");
    outputMode->setValueNotifyingHost (1.0f); // the generator feeds plug-in A

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    timeBlocks (state, [&] {
        buffer.clear();
        processor.processBlock (buffer, midi);
    });
}

void copyBlockBaseline (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, blockSize), destination (2, blockSize);
    source.clear();

    timeBlocks (state, [&] {
        for (int channel = 0; channel < 2; ++channel)
            destination.copyFrom (channel, 0, source, channel, 0, blockSize);
        benchmark::DoNotOptimize (destination.getReadPointer (0));
    });
}
} // namespace

BENCHMARK (processBlockWithUnityTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (copyBlockBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
