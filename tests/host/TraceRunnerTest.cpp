// The headless runner: a whole trace of a real target, and its clear errors.
#include "TraceRunner.h"
#include "MeasuredFigures.h"
#include "processor/trace/QuietWait.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceFolder.h"
#include "test_utils/ReportFigures.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <string>

namespace trace_runner_test
{
using test_utils::keysOf;

// Runs a Comp trace in this process through runFullTrace on the default fixture bundle, then
// checks three things in the report: its top-level sections in order, the parameters captured from
// plug-in A, and that the capture covers the program exactly.
TEST (TraceRunner, CompTraceOnTheFixtureWritesTheReport)
{
    // This one constant feeds both the options and the expected sample count below, so changing it
    // keeps the test consistent.
    constexpr double rate = 22050.0;
    // Emptied first so that the report file found afterwards, and the path printed for it, can
    // only come from this run.
    traceFolder().deleteRecursively();

    TraceRunOptions options;
    options.target = test_utils::fixtureBundle();
    options.traceType = "comp";
    options.sampleRate = rate;
    options.blockSize = 512;

    const auto result = runFullTrace (options);
    // The printed lines go into the failure message, so a run that stops early shows why.
    ASSERT_TRUE (result.completed) << result.lines.joinIntoString ("\n");
    ASSERT_TRUE (result.reportFile.existsAsFile());
    // The runner names the report it wrote by its full path somewhere in what it prints.
    EXPECT_TRUE (result.lines.joinIntoString ("\n").contains (result.reportFile.getFullPathName()));

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    // The comparison is of ordered arrays, so the report's sections must appear in exactly this
    // order. Adding, renaming or moving a section means updating this list.
    EXPECT_EQ (keysOf (report), juce::StringArray ({ "trace_metadata", "suggested_setting", "declared_setting", "captured_parameters", "measured_behavior", "raw_analysis", "classification", "summary_cards" }));

    // A's parameters as they stood: the fixture's own, in order, with their texts, then the
    // bypass that JUCE's VST3 wrapper gives every plug-in.
    const auto* parameters = report["captured_parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    // Four is the least there can be: the fixture's three parameters, then the wrapper's Bypass
    // after them.
    ASSERT_GE (parameters->size(), 4);
    EXPECT_EQ (parameters->getLast()["name"].toString(), "Bypass");
    // The fixture's parameters at their default settings. Each one's captured index must also
    // equal its position in the array.
    const char* names[] = { "Model", "Gain", "Delay" };
    const char* texts[] = { "Unity", "0", "0" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ ((int) (*parameters)[i]["index"], i);
        EXPECT_EQ ((*parameters)[i]["name"].toString(), names[i]);
        EXPECT_EQ ((*parameters)[i]["display_value"].toString(), texts[i]);
    }

    // The capture holds the whole program, once.
    const auto capture = report["raw_analysis"]["time_based_capture"];
    // The program's length in samples for the Comp focus at this rate. All three counts must equal
    // it, so the capture holds the whole program once: neither cut short nor taken twice.
    const auto programSamples = fullTraceRequiredSamples (traceFocusComp, rate);
    EXPECT_EQ ((juce::int64) capture["history_valid_samples"], programSamples);
    EXPECT_EQ ((juce::int64) capture["reference_trace_samples"], programSamples);
    EXPECT_EQ ((juce::int64) capture["measured_trace_samples"], programSamples);
}

// Each bad target or trace type must end the run unfinished, with an exit code other than
// traceRunCompleted, and with output whose first line is "error: " followed by the expected
// wording.
TEST (TraceRunner, ClearErrorsForBadTargetsAndTypes)
{
    const auto notAPlugin = test_utils::testHome().getChildFile ("not-a-plugin.vst3");
    // The file exists and has the bundle extension but holds only text. It therefore gets past the
    // check for a missing target and fails later, when loading, which is the third case's message.
    notAPlugin.replaceWithText ("just text");

    struct Case
    {
        juce::File target;
        const char* type;
        const char* expected;
    };
    const Case cases[] = {
        { test_utils::fixtureBundle(), "loudness", "unknown trace type \"loudness\"" },
        { test_utils::testHome().getChildFile ("missing.vst3"), "comp", "no target plug-in at" },
        { notAPlugin, "comp", "the target could not be loaded" },
    };

    for (const auto& c : cases)
    {
        TraceRunOptions options;
        options.target = c.target;
        options.traceType = c.type;
        const auto result = runFullTrace (options);
        EXPECT_FALSE (result.completed) << c.type;
        // Only "not completed" is required here. Bad command-line requests have their own code,
        // traceRunBadRequest, checked in a later test.
        EXPECT_NE (result.exitCode, traceRunCompleted) << c.type;
        // startsWith means the error must be the very first thing printed, with nothing before it.
        EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith (juce::String ("error: ") + c.expected)) << result.lines.joinIntoString ("\n");
    }

    // 20 ms of rendering plays a few seconds of the 203 s Comp program, never the whole of it.
    TraceRunOptions timingOut;
    timingOut.target = test_utils::fixtureBundle();
    timingOut.traceType = "comp";
    // The in-process time limit: on running out, the runner reports a time-out instead of a
    // finished trace.
    timingOut.timeLimitSeconds = 0.02;
    const auto result = runFullTrace (timingOut);
    EXPECT_FALSE (result.completed);
    EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith ("error: the trace timed out")) << result.lines.joinIntoString ("\n");
}

