#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace host_tests
{
/** Sets one of plug-in A's parameters, found by name, from its text. */
::testing::AssertionResult setByName (BrivolanAudioProcessor& processor, const juce::String& name, const juce::String& text);

/** A trace's report as the snapshot carries it and as last_trace_report.json holds it. */
struct TracedReport
{
    juce::var published; // the snapshot's report
    juce::var written; // last_trace_report.json, parsed
};

/**
    A full trace of the fixture target, loaded as plug-in A through the real VST3 path at
    48 kHz in 512-sample blocks, with its parameters set from texts by name, rendered by
    offline ticks as the editor would and followed by one more tick.
*/
TracedReport traceFixture (int traceFocus, int realityCheckMode, const std::vector<std::pair<juce::String, juce::String>>& settings);
} // namespace host_tests
