#include "processor/snapshot/TraceReportSnapshot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

/*
    Cost of copying the published record, against the 512-sample block at 48 kHz that the
    audio thread has per publish. The editor copies the record out 12 times a second and
    the audio thread hands one over per block, both under the snapshot's spin lock.
    "blockPpm" is the time of one iteration in millionths of that block.
*/

namespace
{
constexpr double blockSeconds = 512.0 / 48000.0;

std::unique_ptr<TraceReportSnapshot> makeFilledRecord()
{
    auto record = std::make_unique<TraceReportSnapshot>();
    record->traceStateLabel = "Complete";
    record->pluginACategory = "Fx|EQ";
    record->mappingStatusText = "Parameter map ready";
    record->testSetKey = "eq_core";
    record->markerId = "BRIVOLAN|A|eq|eq_core";
    record->traceSegmentName = "Log sweep";
    record->compareB.label = "Plugin B";
    record->compareDiff.label = "Serial Diff";
    record->reportJson = new juce::DynamicObject();
    record->summaryCards = juce::Array<juce::var> { juce::var (new juce::DynamicObject()) };

    for (int i = 0; i < curveSizes::frequencyGrid; ++i)
        record->magnitudeDb[i] = record->compareB.magnitudeDb[i] = (float) i * 0.1f;

    for (auto& band : record->eqBands)
        band.name = "Band";

    return record;
}

/** Times the whole loop of `state`, running `body` once per iteration, and reports its share of a block. */
template <typename Body>
void runTimed (benchmark::State& state, Body&& body)
{
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        body();

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto iterations = (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());

    state.counters["blockPpm"] = elapsed.count() / iterations / blockSeconds * 1.0e6;
    state.counters["recordBytes"] = (double) sizeof (TraceReportSnapshot);
}
} // namespace

/** Baseline: the same number of bytes moved by memcpy. */
static void rawBytesBaseline (benchmark::State& state)
{
    std::vector<char> source (sizeof (TraceReportSnapshot), 1), destination (sizeof (TraceReportSnapshot));

    runTimed (state, [&]
        {
        std::memcpy (destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize (destination.data());
        benchmark::ClobberMemory(); });
}
BENCHMARK (rawBytesBaseline);

static void copyRecord (benchmark::State& state)
{
    const auto source = makeFilledRecord();
    auto destination = std::make_unique<TraceReportSnapshot>();

    runTimed (state, [&]
        {
        *destination = *source;
        benchmark::DoNotOptimize (destination.get());
        benchmark::ClobberMemory(); });
}
BENCHMARK (copyRecord);

/** The editor's copy-out. */
static void copyRecordUnderSpinLock (benchmark::State& state)
{
    const auto source = makeFilledRecord();
    auto destination = std::make_unique<TraceReportSnapshot>();
    juce::SpinLock lock;

    runTimed (state, [&]
        {
        const juce::SpinLock::ScopedLockType sl (lock);
        *destination = *source;
        benchmark::DoNotOptimize (destination.get());
        benchmark::ClobberMemory(); });
}
BENCHMARK (copyRecordUnderSpinLock);

/** A publish's hand-over: a fresh record built on the stack, then moved into the shared one under the lock. */
static void buildDefaultAndMoveUnderSpinLock (benchmark::State& state)
{
    auto shared = makeFilledRecord();
    juce::SpinLock lock;

    runTimed (state, [&]
        {
        TraceReportSnapshot record;
        benchmark::DoNotOptimize (&record);

        const juce::SpinLock::ScopedLockType sl (lock);
        *shared = std::move (record);
        benchmark::ClobberMemory(); });
}
BENCHMARK (buildDefaultAndMoveUnderSpinLock);

BENCHMARK_MAIN();