// The in-process command form starts at the bundle path, while the process form used further down
// starts with the verb "trace". The --set texts show that names and values are trimmed and names
// are matched whatever their case.
TEST (TraceRunner, SetsTheTargetsParametersAndTakesRateAndBlockSize)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    // Trimmed and matched regardless of case, " gain = -6.5 " sets Gain. At 16000 Hz a Delay of 96
    // works out to 96 / 16 = 6 ms of latency, which the last check expects.
    const auto result = runTraceCommand ({ fixture, "reverb", "--set", "Model=Gain Delay", "--set", " gain = -6.5 ", "--set", "Delay=96", "--rate", "16000", "--block", "256" }, juce::File());
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    // The --rate value must reach the report unchanged as its sample rate.
    EXPECT_EQ ((double) report["raw_analysis"]["sample_rate_hz"], 16000.0);

    // Maps each captured parameter's name to the text it displayed, so single parameters can be
    // checked by name.
    juce::StringPairArray shown;
    for (const auto& parameter : *report["captured_parameters"].getArray())
        shown.set (parameter["name"].toString(), parameter["display_value"].toString());

    EXPECT_EQ (shown["Model"], "Gain Delay");
    EXPECT_EQ (shown["Gain"], "-6.5") << "names are matched without regard to case";

    // The delay the settings gave reaches the report as the target announces it: through the
    // host's message loop, once its first blocks have run.
    EXPECT_NEAR ((double) report["raw_analysis"]["latency_ms"], 96.0 / 16.0, 1.0e-6);
}

// The same reverb trace runs twice, without and with two seconds of pink noise played first. The
// measured figures must match, and only the played run records a wait for quiet, which must end
// quiet.
TEST (TraceRunner, PlaysPinkNoiseThroughTheTargetBeforeTheTraceAsAHostWould)
{
    // A reverb that keeps its tail through its reset: the trace waits for it, and reads what it reads without.
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    // Shared by both runs, so the added --play-before is the only difference between them.
    const juce::StringArray arguments { fixture, "reverb", "--set", "Model=Reverb", "--set", "Reverb RT60=1200", "--set", "Ignore Reset=On", "--rate", "16000", "--block", "256" };
    const auto quiet = runTraceCommand (arguments, juce::File());
    // The first run also gives the baseline report that the played run is compared with.
    ASSERT_EQ (quiet.exitCode, traceRunCompleted) << quiet.lines.joinIntoString ("\n");
    const auto quietReport = juce::JSON::parse (quiet.reportFile.loadFileAsString());

    auto playing = arguments;
    playing.addArray ({ "--play-before", "2" });
    const auto played = runTraceCommand (playing, juce::File());
    ASSERT_EQ (played.exitCode, traceRunCompleted) << played.lines.joinIntoString ("\n");
    const auto playedReport = juce::JSON::parse (played.reportFile.loadFileAsString());

    // The second printed line describes the played noise. Only the part up to "its output" is
    // fixed; the level that follows depends on what the reverb put out.
    EXPECT_EQ (played.lines[1].upToFirstOccurrenceOf ("its output", true, false), "Played before: 2.00 s of pink noise at -18 dBFS RMS through the target; its output")
        << played.lines.joinIntoString ("\n");
    EXPECT_TRUE (played.lines[1].endsWith (" dBFS RMS in the last second")) << played.lines[1];
    // Every figure the reverb focus measures must be the same with and without the noise, so
    // nothing the noise left behind shows up in the measurements.
    test_utils::expectSameFigures (traceFocusReverb, playedReport, quietReport, "--play-before 2");
    // With no noise played first there is nothing to wait for, and the report leaves the
    // quiet_before_trace entry out.
    EXPECT_TRUE (quietReport["raw_analysis"]["quiet_before_trace"].isVoid());
    const auto wait = playedReport["raw_analysis"]["quiet_before_trace"];
    ASSERT_TRUE (wait.isObject()) << played.lines.joinIntoString ("\n");
    // "quiet" means the tail fell below the wait's threshold and stayed there before the trace
    // began.
    EXPECT_EQ (wait["outcome"].toString(), "quiet");
    EXPECT_GT ((double) wait["waited_ms"], QuietWait::holdMs + 500.0) << "the tail's fall, then the quiet it holds";
}

