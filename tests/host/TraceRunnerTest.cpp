// The headless runner: a whole trace of a real target, and its clear errors.
#include "TraceRunner.h"
#include "MeasuredFigures.h"
#include "processor/trace/QuietWait.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceFolder.h"
#include "test_utils/ReportFigures.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

using test_utils::keysOf;

TEST (TraceRunner, CompTraceOnTheFixtureWritesTheReport)
{
    constexpr double rate = 22050.0;
    traceFolder().deleteRecursively();

    TraceRunOptions options;
    options.target = test_utils::fixtureBundle();
    options.traceType = "comp";
    options.sampleRate = rate;
    options.blockSize = 512;

    const auto result = runFullTrace (options);
    ASSERT_TRUE (result.completed) << result.lines.joinIntoString ("\n");
    ASSERT_TRUE (result.reportFile.existsAsFile());
    EXPECT_TRUE (result.lines.joinIntoString ("\n").contains (result.reportFile.getFullPathName()));

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    EXPECT_EQ (keysOf (report), juce::StringArray ({ "trace_metadata", "suggested_setting", "declared_setting", "captured_parameters", "measured_behavior", "raw_analysis", "classification", "summary_cards" }));

    // A's parameters as they stood: the fixture's own, in order, with their texts, then the
    // bypass that JUCE's VST3 wrapper gives every plug-in.
    const auto* parameters = report["captured_parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_GE (parameters->size(), 4);
    EXPECT_EQ (parameters->getLast()["name"].toString(), "Bypass");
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
    const auto programSamples = fullTraceRequiredSamples (traceFocusComp, rate);
    EXPECT_EQ ((juce::int64) capture["history_valid_samples"], programSamples);
    EXPECT_EQ ((juce::int64) capture["reference_trace_samples"], programSamples);
    EXPECT_EQ ((juce::int64) capture["measured_trace_samples"], programSamples);
}

TEST (TraceRunner, ClearErrorsForBadTargetsAndTypes)
{
    const auto notAPlugin = test_utils::testHome().getChildFile ("not-a-plugin.vst3");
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
        EXPECT_NE (result.exitCode, traceRunCompleted) << c.type;
        EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith (juce::String ("error: ") + c.expected)) << result.lines.joinIntoString ("\n");
    }

    // 20 ms of rendering plays a few seconds of the 203 s Comp program, never the whole of it.
    TraceRunOptions timingOut;
    timingOut.target = test_utils::fixtureBundle();
    timingOut.traceType = "comp";
    timingOut.timeLimitSeconds = 0.02;
    const auto result = runFullTrace (timingOut);
    EXPECT_FALSE (result.completed);
    EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith ("error: the trace timed out")) << result.lines.joinIntoString ("\n");
}

TEST (TraceRunner, SetsTheTargetsParametersAndTakesRateAndBlockSize)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const auto result = runTraceCommand ({ fixture, "reverb", "--set", "Model=Gain Delay", "--set", " gain = -6.5 ", "--set", "Delay=96", "--rate", "16000", "--block", "256" }, juce::File());
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    EXPECT_EQ ((double) report["raw_analysis"]["sample_rate_hz"], 16000.0);

    juce::StringPairArray shown;
    for (const auto& parameter : *report["captured_parameters"].getArray())
        shown.set (parameter["name"].toString(), parameter["display_value"].toString());

    EXPECT_EQ (shown["Model"], "Gain Delay");
    EXPECT_EQ (shown["Gain"], "-6.5") << "names are matched without regard to case";

    // The delay the settings gave reaches the report as the target announces it: through the
    // host's message loop, once its first blocks have run.
    EXPECT_NEAR ((double) report["raw_analysis"]["latency_ms"], 96.0 / 16.0, 1.0e-6);
}

