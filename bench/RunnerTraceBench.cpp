#include <benchmark/benchmark.h>

#if BRIVOLAN_BENCH_RUNNER_TRACES
#include "report/FullTraceSchedule.h"
#include "report/TraceCatalogue.h"
#include "test_utils/ScopedHome.h"
#include "test_utils/TestUtils.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/*
    Whole traces as a user runs them from a shell: the headless runner (tools/brivolan_run of the
    same build) traces the fixture target set up as scripts/run.sh sets it up, one process per
    trace, start-up and the report's evaluation included. For every trace type at 48 and 192 kHz:
    "realTimeX" the program's length over the process's wall time, "seconds" that time and
    "peakMB" the process's peak resident memory (its maximum resident set), "cpuSeconds" the
    processor time it took on all its threads (less swayed by other work on the machine than the
    wall time, which it takes from the run: quote these figures with the load they ran under).
    Linux only.
*/

namespace
{
/** The fixture's settings for each trace type (as scripts/run.sh has them): something for the trace to measure. */
std::vector<std::string> fixtureSettings (int focus)
{
    switch (focus)
    {
        case traceFocusComp:
        case traceFocusMultibandComp: return { "Model=Compressor", "Comp Threshold=-30", "Comp Ratio=4", "Comp Attack=10", "Comp Release=100" };
        case traceFocusEq: return { "Model=EQ", "EQ Frequency=1000", "EQ Gain=6", "EQ Q=1.4" };
        case traceFocusDynamicEq: return { "Model=Dynamic EQ", "EQ Frequency=1000", "EQ Gain=6", "EQ Q=1.4", "EQ Threshold=-24" };
        case traceFocusLimiter: return { "Model=Limiter", "Limiter Ceiling=-1" };
        case traceFocusSaturation: return { "Model=Tanh" };
        case traceFocusReverb: return { "Model=Reverb", "Reverb RT60=1200", "Reverb Pre-delay=0" };
        default: return {};
    }
}

struct ChildRun
{
    bool succeeded = false;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    double peakMB = 0.0;
};

/** Runs `arguments` as a child process with its output thrown away; its wall time and peak resident memory. */
ChildRun runChild (const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy (&actions);

    if (! spawned)
        return run;

    int status = 0;
    rusage usage {};

    if (wait4 (child, &status, 0, &usage) != child)
        return run;

    run.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    run.peakMB = (double) usage.ru_maxrss / 1024.0; // kB
    const auto seconds = [] (const timeval& t)
    { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    run.cpuSeconds = seconds (usage.ru_utime) + seconds (usage.ru_stime);
    run.succeeded = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return run;
}

void runnerTraceOfFixture (benchmark::State& state)
{
    const auto focus = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const test_utils::ScopedHome home ("brivolan-runner-bench"); // the child's report goes there

    std::vector<std::string> arguments { BRIVOLAN_RUN_PATH, "trace", test_utils::fixtureBundle().getFullPathName().toStdString(), traceFocusKey (focus).toStdString() };

    for (const auto& setting : fixtureSettings (focus))
        arguments.insert (arguments.end(), { "--set", setting });

    arguments.insert (arguments.end(), { "--rate", std::to_string ((int) rate) });
    ChildRun run;

    for (auto _ : state)
        run = runChild (arguments);

    if (! run.succeeded)
        return state.SkipWithError ("the runner did not complete the trace");

    state.SetLabel (traceDisplayName (focus).toStdString() + " at " + std::to_string ((int) rate) + " Hz");
    state.counters["seconds"] = run.seconds;
    state.counters["realTimeX"] = fullTraceDurationSeconds (focus) / run.seconds;
    state.counters["peakMB"] = run.peakMB;
    state.counters["cpuSeconds"] = run.cpuSeconds;
}

void everyTraceTypeAtTwoRates (benchmark::internal::Benchmark* b)
{
    for (const auto rate : { 48000, 192000 })
        for (int focus = traceFocusComp; focus <= traceFocusReverb; ++focus)
            b->Args ({ focus, rate });
}
} // namespace

BENCHMARK (runnerTraceOfFixture)->Apply (everyTraceTypeAtTwoRates)->Iterations (1)->Unit (benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