// Each malformed command must end with traceRunBadRequest and the exact message. The last report's
// modification time must also stay the same, which shows that no trace ran.
TEST (TraceRunner, BadRequestsEndWithExitCodeTwoBeforeAnyTrace)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

    // The messages give the allowed ranges (rate 8000 to 384000 Hz, block 16 to 8192 samples,
    // stall 0.1 to 3600 s, played-before noise 0 to 600 s). They list the target's parameter
    // names, and where a text can't be taken they say what the parameter would read instead.
    const Case cases[] = {
        { { fixture, "eq", "--set", "Volume=3" }, "the target has no parameter \"Volume\"; its parameters are Model, Gain, Delay" },
        { { fixture, "eq", "--set", "Model=Banana" }, "the parameter \"Model\" cannot take \"Banana\" (it would read \"Unity\")" },
        { { fixture, "eq", "--set", "Gain=loud" }, "the parameter \"Gain\" cannot take \"loud\"" },
        { { fixture, "eq", "--set", "Gain=100" }, "the parameter \"Gain\" cannot take \"100\" (it would read \"24\")" },
        { { fixture, "eq", "--set", "Gain" }, "--set needs \"Name=text\"" },
        { { fixture, "eq", "--rate", "fast" }, "--rate needs a sample rate in Hz, such as 48000, not \"fast\"" },
        { { fixture, "eq", "--rate", "0" }, "the rate must be 8000 to 384000 Hz, not 0" },
        { { fixture, "eq", "--rate" }, "--rate needs a sample rate in Hz" },
        { { fixture, "eq", "--block", "12.5" }, "--block needs a block size in samples, such as 512, not \"12.5\"" },
        { { fixture, "eq", "--block", "100000" }, "the block size must be 16 to 8192 samples, not 100000" },
        { { fixture, "eq", "--stall", "0" }, "--stall needs the seconds a target may stay in one block, 0.1 to 3600, not \"0\"" },
        { { fixture, "eq", "--stall" }, "--stall needs the seconds" },
        { { fixture, "eq", "--play-before", "-1" }, "--play-before needs the seconds of pink noise to play through the target first, 0 to 600, not \"-1\"" },
        { { fixture, "eq", "--play-before", "601" }, "--play-before needs the seconds of pink noise to play through the target first, 0 to 600, not \"601\"" },
        { { fixture, "eq", "--play-before", "1.2.3" }, "--play-before needs the seconds of pink noise to play through the target first, 0 to 600, not \"1.2.3\"" },
        { { fixture, "eq", "--stall", "1.2.3" }, "--stall needs the seconds a target may stay in one block, 0.1 to 3600, not \"1.2.3\"" },
        { { fixture, "eq", "--tempo", "120" }, "unknown option \"--tempo\" (--set, --rate, --block, --stall or --play-before)" },
        { { fixture, "loudness" }, "unknown trace type \"loudness\"" },
    };

    for (const auto& c : cases)
    {
        // Read before each command so that any write to the report during that command shows up as
        // a changed time.
        const auto before = lastTraceReportFile().getLastModificationTime();
        const auto result = runTraceCommand (c.arguments, juce::File());
        EXPECT_EQ (result.exitCode, traceRunBadRequest) << c.arguments.joinIntoString (" ");
        // Like the target errors, the request error must be the first line printed.
        EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith (juce::String ("error: ") + c.expected)) << result.lines.joinIntoString ("\n");
        EXPECT_EQ (lastTraceReportFile().getLastModificationTime(), before) << "nothing was traced";
    }
}

namespace
{
/** How a run of the runner's own process ended. */
struct ProcessRun
{
    // Stays false when the process never started or was still running when the minute was up.
    bool finished = false;
    // Read from the framework after the loop below ends, whether the process ended by itself or
    // was killed.
    juce::uint32 exitCode = 0;
    juce::String output;
    // Wall time from just before the start until polling stopped; the tests use it to bound how
    // long a stuck run takes to end.
    double seconds = 0.0;
};

/**
    Runs the runner as a user does (a stuck target's thread cannot be taken back, so the runner
    ends its own process), with `environment` set for it alone; `whileRunning` is called every
    few milliseconds until it ends. Killed after a minute: a run that never ends fails, and hangs nothing.
*/
ProcessRun runRunnerProcess (const juce::StringArray& arguments, const std::map<std::string, std::string>& environment = {}, const std::function<void()>& whileRunning = {})
{
    // The child takes its environment from this process when it starts, so the variables are set
    // only around the start and removed again straight after.
    for (const auto& [name, value] : environment)
        setenv (name.c_str(), value.c_str(), 1);

    juce::ChildProcess runner;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The runner executable's path, given to the build, followed by the arguments as a user would
    // type them.
    juce::StringArray command { BRIVOLAN_RUN_PATH };
    command.addArray (arguments);
    const auto started = runner.start (command);

    for (const auto& [name, value] : environment)
        unsetenv (name.c_str());

    ProcessRun run;

    if (! started)
        return run;

    // Asked once after the end: the framework reads the exit code only when it sees the end.
    auto running = true;

    // The assignment records the last answer. When the minute runs out, the loop exits with
    // running still true, which marks the run as unfinished.
    while ((running = runner.isRunning()) && juce::Time::getMillisecondCounterHiRes() - start < 60000.0)
    {
        if (whileRunning)
            whileRunning();

        juce::Thread::sleep (5);
    }

    run.finished = ! running;
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    if (! run.finished)
        runner.kill();

    run.output = runner.readAllProcessOutput();
    run.exitCode = runner.getExitCode();
    return run;
}
} // namespace

