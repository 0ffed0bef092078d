#include "BenchSupport.h"
#include "analysis/TimeBasedAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

/*
    One snapshot build's delay and reverb step at 48 kHz over full 240 s capture histories (the
    ring has wrapped), against the editor's 12 Hz tick (83.3 ms): "medianPct" and "worstPct" over
    25 builds. The histories hold an impulse every 3 s through a comb reverb of 1.2 s RT60, as the
    live Reverb measurement sees it; one tick of audio (4000 samples) comes in between builds.
    "Cold" builds right after a reset, which reads the whole reference for its peak again. The
    impulse stage alone, which builds on the audio thread run too, is against a 512-sample block.
*/

namespace
{
constexpr double rate = 48000.0;
constexpr int runs = 25;
constexpr double tickSeconds = 1.0 / 12.0;
constexpr int combDelay = 37;
constexpr int impulsePeriod = 144001; // the generator's 3 s
constexpr int samplesBetweenBuilds = 4000;

/** The comb reverb's input and output, written sample by sample as the live intake writes the rings. */
struct CombCapture
{
    CaptureHistories histories;
    std::vector<double> comb = std::vector<double> (combDelay, 0.0);
    double g = std::pow (10.0, -3.0 * combDelay / (1.2 * rate));
    juce::int64 n = 0;

    CombCapture()
    {
        histories.allocate (CaptureHistories::capacityFor (rate));
        write (histories.capacity() + histories.capacity() / 3); // wrapped, the oldest mid-ring
    }

    void write (int samples)
    {
        const auto capacity = histories.capacity();

        for (int i = 0; i < samples; ++i, ++n)
        {
            const auto x = n % impulsePeriod == 0 ? 0.5 : 0.0;
            auto& y = comb[(size_t) (n % combDelay)];
            y = x + g * y;

            const auto index = (size_t) histories.writeIndex;
            histories.reference[index] = (float) x;
            histories.measured[index] = (float) y;
            histories.writeIndex = (histories.writeIndex + 1) % capacity;
            histories.count = std::min (histories.count + 1, capacity);
            ++histories.written;
        }
    }
};

CombCapture& capture()
{
    static CombCapture c;
    return c;
}

TimeBasedAnalysis::Build historyBuild (int subtype)
{
    TimeBasedAnalysis::Build build;
    build.sampleRate = rate;
    build.profile = timeBasedConstants::timeBasedProfile;
    build.subtype = subtype;
    build.histories = &capture().histories;
    build.mayReadHistories = true;
    return build;
}

void historyStep (benchmark::State& state, int subtype, bool cold)
{
    TimeBasedAnalysis analysis;
    analysis.beginBuild (historyBuild (subtype));
    TraceReportSnapshot snapshot;

    bench::timeRuns (state, runs, 1, tickSeconds, [&]
        {
        capture().write (samplesBetweenBuilds);
        if (cold)
            analysis.reset();
        analysis.measureDelayAndReverb (nullptr, 0, 0, snapshot);
        benchmark::DoNotOptimize (snapshot.reverbDecay60Ms); });
}

void reverbStep (benchmark::State& state) { historyStep (state, timeBasedConstants::reverbSubtype, false); }
void reverbStepCold (benchmark::State& state) { historyStep (state, timeBasedConstants::reverbSubtype, true); }
void delayStep (benchmark::State& state) { historyStep (state, timeBasedConstants::delaySubtype, false); }

void impulseStage (benchmark::State& state)
{
    std::vector<float> impulse (timeBasedConstants::impulseLength, 0.0f);
    auto level = 1.0f;

    for (size_t k = 0; k < impulse.size(); k += combDelay, level *= 0.99f)
        impulse[k] = level;

    TimeBasedSettings settings;
    settings.sampleRate = rate;
    settings.subtype = timeBasedConstants::reverbSubtype;

    bench::timeRuns (state, 1000, 10, 512.0 / rate, [&]
        { benchmark::DoNotOptimize (measureFromImpulse (impulse.data(), 0, settings)); });
}
} // namespace

BENCHMARK (reverbStep)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (reverbStepCold)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (delayStep)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (impulseStage)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
