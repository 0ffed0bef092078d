#include "library/DiagnosticLibraryStore.h"
#include "library/LibraryXml.h"
#include "report/AtomicFileWrite.h"
#include "report/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

/*
    Saving a full library: 96 entries, each with a report of the size a Reverb trace writes
    at 48 kHz (the impulse envelope and decay curve, three 240-point spectra, the noise-burst
    envelope, three band envelopes, the stereo waveforms and four impulse-train envelopes:
    about 42,000 numbers). "saveMs" is the median save, "fileMB" the file's size; the load
    of that file by a fresh store is timed beside it. The baseline writes the same bytes
    atomically without building the document.

    What the window feels is timed apart (messageThreadBlocks): a store that works in the
    background, as the plug-in's does, saves, renames and deletes in a full library; each
    action's call and every message-loop slice until its pass came back are timed in the
    message thread's CPU time ("saveMedianMs", "saveWorstMs" ... over ten of each: the longest
    of the call and the slices; "...WallMs" the same by the wall clock, which on a loaded
    machine also holds the waits for a core), and so is the first load ("firstLoadCallMs", "firstLoadWorstMs"
    the longest slice while it ran, "firstLoadMs" the wall-clock time until the list held the file).
*/

namespace
{
juce::var series (int points, float start, float step, juce::Random& random)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (points);

    for (int i = 0; i < points; ++i)
        values.add ((double) (start + step * (float) i + random.nextFloat() * 0.25f));

    return values;
}

/** The shape of a Reverb report's measured sections at 48 kHz, with noisy decaying values. */
juce::String reverbSizedReport (int seed)
{
    juce::Random random (seed);
    auto measured = std::make_unique<juce::DynamicObject>();

    auto impulse = std::make_unique<juce::DynamicObject>();
    impulse->setProperty ("curve_time_sec", series (3746, 0.005f, 0.002f, random));
    impulse->setProperty ("rms_envelope_db", series (3746, 0.0f, -0.021f, random));
    impulse->setProperty ("decay_time_sec", series (3750, 0.0f, 0.002f, random));
    impulse->setProperty ("decay_curve_db", series (3750, 0.0f, -0.027f, random));

    for (const auto* band : { "early", "mid", "late" })
    {
        impulse->setProperty (juce::String (band) + "_frequency_hz", series (240, 20.0f, 83.25f, random));
        impulse->setProperty (juce::String (band) + "_relative_db", series (240, -3.0f, -0.071f, random));
    }

    impulse->setProperty ("rt60_estimated_from_rt30_ms", 1834.61767578125);
    impulse->setProperty ("measurement_available", true);
    measured->setProperty ("impulse", impulse.release());

    auto burst = std::make_unique<juce::DynamicObject>();
    burst->setProperty ("curve_time_sec", series (1996, 0.005f, 0.002f, random));
    burst->setProperty ("tail_envelope_db", series (1996, 0.0f, -0.043f, random));
    measured->setProperty ("short_noise_burst", burst.release());

    auto bands = std::make_unique<juce::DynamicObject>();

    for (int b = 0; b < 3; ++b)
    {
        bands->setProperty ("band_" + juce::String (b) + "_time_sec", series (497, 0.01f, 0.005f, random));
        bands->setProperty ("band_" + juce::String (b) + "_envelope_db", series (497, 0.0f, -0.13f, random));
    }

    measured->setProperty ("band_decay", bands.release());

    auto stereo = std::make_unique<juce::DynamicObject>();
    stereo->setProperty ("time_sec", series (3550, 0.4f, 0.002f, random));
    stereo->setProperty ("left_waveform", series (3550, 0.3f, -0.0001f, random));
    stereo->setProperty ("right_waveform", series (3550, 0.3f, -0.0001f, random));
    measured->setProperty ("stereo", stereo.release());

    auto train = std::make_unique<juce::DynamicObject>();

    for (int e = 0; e < 4; ++e)
    {
        train->setProperty ("event_" + juce::String (e) + "_time_sec", series (996, 0.005f, 0.002f, random));
        train->setProperty ("event_" + juce::String (e) + "_envelope_db", series (996, 0.0f, -0.06f, random));
    }

    measured->setProperty ("impulse_train", train.release());

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("trace_focus", "reverb");
    report->setProperty ("measured_behavior", measured.release());
    return toJsonText (report.release());
}

const std::vector<LibraryStateEntry>& fullLibrary()
{
    static std::vector<LibraryStateEntry> entries;

    if (! entries.empty())
        return entries;

    for (int i = 0; i < maxLibraryEntries; ++i)
    {
        LibraryStateEntry entry;
        entry.key = "Acme" + juce::String::charToString (0x1f) + "Hall Verb|Reverb Trace|reverb|Saved Trace|" + juce::String (i) + "|trace|1733990000123";
        entry.measurementKey = entry.key.upToLastOccurrenceOf ("|trace|", false, false);
        entry.target = "Hall Verb";
        entry.manufacturer = "acme";
        entry.label = juce::String::fromUTF8 ("Hall Verb \xe2\x80\xa2 Saved Trace ") + juce::String (i + 1);
        entry.stateLabel = "Saved Trace";
        entry.contextLabel = "Reverb Trace / reverb";
        entry.traceReport = reverbSizedReport (i);
        entry.savedAtMs = 1733990000123 + i;
        entries.push_back (std::move (entry));
    }

    return entries;
}

struct BenchFolder
{
    BenchFolder() { folder.createDirectory(); }
    ~BenchFolder() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brivolan-library-bench", {}, false);
    juce::File file = folder.getChildFile ("diagnostic-library.xml");
};