// Each case leaves a target stuck in a block and gives it one second. The runner must end itself
// with traceRunFailed, say where the target stuck, write no report, leave the earlier report as it
// was, and leave state that reads "Timed out".
TEST (TraceRunner, ATargetThatNeverReturnsFromABlockOfTheTraceEndsTheRunNamingWhereAndTheFilesSaySo)
{
    // Stuck in the wait for quiet (the "Hang" model's first block), and partway into the
    // program (a hang file made once the trace folder shows the program under way).
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    // While this file exists, fixture instances given its path through FIXTURE_TARGET_HANG_FILE
    // wait inside a block.
    const auto hangFile = test_utils::testHome().getChildFile ("hang-from-now-on");
    // Planted before each run, so the test can show that a stuck run leaves the earlier report
    // untouched.
    const juce::String earlierReport = "{\"left\": \"by an earlier run\"}";

    struct Case
    {
        juce::StringArray arguments;
        bool hangMidProgram;
        std::regex expected;
    };

    // In the second case the expression's first group captures how many seconds into the program
    // the target stuck, with two decimals, so the number itself can be checked.
    const Case cases[] = {
        { { "trace", fixture, "comp", "--set", "Model=Hang", "--stall", "1" },
            false,
            std::regex (R"(error: the target has not returned from a block for 1\.0 s, in the wait for it to fall quiet before the trace's program; the trace is stopped)") },
        { { "trace", fixture, "comp", "--rate", "192000", "--stall", "1" },
            true,
            std::regex (R"(error: the target has not returned from a block for 1\.0 s, ([0-9]+\.[0-9]{2}) s into the trace's program; the trace is stopped)") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        // Each case starts with no hang file, a fresh trace folder and the earlier report in
        // place.
        hangFile.deleteFile();
        traceFolder().deleteRecursively();
        ASSERT_TRUE (traceFolder().createDirectory().wasOk());
        ASSERT_TRUE (lastTraceReportFile().replaceWithText (earlierReport));

        // Only the mid-program case makes the hang file. It waits until the debug state shows
        // progress above zero, then creates the file once, so the target sticks after the program
        // has started.
        const auto run = runRunnerProcess (c.arguments, { { "FIXTURE_TARGET_HANG_FILE", hangFile.getFullPathName().toStdString() } }, [&]
            {
                if (c.hangMidProgram && ! hangFile.exists() && (double) test_utils::readJsonFile (traceDebugStateFile())["trace_progress"] > 0.0)
                    hangFile.create(); });

        ASSERT_TRUE (run.finished) << "still running after a minute: " << run.output;
        // getExitCode gives an unsigned value, so the runner's code is cast to match.
        EXPECT_EQ (run.exitCode, (juce::uint32) traceRunFailed);
        const auto printed = run.output.toStdString();
        std::smatch found;
        EXPECT_TRUE (std::regex_search (printed, found, c.expected)) << run.output;

        // The group exists only when the search matched. The guard keeps a failed match from being
        // read as a number.
        if (c.hangMidProgram && found.size() > 1)
        {
            EXPECT_GT (std::stod (found[1].str()), 0.0) << "stuck after the program's start, and told so";
        }

        EXPECT_FALSE (run.output.contains ("Report:")) << run.output;
        EXPECT_EQ (lastTraceReportFile().loadFileAsString(), earlierReport) << "the earlier report is left as it was";
        // A one-second stall plus loading must end well inside this bound. A run that waits far
        // longer than its stall fails here.
        EXPECT_LT (run.seconds, 15.0);

        // What the run leaves says how the trace ended: given up on, not still running.
        const auto state = test_utils::readJsonFile (traceDebugStateFile());
        // The state file written for the trace must show it given up on: not running, not
        // complete, and labelled "Timed out".
        EXPECT_FALSE ((bool) state["trace_running"]) << juce::JSON::toString (state);
        EXPECT_FALSE ((bool) state["trace_complete"]);
        EXPECT_EQ (state["trace_state_label"].toString(), "Timed out");
    }

    hangFile.deleteFile();
}

// A trace that runs past its time limit in this process leaves the same "Timed out" state as one
// whose target stalls, so the files read the same either way.
TEST (TraceRunner, ATraceOutOfTimeIsLeftTimedOutInItsFiles)
{
    TraceRunOptions options;
    options.target = test_utils::fixtureBundle();
    options.traceType = "reverb";
    options.timeLimitSeconds = 0.01;

    const auto result = runFullTrace (options);
    EXPECT_EQ (result.exitCode, traceRunFailed);
    EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith ("error: the trace timed out after ")) << result.lines.joinIntoString ("\n");

    const auto state = test_utils::readJsonFile (traceDebugStateFile());
    EXPECT_FALSE ((bool) state["trace_running"]) << juce::JSON::toString (state);
    EXPECT_EQ (state["trace_state_label"].toString(), "Timed out");
}

TEST (TraceRunner, ATargetStuckWhileItLoadsEndsTheRunNamingTheStep)
{
    // A module that never returns from its module entry, its factory or the making of its
    // component, for the trace and the host check alike; an earlier report stays as it was.
    const auto stuckModule = juce::File (BRIVOLAN_STUCK_MODULE_PATH).getFullPathName();
    const juce::String earlierReport = "{\"left\": \"by an earlier run\"}";
    const std::pair<const char*, const char*> steps[] = {
        { "entry", "its module entry (ModuleEntry)" },
        { "factory", "its factory (GetPluginFactory)" },
        { "component", "making its component" },
    };
    // Both commands that load a module, each with the subject its message names. Combined with a
    // step, one expected text is "error: the target has not returned from its factory
    // (GetPluginFactory) for 1.0 s; the run is stopped".
    const std::pair<juce::StringArray, juce::String> commands[] = {
        { { "trace", stuckModule, "comp", "--stall", "1" }, "error: the target has not returned from " },
        { { "check", stuckModule, "--stall", "1" }, "error: the plug-in has not returned from " },
    };

    // Planted once for all six runs. Each run must leave the report as it found it, so any run
    // that wrote would fail every check after it.
    ASSERT_TRUE (traceFolder().createDirectory().wasOk());
    ASSERT_TRUE (lastTraceReportFile().replaceWithText (earlierReport));

    for (const auto& [step, named] : steps)
    {
        for (const auto& [arguments, subject] : commands)
        {
            SCOPED_TRACE (arguments[0] + " stuck at " + step);
            // The step is passed only to this child, through its environment.
            const auto run = runRunnerProcess (arguments, { { "STUCK_MODULE_STEP", step } });
            const auto stopped = arguments[0] == "trace" ? "the run is stopped" : "the check is stopped";

            ASSERT_TRUE (run.finished) << "still running after a minute: " << run.output;
            EXPECT_EQ (run.exitCode, (juce::uint32) traceRunFailed);
            EXPECT_TRUE (run.output.contains (subject + named + " for 1.0 s; " + stopped)) << run.output;
            EXPECT_FALSE (run.output.contains ("Report:")) << run.output;
            EXPECT_EQ (lastTraceReportFile().loadFileAsString(), earlierReport);
            // One second of stall plus starting the process and loading the module; a run that
            // ignored the stall time would go past this.
            EXPECT_LT (run.seconds, 10.0) << "a 1 s stall and the start of the process";
        }
    }
}

