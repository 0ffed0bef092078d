/*
 * Turns a finished TraceReport record into the juce::var tree of the report file. makeFinding
 * builds each summary card, and tagsOfSummaryCards collects the card tags that the record's
 * classification array holds. buildTraceReportJson then adds the eight top-level keys, with
 * trace_metadata derived from the focus, path, test set and marker.
 */
#include "report/TraceReport.h"

juce::var makeFinding (const TraceFinding& finding)
{
    // The returned var takes a reference to the new object, which frees it once the last var
    // holding it is gone.
    auto* object = new juce::DynamicObject();
    object->setProperty ("tag", finding.tag);
    object->setProperty ("title", finding.title);
    object->setProperty ("detail", finding.detail);
    object->setProperty ("severity", finding.severity);
    return juce::var (object);
}

juce::var makeLiteralFinding (const juce::String& tag, const juce::String& title, const juce::String& detail, const juce::String& severity)
{
    return makeFinding ({ tag, title, detail, severity });
}

juce::Array<juce::var> tagsOfSummaryCards (const juce::Array<juce::var>& summaryCards)
{
    juce::Array<juce::var> tags;

    // A card that is not an object (void, a number, a string) is skipped, so the tag list can be
    // shorter than the card list.
    for (const auto& card : summaryCards)
        if (auto* object = card.getDynamicObject())
            tags.add (object->getProperty ("tag"));

    return tags;
}

namespace
{
juce::var makeTraceMetadata (const TraceReport& report)
{
    auto* metadata = new juce::DynamicObject();
    metadata->setProperty ("focus", traceFocusKey (report.focus));
    metadata->setProperty ("path", tracePathKey (report.path));
    metadata->setProperty ("measurement_type", measurementTypeKey (report.focus));
    // An empty test set falls back to the focus's own test-set key.
    metadata->setProperty ("test_set", report.testSet.isNotEmpty() ? report.testSet : testSetKey (report.focus));
    metadata->setProperty ("marker_id", report.markerId);
    return juce::var (metadata);
}
} // namespace

juce::var buildTraceReportJson (const TraceReport& report)
{
    auto* json = new juce::DynamicObject();
    json->setProperty ("trace_metadata", makeTraceMetadata (report));
    // Each get() pointer goes into a new var that takes its own reference, so these objects stay
    // alive in the JSON after the record is dropped.
    json->setProperty ("suggested_setting", juce::var (report.suggestedSetting.get()));
    json->setProperty ("declared_setting", juce::var (report.declaredSetting.get()));
    json->setProperty ("captured_parameters", report.capturedParameters);
    json->setProperty ("measured_behavior", juce::var (report.measuredBehavior.get()));
    json->setProperty ("raw_analysis", juce::var (report.rawAnalysis.get()));
    json->setProperty ("classification", report.classification);
    json->setProperty ("summary_cards", report.summaryCards);
    return juce::var (json);
}
