#include "CallbackTiming.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

/*
    Brivolan's own audio-callback cost per 512-sample stereo block at 48 kHz against the
    block's 10.67 ms budget, in five set-ups: no target passing noise through, a unity
    plug-in A passing noise through, the generator playing into a unity A, the generator
    playing into a unity A with a half-gain plug-in B beside it (which adds the two compare
    paths), and a Comp trace rendering through a unity A (on its own thread: the callback gives
    silence). Reported as "medianPct", "p99Pct" and
    "worstPct" of the budget over 10,000 blocks; the baseline is a plain copy of the block,
    the least any pass-through processor does. The linked pair (two instances without a
    target, the recorder hearing the generator) is timed one instance at a time while its
    schedule plays, the other's block rendered in between as a host renders the chain. The same run times the built
    plug-in in a VST3 host too (hosted/HostedProcessBlocks.cpp).
*/

namespace
{
using namespace bench::callback;

void processBlocks (benchmark::State& state, SetUp setUp)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BrivolanAudioProcessor processor;
    processor.getCurveStage().startWorker(); // as the plug-in runs

    if (setUp == SetUp::noTarget)
        processor.prepareToPlay (sampleRate, blockSize);
    else
        bench::installUnityTarget (processor, sampleRate, blockSize);

    if (setUp == SetUp::unityTarget)
        processor.getParameterTree().getParameter ("output_mode")->setValueNotifyingHost (0.0f);

    if (setUp == SetUp::generatorIntoUnityWithCompare)
        bench::installHalfGainCompare (processor);

    if (setUp == SetUp::runningTrace)
        processor.fullTrace().start();

    timeBlocks (state, processor);
}

void linkedPairBlocks (benchmark::State& state, bool timeRecorder)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // The pair of the run before is still live for 1500 ms: start from an empty registry.
    LinkRegistry::shared().reset();
    LinkExchange::shared().reset();
    BrivolanAudioProcessor generator, recorder; // created in this order: the roles
    generator.getCurveStage().startWorker();
    recorder.getCurveStage().startWorker();
    generator.prepareToPlay (sampleRate, blockSize);
    recorder.prepareToPlay (sampleRate, blockSize);

    const auto input = bench::makeNoise (2, blockSize, 0.1f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto generatorBlock = [&]
    {
        buffer.makeCopyOf (input, true);
        generator.processBlock (buffer, midi);
    };
    const auto recorderBlock = [&]
    { recorder.processBlock (buffer, midi); };

    // Paired at their first blocks; the schedule then plays once the recorder's Analyze starts it,
    // the generator following at its next block (within the warm-up).
    for (int pass = 0; pass < 2; ++pass)
    {
        generatorBlock();
        recorderBlock();
    }

    recorder.link().restartPairSchedule();

    if (timeRecorder)
        bench::timeRunsAfter (state, blocks, 100, budgetSeconds, generatorBlock, recorderBlock);
    else
        bench::timeRunsAfter (state, blocks, 100, budgetSeconds, recorderBlock, generatorBlock);

    if (generator.link().getMode() != traceModeLinkedGenerator || recorder.link().getMode() != traceModeLinkedRecorder)
        state.SkipWithError ("the instances did not pair");
    else if (! generator.probeSource().linkedSchedulePlays() || ! recorder.probeSource().linkedSchedulePlays())
        state.SkipWithError ("the pair's schedule did not play throughout");
}

void copyBlockBaseline (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, blockSize), destination (2, blockSize);
    source.clear();

    bench::timeRuns (state, blocks, 100, budgetSeconds, [&]
        {
        for (int channel = 0; channel < 2; ++channel)
            destination.copyFrom (channel, 0, source, channel, 0, blockSize);
        benchmark::DoNotOptimize (destination.getReadPointer (0)); });
}

/**
    What the machine adds: arithmetic of a fixed length, about that of a no-target block
    (0.36 % of the budget), timed the same way. Its p99 and worst above its median come from
    the machine (interrupts, a virtual CPU taken away), not from the code timed.
*/
void fixedWorkBaseline (benchmark::State& state)
{
    const auto spin = [] (int steps)
    {
        auto x = 1.0f;
        for (int i = 0; i < steps; ++i)
            x = x * 1.0000001f + 1.0e-7f;
        benchmark::DoNotOptimize (x);
    };

    // Steps for the target length, from the median of a trial.
    constexpr int trialSteps = 10000;
    std::vector<double> trial (200);
    for (auto& t : trial)
    {
        const auto start = std::chrono::steady_clock::now();
        spin (trialSteps);
        t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    std::sort (trial.begin(), trial.end());
    const auto steps = (int) (trialSteps * 0.0036 * budgetSeconds / trial[trial.size() / 2]);

    bench::timeRuns (state, blocks, 100, budgetSeconds, [&]
        { spin (steps); });
}
} // namespace

BENCHMARK_CAPTURE (processBlocks, noTarget, SetUp::noTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlocks, unityTarget, SetUp::unityTarget)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlocks, generatorIntoUnity, SetUp::generatorIntoUnity)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlocks, generatorIntoUnityWithCompare, SetUp::generatorIntoUnityWithCompare)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processBlocks, runningTrace, SetUp::runningTrace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (linkedPairBlocks, generator, false)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (linkedPairBlocks, recorder, true)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (copyBlockBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (fixedWorkBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