// The "Huge" model drives the output past +60 dBFS. The runner must refuse to read that output as
// a near-unity gain, print no static curve, and count every frame beyond the limit in a notice and
// in the report.
TEST (TraceRunner, OutputBeyondSixtyDbfsIsFlaggedAndNotReadAsUnity)
{
    TraceRunOptions options;
    options.target = test_utils::fixtureBundle();
    options.traceType = "comp";
    options.sampleRate = 22050.0;
    options.settings = { { "Model", "Huge" } };

    const auto result = runFullTrace (options);
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    const auto printed = result.lines.joinIntoString ("\n");
    EXPECT_FALSE (printed.contains ("close to unity")) << printed;
    // The last printed line gives no measured figure and points back to the notice.
    EXPECT_TRUE (result.lines[result.lines.size() - 1].endsWith ("[measured] none: the target's output could not be read (see the notice above)")) << printed;
    EXPECT_FALSE (printed.contains ("Static curve: ratio")) << printed;

    // Counted in frames of the stereo target's output, each once: one per sample of the program.
    const auto frames = fullTraceRequiredSamples (traceFocusComp, options.sampleRate);
    // Every frame of the program is over the limit, so the count equals the program's length at
    // 22050 Hz.
    EXPECT_TRUE (printed.contains ("[notice] Output beyond +60 dBFS: In " + juce::String (frames) + " of its output frames (a frame is one sample of each output channel)")) << printed;
    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    EXPECT_TRUE ((bool) report["raw_analysis"]["output_over_limit"]);
    EXPECT_EQ ((juce::int64) report["raw_analysis"]["output_over_limit_samples"], frames);
    // The classification carries the over-limit flag too, so readers of the report alone see it.
    EXPECT_TRUE (test_utils::textsOf (report["classification"]).contains ("output_over_limit"));
}

// A compressor set to a ratio of 4 must end the printed output with its static curve, then a
// short-burst line. A report without figures must produce wording for every focus, not empty or
// invented numbers.
TEST (TraceRunner, EndsWithTheFiguresTheTraceMeasured)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const auto result = runTraceCommand ({ fixture, "comp", "--set", "Model=Compressor", "--set", "Comp Ratio=4", "--rate", "22050" }, juce::File());
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    // Second-to-last line; the short-burst line follows it as the last.
    const auto staticCurve = result.lines[result.lines.size() - 2];
    EXPECT_TRUE (staticCurve.startsWith ("  [measured] Static curve: ratio 4.0")) << staticCurve;
    EXPECT_TRUE (staticCurve.contains ("above a threshold of -")) << staticCurve;
    EXPECT_TRUE (result.lines[result.lines.size() - 1].startsWith ("  [measured] Short burst: ")) << result.lines[result.lines.size() - 1];

    // A report without the figures says so in words, whatever the trace type.
    for (int focus = 0; focus < 7; ++focus)
        for (const auto& line : measuredFigureLines (focus, juce::var (new juce::DynamicObject())))
            EXPECT_TRUE (line.contains ("not measured") || line.contains ("not reliable")) << focus << ": " << line;
}

namespace
{
// Returns the shell's status for the command; the callers treat anything but zero as refusal.
int runShell (const juce::String& command)
{
    return std::system (command.toRawUTF8());
}

// Wraps the path in single quotes for the shell, turning each quote inside it into '\'' (close,
// escaped quote, reopen). For example it's becomes 'it'\''s'.
juce::String quotedPath (const juce::File& file)
{
    return "'" + file.getFullPathName().replace ("'", "'\\''") + "'";
}

/**
    Hostile places for the trace folder under the test's HOME, each undone before the next and
    at the end: immutable folders (chattr), small full file systems (tmpfs, which needs the
    right to mount), files where folders go.
*/
struct HostileConfig
{
    HostileConfig() { undo(); }
    ~HostileConfig() { undo(); }

    // Under the test's HOME, so the hostile places never touch the real user's configuration.
    juce::File config() const { return test_utils::testHome().getChildFile (".config"); }

    void undo()
    {
        // Flags are cleared before anything is deleted, because an immutable folder can't be
        // removed. Errors are thrown away since undo also runs when nothing was made.
        for (auto it = immutable.rbegin(); it != immutable.rend(); ++it)
            runShell ("chattr -i " + quotedPath (*it) + " 2>/dev/null");

        // Unmounted in the reverse order of mounting, then the mount points go with .config below.
        for (auto it = mounted.rbegin(); it != mounted.rend(); ++it)
            runShell ("umount " + quotedPath (*it) + " 2>/dev/null");

        immutable.clear();
        mounted.clear();
        config().deleteRecursively();
    }

