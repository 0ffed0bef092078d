#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <thread>

/*
    The host's view of a session with the window open: 10,000 stereo blocks of 512 samples at
    48 kHz, each handed to processBlock at its real-time moment by a thread of its own, while
    the editor exists and ticks on the message thread. "safeBlocks" counts the blocks that
    found the processing lock busy and so gave the host the safe output instead of the
    target's; "lateBlocks" those the audio thread itself started more than a block late (the
    machine, not the plug-in). Plug-in A is a unity target; the trace type is chosen per run,
    as the tick takes a different way for each. Takes about 107 s per run.
*/

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 10000;

void pacedBlocksWithEditor (benchmark::State& state, int traceFocus)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    processor.getCurveStage().startWorker();
    bench::installUnityTarget (processor, sampleRate, blockSize);
    processor.setChoiceParameterIndex ("trace_focus", traceFocus);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto input = bench::makeNoise (2, blockSize, 0.1f);

    for (auto _ : state)
    {
        std::atomic<bool> finished { false };
        int late = 0;

        std::thread audio ([&]
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                const auto period = std::chrono::duration<double> (blockSize / sampleRate);
                auto due = std::chrono::steady_clock::now();

                for (int i = 0; i < blocks; ++i)
                {
                    due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
                    std::this_thread::sleep_until (due);

                    if (std::chrono::steady_clock::now() - due > period)
                        ++late;

                    buffer.makeCopyOf (input, true);
                    processor.processBlock (buffer, midi);
                }

                finished = true; });

        // The editor's 12 Hz tick runs here, on the message thread, as in a host.
        while (! finished)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        audio.join();
        state.counters["lateBlocks"] = late;
    }

    state.counters["blocks"] = blocks;
    state.counters["safeBlocks"] = (double) processor.meter().safeBlockCount();
    editor.reset();
}
} // namespace

BENCHMARK_CAPTURE (pacedBlocksWithEditor, compTrace, 0)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (pacedBlocksWithEditor, reverbTrace, 6)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_MAIN();
