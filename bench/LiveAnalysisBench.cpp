#include "analysis/LiveAnalysis.h"
#include "classification/MeasurementClassification.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

/*
    Cost of taking one 512-sample stereo block at 48 kHz into the live analysis (the intake,
    one hop and the stereo analysis), against the block's 10.67 ms. Each block is timed on its
    own over 10,000 blocks; "medianBlock" and "worstBlock" are fractions of the block's time.
*/

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 10000;
constexpr double blockSeconds = blockSize / rate;

/** Noise in, the same noise 6 dB down and slightly narrowed out, in 64 distinct blocks. */
struct Signals
{
    static constexpr int distinctBlocks = 64;
    juce::AudioBuffer<float> reference { 2, distinctBlocks*blockSize }, measured { 2, distinctBlocks*blockSize };

    Signals()
    {
        juce::Random random (42);

        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto left = random.nextFloat() - 0.5f, right = random.nextFloat() - 0.5f;
            reference.setSample (0, i, left);
            reference.setSample (1, i, right);
            measured.setSample (0, i, 0.5f * (0.8f * left + 0.2f * right));
            measured.setSample (1, i, 0.5f * (0.2f * left + 0.8f * right));
        }
    }

    juce::AudioBuffer<float> block (juce::AudioBuffer<float>& source, int index)
    {
        return { source.getArrayOfWritePointers(), 2, (index % distinctBlocks) * blockSize, blockSize };
    }
};

/** Times `body` once per block and reports the median and worst block as fractions of the block's time. */
template <typename Body>
void timeBlocks (benchmark::State& state, Body&& body)
{
    std::vector<double> seconds ((size_t) blocks);

    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            body (b);
            seconds[(size_t) b] = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters["medianBlock"] = seconds[seconds.size() / 2] / blockSeconds;
    state.counters["worstBlock"] = seconds.back() / blockSeconds;
}
} // namespace

/** Baseline: the two 2048-point transforms a hop needs at the least. */
static void twoTransformsBaseline (benchmark::State& state)
{
    juce::dsp::FFT fft (hopSizes::fftOrder);
    std::vector<std::complex<float>> in ((size_t) hopSizes::frame, { 0.1f, 0.0f }), out ((size_t) hopSizes::frame);

    timeBlocks (state, [&] (int)
        {
        fft.perform (in.data(), out.data(), false);
        fft.perform (in.data(), out.data(), false);
        benchmark::DoNotOptimize (out.data()); });
}
BENCHMARK (twoTransformsBaseline)->Iterations (1)->Unit (benchmark::kMillisecond);

/**
    Arguments: capturing into 240-second histories (0/1); a Sine probe on a Pitch target, so the
    spectral cues run (1), or a Two-Tone probe at 1 kHz, whose 20 Hz partner's products the long
    frame reads every hop (2); the detected latency that compensation shifts the measured frame by
    (the tone analysers then transform the unshifted frames once more).
*/
static void ingestStereoBlock (benchmark::State& state)
{
    Signals signals;
    auto analysis = std::make_unique<LiveAnalysis>();
    LiveAnalysisContext context;
    context.sampleRate = rate;
    context.capturing = state.range (0) != 0;
    context.detectedLatencySamples = (int) state.range (2);

    if (state.range (1) == 1)
    {
        context.generatorType = LiveAnalysisContext::sineGenerator;
        context.measurementProfile = measurementProfilePitch;
    }

    if (state.range (1) == 2)
    {
        context.generatorType = LiveAnalysisContext::twoToneGenerator;
        context.generatorFrequencyHz = 1000.0f;
        context.referenceIsProbe = true;
    }

    if (context.capturing && ! analysis->allocateHistories (CaptureHistories::capacityFor (rate)))
    {
        state.SkipWithError ("no memory for the histories");
        return;
    }

    timeBlocks (state, [&] (int b)
        {
        const auto reference = signals.block (signals.reference, b);
        const auto measured = signals.block (signals.measured, b);
        analysis->ingest (reference, measured, context);
        analysis->completeBlock (measured, context, -120.0f);
        benchmark::ClobberMemory(); });
}
BENCHMARK (ingestStereoBlock)->Args ({ 0, 0, 0 })->Args ({ 1, 0, 0 })->Args ({ 1, 1, 0 })->Args ({ 0, 2, 0 })->Args ({ 0, 0, 48 })->Iterations (1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