    /** Empty when `folder` is now immutable, else why not. */
    juce::String makeImmutable (const juce::File& folder)
    {
        // Fails without the right privilege or on a file system without the flag; the reason
        // returned makes the caller skip the case.
        if (runShell ("chattr +i " + quotedPath (folder) + " 2>/dev/null") != 0)
            return "the file system does not let chattr make " + folder.getFullPathName() + " immutable";

        // Recorded before the probe, so undo clears the flag even when the probe shows the folder
        // is still writable.
        immutable.push_back (folder);

        // Written through, the folder is no hostile place: as root only the flag stops writes.
        if (folder.getChildFile ("probe").create().wasOk())
        {
            // The probe is removed so the folder's contents stay as the case set them up.
            folder.getChildFile ("probe").deleteFile();
            return "an immutable folder still takes files here";
        }

        return {};
    }

    /** Empty when a full 64 KiB file system is mounted at `folder` (made first), else why not. */
    juce::String mountFullFilesystem (const juce::File& folder, const juce::String& keep = {})
    {
        // The mount point must exist before mount can use it.
        folder.createDirectory();

        if (runShell ("mount -t tmpfs -o size=64k tmpfs " + quotedPath (folder) + " 2>/dev/null") != 0)
            return "mounting a small file system needs privileges this run does not have";

        // Recorded at once, so undo unmounts it even if the steps below give up.
        mounted.push_back (folder);

        // The old report goes in before the filler, while there is still room for it.
        if (keep.isNotEmpty() && ! folder.getChildFile ("last_trace_report.json").replaceWithText (keep))
            return "the old report did not fit";

        // Filled to its last block.
        juce::FileOutputStream filler (folder.getChildFile ("filler"));
        // 4096 bytes, zeroed by the second argument.
        const juce::HeapBlock<char> zeros (4096, true);

        // Writes stop when a write fails because the file system is full, or at 1 MiB if writes
        // never fail. Flushing after each block makes the data take space on the file system
        // during the loop, not just sit in the stream's buffer.
        while (filler.openedOk() && filler.write (zeros, 4096) && filler.getPosition() < (1 << 20))
            filler.flush();

        return {};
    }

    std::vector<juce::File> immutable, mounted;
};
} // namespace

// Each hostile place either can't be made here, and is printed as skipped, or it must make the run
// fail. A failed run names no report file, says the report was not saved and why, still prints its
// summary cards, and leaves any old report as it was. A writable folder at the end shows the run
// does succeed otherwise.
TEST (TraceRunner, AReportThatCannotBeWrittenFailsTheRunAndNoFileIsPassedOffAsIt)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const juce::StringArray arguments { fixture, "reverb", "--rate", "8000" };
    const juce::String oldReport = "{\"left\": \"by an earlier run\"}";
    HostileConfig hostile;
    const auto config = hostile.config();
    // The expected causes below assume the trace folder lies under .config and then Application
    // Support.
    const auto support = config.getChildFile ("Application Support");
    const auto folder = traceFolder();
    const auto report = lastTraceReportFile();

    struct Case
    {
        const char* what;
        // An empty text means the place was made. A non-empty one says why it could not be, and
        // the case is skipped.
        std::function<juce::String()> make; // empty, or why the place cannot be made here
        // The operating system's wording differs with the place and the rights of the run, so any
        // one of these texts will do.
        juce::StringArray causes; // one of them is named
        // Only these cases check afterwards that the old report survived.
        bool oldReportThere;
    };

    const Case cases[] = {
        { "the trace folder immutable, an old report in it", [&]
            {
                folder.createDirectory();
                report.replaceWithText (oldReport);
                return hostile.makeImmutable (folder); },
            { "operation not permitted", "permission denied" },
            true },
        { ".config immutable", [&]
            {
                config.createDirectory();
                return hostile.makeImmutable (config); },
            { "operation not permitted", "permission denied" },
            false },
        { ".config a file", [&]
            { return config.replaceWithText ("x") ? juce::String() : "no file"; },
            { "/.config is a file, not a folder" },
            false },
        { "Application Support a file", [&]
            {
                config.createDirectory();
                return support.replaceWithText ("x") ? juce::String() : "no file"; },
            { "/Application Support is a file, not a folder" },
            false },
        { "the trace folder a file", [&]
            {
                support.createDirectory();
                return folder.replaceWithText ("x") ? juce::String() : "no file"; },
            { "/Brivolan is a file, not a folder" },
            false },
        { "a full small file system as the trace folder, an old report in it", [&]
            {
                support.createDirectory();
                return hostile.mountFullFilesystem (folder, oldReport); },
            { "no space left on device", "fit on the disk" },
            true },
        { "a full small file system as .config", [&]
            { return hostile.mountFullFilesystem (config); },
            { "no space left on device", "fit on the disk" },
            false },
        { "a folder, not empty, at the report's path", [&]
            { return report.getChildFile ("keep").create().wasOk() ? juce::String() : "no folder"; },
            { report.getFullPathName() + ": a folder stands in its place" },
            false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from no .config, so what one case made never shapes the next.
        hostile.undo();

        // chattr and mount need privileges that a run may not have. Such a case is skipped with
        // its reason printed, not failed.
        if (const auto refused = c.make(); refused.isNotEmpty())
        {
            std::cout << "[ SKIPPED  ] " << c.what << ": " << refused << std::endl;
            continue;
        }

        const auto result = runTraceCommand (arguments, juce::File());
        const auto printed = result.lines.joinIntoString ("\n");
        EXPECT_EQ (result.exitCode, traceRunFailed) << printed;
        EXPECT_FALSE (result.completed);
        // An empty File: the run must not name any file as its report, the old one included.
        EXPECT_EQ (result.reportFile, juce::File()) << "no file is named as the report";
        EXPECT_FALSE (printed.contains ("Report:")) << printed;
        EXPECT_TRUE (printed.contains ("error: the report was not saved (")) << printed;
        EXPECT_TRUE (printed.contains (report.getFullPathName() + " does not hold this run's report")) << printed;
        // Compared regardless of case, since the system's error text may be capitalised
        // differently.
        EXPECT_TRUE (std::any_of (c.causes.begin(), c.causes.end(), [&printed] (const juce::String& cause)
            { return printed.containsIgnoreCase (cause); }))
            << "names its cause: " << printed;
        // Saving failed but the trace itself finished, so its findings are still printed.
        EXPECT_TRUE (printed.contains ("Summary cards: ")) << "what the trace found is still printed";

        if (c.oldReportThere)
        {
            EXPECT_EQ (report.loadFileAsString(), oldReport) << "the earlier report is left as it was";
        }
    }

    // A writable folder with an old report: replaced by this run's, and named.
    hostile.undo();
    // A writable folder that holds an old report: this run must replace it and name it as its
    // report.
    folder.createDirectory();
    report.replaceWithText (oldReport);
    const auto written = runTraceCommand (arguments, juce::File());
    ASSERT_EQ (written.exitCode, traceRunCompleted) << written.lines.joinIntoString ("\n");
    EXPECT_EQ (written.reportFile, report);
    EXPECT_TRUE (written.lines.contains ("Report: " + report.getFullPathName()));
    // The report's focus shows that the file now holds this run's reverb trace, not the old text.
    EXPECT_EQ (juce::JSON::parse (report.loadFileAsString())["trace_metadata"]["focus"].toString(), "reverb");
}

