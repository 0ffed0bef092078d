#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ReportPageCatalogue.h"

/*
    The dashboard's texts apart from painting: the header's name, the page's status line,
    the pending-page notice, the summary tiles' stimulus lines and the provenance of the
    figures.
*/

/** "Name  /  Maker", the name alone, or "No target loaded" without a name. */
juce::String dashboardHeaderText (const juce::String& targetName, const juce::String& targetMaker);

/**
    "Summary  |  subtitle" on the summary page, "i / n  |  subtitle" on chapter i of n (as the
    summary's tiles number them) and, while running, "  |  x% done, t left" (t once the render's
    pace is known) and, when a change of a target's setting started it again, "  |  Restarted:
    <setting> changed"; or "  |  Complete" once finished.
*/
juce::String pageStatusLine (int pageIndex, int pageCount, const juce::String& subtitle, const TraceReportSnapshot& snapshot);

/**
    What the end of the last trace did with the host's output (HeardOutput::Outcome), for the
    status line: "Output back to Pass Through" (a trace never moves Output Mode; its output is its
    own while it runs), "Output Mode kept as you set it: Generator";
    empty for none.
*/
juce::String heardOutputNote (int outcome, int outputMode);

/** The share (0..1) of the whole trace a chart's chapter needs rendered before it means something. */
float pendingPageFraction (int traceKind, int chartNumber);

/** The notice of a page without its chart: its chapter still rendering (with the time left), or no trace running. */
juce::String pendingPageText (const ReportPage& page, const TraceReportSnapshot& snapshot);

/** The second line of a summary tile, given the page's trend sentence. */
juce::String summaryTileStimulusLine (const ReportPage& page, const juce::String& trendText);

/** Where the figures on the cards come from, one line each with its line end; report keys carry the report's values. */
juce::String metricProvenanceText (const TraceReportSnapshot& snapshot);