TEST (TraceRunner, PlaysPinkNoiseThroughTheTargetBeforeTheTraceAsAHostWould)
{
    // A reverb that keeps its tail through its reset: the trace waits for it, and reads what it reads without.
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const juce::StringArray arguments { fixture, "reverb", "--set", "Model=Reverb", "--set", "Reverb RT60=1200", "--set", "Ignore Reset=On", "--rate", "16000", "--block", "256" };
    const auto quiet = runTraceCommand (arguments, juce::File());
    ASSERT_EQ (quiet.exitCode, traceRunCompleted) << quiet.lines.joinIntoString ("\n");
    const auto quietReport = juce::JSON::parse (quiet.reportFile.loadFileAsString());

    auto playing = arguments;
    playing.addArray ({ "--play-before", "2" });
    const auto played = runTraceCommand (playing, juce::File());
    ASSERT_EQ (played.exitCode, traceRunCompleted) << played.lines.joinIntoString ("\n");
    const auto playedReport = juce::JSON::parse (played.reportFile.loadFileAsString());

    EXPECT_EQ (played.lines[1].upToFirstOccurrenceOf ("its output", true, false), "Played before: 2.00 s of pink noise at -18 dBFS RMS through the target; its output")
        << played.lines.joinIntoString ("\n");
    EXPECT_TRUE (played.lines[1].endsWith (" dBFS RMS in the last second")) << played.lines[1];
    test_utils::expectSameFigures (traceFocusReverb, playedReport, quietReport, "--play-before 2");
    EXPECT_TRUE (quietReport["raw_analysis"]["quiet_before_trace"].isVoid());
    const auto wait = playedReport["raw_analysis"]["quiet_before_trace"];
    ASSERT_TRUE (wait.isObject()) << played.lines.joinIntoString ("\n");
    EXPECT_EQ (wait["outcome"].toString(), "quiet");
    EXPECT_GT ((double) wait["waited_ms"], QuietWait::holdMs + 500.0) << "the tail's fall, then the quiet it holds";
}

TEST (TraceRunner, BadRequestsEndWithExitCodeTwoBeforeAnyTrace)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();

    struct Case
    {
        juce::StringArray arguments;
        const char* expected;
    };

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
        const auto before = lastTraceReportFile().getLastModificationTime();
        const auto result = runTraceCommand (c.arguments, juce::File());
        EXPECT_EQ (result.exitCode, traceRunBadRequest) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith (juce::String ("error: ") + c.expected)) << result.lines.joinIntoString ("\n");
        EXPECT_EQ (lastTraceReportFile().getLastModificationTime(), before) << "nothing was traced";
    }
}

TEST (TraceRunner, ATargetThatNeverReturnsFromABlockEndsTheRunWithItsReason)
{
    // The stuck thread cannot be taken back, so the runner ends its own process: run it as a user does.
    juce::ChildProcess runner;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (runner.start (juce::StringArray { BRIVOLAN_RUN_PATH, "trace", test_utils::fixtureBundle().getFullPathName(), "comp", "--set", "Model=Hang", "--stall", "1" }));

    const auto output = runner.readAllProcessOutput();
    ASSERT_TRUE (runner.waitForProcessToFinish (60000));
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_EQ (runner.getExitCode(), (juce::uint32) traceRunFailed);
    // Stuck in its first block: the program has got no further than its start.
    EXPECT_TRUE (output.contains ("error: the target has not returned from a block for 1.0 s, 0.00 s into the trace's program; the trace is stopped")) << output;
    EXPECT_GE (seconds, 1.0);
    EXPECT_LT (seconds, 30.0);
}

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
    EXPECT_TRUE (printed.contains ("[notice] Output beyond +60 dBFS: The target put out ")) << printed;
    EXPECT_FALSE (printed.contains ("close to unity")) << printed;
    EXPECT_TRUE (result.lines[result.lines.size() - 1].endsWith ("[measured] none: the target's output could not be read (see the notice above)")) << printed;
    EXPECT_FALSE (printed.contains ("Static curve: ratio")) << printed;

    const auto report = juce::JSON::parse (result.reportFile.loadFileAsString());
    EXPECT_TRUE ((bool) report["raw_analysis"]["output_over_limit"]);
    EXPECT_EQ ((juce::int64) report["raw_analysis"]["output_over_limit_samples"], 3 * fullTraceRequiredSamples (traceFocusComp, options.sampleRate));
    EXPECT_TRUE (test_utils::textsOf (report["classification"]).contains ("output_over_limit"));
}

TEST (TraceRunner, EndsWithTheFiguresTheTraceMeasured)
{
    const auto fixture = test_utils::fixtureBundle().getFullPathName();
    const auto result = runTraceCommand ({ fixture, "comp", "--set", "Model=Compressor", "--set", "Comp Ratio=4", "--rate", "22050" }, juce::File());
    ASSERT_EQ (result.exitCode, traceRunCompleted) << result.lines.joinIntoString ("\n");

    const auto staticCurve = result.lines[result.lines.size() - 2];
    EXPECT_TRUE (staticCurve.startsWith ("  [measured] Static curve: ratio 4.0")) << staticCurve;
    EXPECT_TRUE (staticCurve.contains ("above a threshold of -")) << staticCurve;
    EXPECT_TRUE (result.lines[result.lines.size() - 1].startsWith ("  [measured] Short burst: ")) << result.lines[result.lines.size() - 1];

    // A report without the figures says so in words, whatever the trace type.
    for (int focus = 0; focus < 7; ++focus)
        for (const auto& line : measuredFigureLines (focus, juce::var (new juce::DynamicObject())))
            EXPECT_TRUE (line.contains ("not measured") || line.contains ("not reliable")) << focus << ": " << line;
}
