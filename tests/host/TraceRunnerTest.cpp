// The headless runner: a whole trace of a real target, and its clear errors.
#include "TraceRunner.h"
#include "report/FullTraceSchedule.h"
#include "report/TraceFolder.h"
#include "test_utils/TestUtils.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}
} // namespace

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
        EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith (juce::String ("error: ") + c.expected)) << result.lines.joinIntoString ("\n");
    }

    TraceRunOptions timingOut;
    timingOut.target = test_utils::fixtureBundle();
    timingOut.traceType = "reverb";
    timingOut.sampleRate = 16000.0;
    timingOut.maxTicks = 2;
    const auto result = runFullTrace (timingOut);
    EXPECT_FALSE (result.completed);
    EXPECT_TRUE (result.lines.joinIntoString ("\n").startsWith ("error: the trace timed out")) << result.lines.joinIntoString ("\n");
}
