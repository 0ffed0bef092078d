#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace dashboard_test
{
/** A report object whose metadata carries `focus` and `testSet`, with the JSON `measured` as its "measured_behavior". */
inline juce::var makeReport (const juce::String& focus, const juce::String& testSet, const juce::String& measured = "{}")
{
    return juce::JSON::parse (R"({ "trace_metadata": { "focus": ")" + focus + R"(", "test_set": ")" + testSet
                              + R"(" }, "measured_behavior": )" + measured + R"(, "captured_parameters": [] })");
}

/** A heap snapshot (the record is large) of trace kind `kind` carrying `report`. */
inline std::unique_ptr<TraceReportSnapshot> makeSnapshot (int kind, juce::var report = {}, bool complete = false, float progress = 0.0f)
{
    auto snapshot = std::make_unique<TraceReportSnapshot>();
    snapshot->traceFocus = kind;
    snapshot->reportJson = std::move (report);
    snapshot->traceComplete = complete;
    snapshot->traceProgress = progress;
    return snapshot;
}
} // namespace dashboard_test
