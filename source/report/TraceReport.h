#pragma once

#include "report/TraceCatalogue.h"

#include <juce_core/juce_core.h>

#include <vector>

/** One finding card of a report. Severity is "info" or "notice". */
struct TraceFinding
{
    juce::String tag;
    juce::String title;
    juce::String detail;
    juce::String severity;
};

/** Levels along an axis, both of equal length: seconds (Hz for a sweep response) and dB. */
struct LevelEnvelope
{
    std::vector<float> axis;
    std::vector<float> levelsDb;
};

/**
    The evaluation of one completed full trace, made fresh for each evaluation and dropped
    once it has become JSON. The objects keep their keys in the order first set, which is
    the key order of the written file.
*/
struct TraceReport
{
    int focus = traceFocusEq; // TraceFocus
    int path = tracePathHost; // TracePath
    juce::String testSet;
    juce::String markerId;
    juce::DynamicObject::Ptr suggestedSetting { new juce::DynamicObject() };
    juce::DynamicObject::Ptr declaredSetting { new juce::DynamicObject() };
    juce::Array<juce::var> capturedParameters;
    juce::DynamicObject::Ptr measuredBehavior { new juce::DynamicObject() }; // one property per measured test
    juce::DynamicObject::Ptr rawAnalysis { new juce::DynamicObject() };
    juce::Array<juce::var> classification; // the tags of the summary cards
    juce::Array<juce::var> summaryCards; // one makeFinding object per finding
};

/** A new object with "tag", "title", "detail" and "severity", in that order. */
juce::var makeFinding (const TraceFinding& finding);

/** makeFinding of a card given by its four texts. */
juce::var makeLiteralFinding (const juce::String& tag, const juce::String& title, const juce::String& detail, const juce::String& severity);

/** The "tag" of every summary card that is an object, in card order. */
juce::Array<juce::var> tagsOfSummaryCards (const juce::Array<juce::var>& summaryCards);

/**
    The report as one new object with the keys "trace_metadata", "suggested_setting",
    "declared_setting", "captured_parameters", "measured_behavior", "raw_analysis",
    "classification" and "summary_cards". The record's objects are shared, not copied.
*/
juce::var buildTraceReportJson (const TraceReport& report);
