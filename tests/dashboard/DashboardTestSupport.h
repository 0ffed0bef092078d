#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_graphics/juce_graphics.h>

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

/** The pixels of `area` brighter than half (text and light lines on the dark panels). */
inline int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;

    return count;
}

/** Close to the palette's amber, the strong band and the Comp trace's accent. */
inline bool isAmberish (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 120;
}
} // namespace dashboard_test