// Stages outside the trace's program that hand blocks to a target must also stop within the stall
// time: the noise played before a trace, and the host check.
TEST (TraceRunner, EveryStageThatHandsATargetBlocksEndsWithinTheStallTime)
{
    // A target stuck in the played-before noise's first block (the "Hang" model), and in the host
    // check's first block (a hang file every fixture instance waits on).
    const auto hangFile = test_utils::testHome().getChildFile ("hang-while-this-exists");
    // Made before both cases, but only the check case passes its path to the child.
    ASSERT_TRUE (hangFile.create().wasOk());

    struct Case
    {
        juce::StringArray arguments;
        bool hangFileSet;
        const char* expected;
    };

    // The check's message says it stuck in one-sample blocks at 44100 Hz, so that is where the
    // check's first block goes.
    const Case cases[] = {
        { { BRIVOLAN_RUN_PATH, "trace", test_utils::fixtureBundle().getFullPathName(), "comp", "--set", "Model=Hang", "--play-before", "1", "--stall", "1" },
            false,
            "error: the target has not returned from a block for 1.0 s, 0.00 s into the noise played before the trace; the run is stopped" },
        { { BRIVOLAN_RUN_PATH, "check", test_utils::fixtureBundle().getFullPathName(), "--stall", "1" },
            true,
            "error: the plug-in has not returned from a block for 1.0 s, in blocks of 1 samples at 44100 Hz; the check is stopped" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));

        // The trace case sticks through its Hang model; only the check needs the hang file to
        // stick.
        if (c.hangFileSet)
            setenv ("FIXTURE_TARGET_HANG_FILE", hangFile.getFullPathName().toRawUTF8(), 1);

        juce::ChildProcess runner;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto started = runner.start (c.arguments);
        // Removed before the assertion, so a failed start doesn't leave the variable set for later
        // tests.
        unsetenv ("FIXTURE_TARGET_HANG_FILE");
        ASSERT_TRUE (started);

        // Waited for before its output is read: a run that never ends would hold the read for ever.
        const auto finished = runner.waitForProcessToFinish (60000);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        if (! finished)
            runner.kill();

        const auto output = runner.readAllProcessOutput();

        // Asserted only after the output is read, so the failure message can show it.
        ASSERT_TRUE (finished) << "still running after 60 s: " << output;
        EXPECT_EQ (runner.getExitCode(), (juce::uint32) traceRunFailed);
        EXPECT_TRUE (output.contains (c.expected)) << output;
        std::cout << "ended after " << seconds << " s (a 1 s stall, and the loading before it)" << std::endl;
        // Loading comes before the one-second stall, which this bound allows for.
        EXPECT_LT (seconds, 30.0);
    }

    hangFile.deleteFile();
}

namespace
{
/** Every "<number> dBFS" in `text` whose number is not the level of a finite output (600 stands in for a non-finite one), or "inf"/"nan" as a level. */
std::vector<std::string> madeUpLevels (const juce::String& text)
{
    std::vector<std::string> found;
    // A number, or inf, nan or -inf, followed by optional spaces and "dBFS", matched whatever the
    // case.
    const std::regex level (R"(([-+]?[0-9.]+|inf|nan|-inf)\s*dBFS)", std::regex::icase);
    const auto plain = text.toStdString();

    for (auto it = std::sregex_iterator (plain.begin(), plain.end(), level); it != std::sregex_iterator(); ++it)
    {
        const auto number = (*it)[1].str();
        // The text before the unit, turned into a number for the range checks below.
        const auto value = std::strtod (number.c_str(), nullptr);

        // Flagged when the text holds an inf or nan spelling, isn't finite, or is above 100. For
        // example "600 dBFS" is flagged, while "-18 dBFS" is not.
        if (number.find_first_of ("iInN") != std::string::npos || ! std::isfinite (value) || value > 100.0)
            found.push_back (it->str());
    }

    return found;
}
} // namespace