template <typename Fn>
void timeMedian (benchmark::State& state, const char* counter, Fn&& work)
{
    std::vector<double> seconds;

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        seconds.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    std::sort (seconds.begin(), seconds.end());
    state.counters[counter] = 1000.0 * seconds[seconds.size() / 2];
}

void saveFullLibrary (benchmark::State& state)
{
    const auto& entries = fullLibrary();
    BenchFolder where;
    DiagnosticLibraryStore store (where.file);
    store.entries() = entries;

    int renamed = 0;
    timeMedian (state, "saveMs", [&]
        {
            store.entries()[0].label = "renamed " + juce::String (++renamed); // a save writes what changed
            benchmark::DoNotOptimize (store.save()); });
    state.counters["fileMB"] = (double) where.file.getSize() / 1.0e6;
    state.counters["reportKB"] = (double) entries[0].traceReport.getNumBytesAsUTF8() / 1.0e3;
}

void loadFullLibrary (benchmark::State& state)
{
    const auto& entries = fullLibrary();
    BenchFolder where;
    DiagnosticLibraryStore saved (where.file);
    saved.entries() = entries;
    saved.save();

    timeMedian (state, "loadMs", [&]
        {
            DiagnosticLibraryStore fresh (where.file);
            benchmark::DoNotOptimize (fresh.getEntries().size()); });
}

/** How long the message thread was held at most: in its own CPU time, and by the wall clock. */
struct Block
{
    double cpuMs = 0.0, wallMs = 0.0;
};

struct MessageThreadTimes
{
    std::vector<double> cpu, wall; // per action, ms

    void add (Block block)
    {
        cpu.push_back (block.cpuMs);
        wall.push_back (block.wallMs);
    }

    static double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    }

    static double worst (const std::vector<double>& values) { return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()); }

    void report (benchmark::State& state, const juce::String& action) const
    {
        state.counters[(action + "MedianMs").toStdString()] = median (cpu);
        state.counters[(action + "WorstMs").toStdString()] = worst (cpu);
        state.counters[(action + "MedianWallMs").toStdString()] = median (wall);
        state.counters[(action + "WorstWallMs").toStdString()] = worst (wall);
    }
};

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/**
    The message thread's own CPU time in ms. Blocks are counted in it: on a loaded machine the
    wall clock of a slice also holds the time the thread waited for a core.
*/
double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * (double) now.tv_sec + 1.0e-6 * (double) now.tv_nsec;
}

/** Runs the message loop in 1 ms slices until `done`; the most one slice took (wall clock less the slice's 1 ms). */
template <typename Done>
Block longestCallbackUntil (Done&& done)
{
    Block longest;

    while (! done())
    {
        const auto cpuStart = threadCpuMs();
        const auto wallStart = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        longest.cpuMs = std::max (longest.cpuMs, threadCpuMs() - cpuStart);
        longest.wallMs = std::max (longest.wallMs, msSince (wallStart) - 1.0);
    }

    return longest;
}

/** The action's own call, then every callback until the store has taken its pass in: the longest of them. */
template <typename Action>
Block blockOf (DiagnosticLibraryStore& store, Action&& action)
{
    const auto revision = store.getRevision();
    const auto cpuStart = threadCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    action();
    const Block call { threadCpuMs() - cpuStart, msSince (wallStart) };
    const auto callbacks = longestCallbackUntil ([&]
        { return store.getRevision() != revision; });
    return { std::max (call.cpuMs, callbacks.cpuMs), std::max (call.wallMs, callbacks.wallMs) };
}

void messageThreadBlocks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& entries = fullLibrary();
    BenchFolder where;

    {
        DiagnosticLibraryStore writer (where.file);
        writer.entries() = entries;
        writer.save();
    }

    MessageThreadTimes saves, renames, deletions;

    for (auto _ : state)
    {
        DiagnosticLibraryStore store (where.file, {}, DiagnosticLibraryStore::Threading::background);

        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = threadCpuMs();
        store.load();
        state.counters["firstLoadCallMs"] = threadCpuMs() - cpuStart;
        const auto whileLoading = longestCallbackUntil ([&]
            { return store.isLoaded(); });
        state.counters["firstLoadWorstMs"] = whileLoading.cpuMs;
        state.counters["firstLoadWorstWallMs"] = whileLoading.wallMs;
        state.counters["firstLoadMs"] = msSince (start);

        for (int i = 0; i < 10; ++i)
        {
            saves.add (blockOf (store, [&]
                {
                    auto entry = entries[(size_t) i];
                    entry.key = "new " + juce::String (i);
                    store.append (std::move (entry));
                    store.save(); }));

            renames.add (blockOf (store, [&]
                {
                    store.entries()[(size_t) (40 + i)].label = "renamed " + juce::String (i);
                    store.save(); }));

            deletions.add (blockOf (store, [&]
                {
                    store.entries().erase (store.entries().begin() + 10);
                    store.save(); }));
        }

        store.flush();
        state.counters["entries"] = (double) store.entries().size();
    }

    saves.report (state, "save");
    renames.report (state, "rename");
    deletions.report (state, "delete");
    state.counters["fileMB"] = (double) where.file.getSize() / 1.0e6;
}

void writeSameBytesBaseline (benchmark::State& state)
{
    const auto& entries = fullLibrary();
    BenchFolder where;
    juce::MemoryOutputStream text;
    makeLibraryDocument (entries)->writeTo (text);

    timeMedian (state, "saveMs", [&]
        { benchmark::DoNotOptimize (replaceFileAtomically (where.file, text.getData(), text.getDataSize())); });
    state.counters["fileMB"] = (double) where.file.getSize() / 1.0e6;
}
} // namespace

BENCHMARK (saveFullLibrary)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (loadFullLibrary)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (messageThreadBlocks)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (writeSameBytesBaseline)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK_MAIN();