// With the fixture told to put out NaN or infinity, neither printed text nor report may give that
// output a dBFS level or call it silent. The wait for quiet must record the output as not finite,
// with no levels.
TEST (TraceRunner, OutputThatIsNoNumberIsNamedSoAndGivenNoLevel)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();

    for (const char* fault : { "nan", "inf" })
    {
        SCOPED_TRACE (fault);
        // Set only around the in-process run, where the fixture instances read it, so later tests
        // get normal output.
        setenv ("FIXTURE_TARGET_OUTPUT_FAULT", fault, 1);
        const auto result = runTraceCommand ({ fixture, "reverb", "--rate", "8000", "--play-before", "0.5" }, juce::File());
        unsetenv ("FIXTURE_TARGET_OUTPUT_FAULT");
        ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

        const auto printed = result.lines.joinIntoString ("\n");
        const auto reportText = result.reportFile.loadFileAsString();
        const auto report = juce::JSON::parse (reportText);

        // At --rate 8000 the last second holds 8000 samples, and every one of them was not a
        // finite number.
        EXPECT_TRUE (result.lines[1].endsWith ("dBFS RMS through the target; 8000 of the 8000 samples of its 2 output channels not finite numbers (NaN or infinity) in the last second")) << result.lines[1];
        // Google Test builds the message only when the check fails, so front() is reached only
        // when the list has an entry.
        EXPECT_TRUE (madeUpLevels (printed).empty()) << madeUpLevels (printed).front() << " in " << printed;
        EXPECT_FALSE (printed.containsIgnoreCase ("silent")) << printed;

        const auto wait = report["raw_analysis"]["quiet_before_trace"];
        EXPECT_EQ (wait["outcome"].toString(), "not_quiet");
        // Not-finite output has no level to record, so both level entries are left out, not filled
        // with a number.
        EXPECT_TRUE (wait["from_level_dbfs"].isVoid()) << juce::JSON::toString (wait);
        EXPECT_TRUE (wait["end_level_dbfs"].isVoid()) << juce::JSON::toString (wait);
        EXPECT_TRUE ((bool) wait["output_not_finite"]);

        juce::String cards;
        for (const auto& card : *report["summary_cards"].getArray())
            cards << card["title"].toString() << ": " << card["detail"].toString() << "\n";

        // The summary cards must describe the not-finite output in words, for the time the wait
        // lasted.
        EXPECT_TRUE (cards.contains (" s of silence the target still put out samples that were not finite numbers (NaN or infinity) (not finite when the trace began to wait)")) << cards;
        EXPECT_TRUE (madeUpLevels (cards).empty()) << cards;

        // Frames of the stereo target's output, each counted once: one for each sample of the program.
        const auto frames = fullTraceRequiredSamples (traceFocusReverb, 8000.0);
        // Every frame of the reverb program at 8000 Hz was not finite, each counted once.
        EXPECT_EQ ((juce::int64) report["raw_analysis"]["non_finite_output_samples"], frames);
        EXPECT_TRUE (cards.contains ("Output not finite: In " + juce::String (frames) + " of its output frames")) << cards;
    }
}

// A wait that starts on a silent block but ends with the tail still audible must be reported as
// not quiet, in the report, its classification and the printed text.
TEST (TraceRunner, AWaitThatEndsNotQuietIsToldThoughItsFirstBlockWasSilent)
{
    // A 10 s reverb whose 250 ms pre-delay leaves the wait's first block silent; 0.1 s of noise
    // before leaves it still audible after the 20 s the wait may last.
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const auto result = runTraceCommand ({ fixture, "reverb", "--set", "Model=Reverb", "--set", "Reverb RT60=10000", "--set", "Reverb Pre-delay=250", "--set", "Ignore Reset=On", "--rate", "16000", "--play-before", "0.1" }, juce::File());
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    const auto wait = report["raw_analysis"]["quiet_before_trace"];
    ASSERT_TRUE (wait.isObject()) << result.lines.joinIntoString ("\n");
    EXPECT_EQ (wait["outcome"].toString(), "not_quiet");
    // The wait's starting level is taken from its first block, which the pre-delay left below the
    // quiet threshold.
    EXPECT_LT ((double) wait["from_level_dbfs"], QuietWait::quietDbfs) << "the first block was silent";
    // By the end the tail had risen above the threshold and stayed there, so the outcome is
    // "not_quiet".
    EXPECT_GT ((double) wait["end_level_dbfs"], QuietWait::quietDbfs);
    EXPECT_TRUE (test_utils::textsOf (report["classification"]).contains ("target_not_quiet"));
    // The printed notice must say the output was silent when the wait began, so an audible end
    // isn't read as the output being audible all along.
    EXPECT_TRUE (result.lines.joinIntoString ("\n").contains ("(silent when the trace began to wait)")) << result.lines.joinIntoString ("\n");
}
} // namespace trace_runner_test
