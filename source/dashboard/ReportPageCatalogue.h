#pragma once

#include "drawing/ChartDrawing.h"

#include <vector>

/*
    The fixed pages of each trace kind (a summary page, then one page per measured test),
    their "Read:" captions and the legends of the charts that draw several series.
*/

/** One page of the report dashboard. */
struct ReportPage
{
    juce::String pageId; // "summary" for the first page
    juce::String title;
    juce::String subtitle;
    int chartNumber = 0; // 0 for the summary page, 1..33 otherwise
    juce::String description;
};

/** The pumping page's subtitle where its chart draws bands measured under band-limited tone bursts. */
extern const char* const bandBurstPumpingSubtitle;

/**
    The pages of a trace kind: EQ and Dynamic EQ share one list, as do Comp, Multiband Comp and
    any other value. `bandBursts`: the Multiband Comp pumping page draws its bands' bars, so its
    subtitle names their tone bursts rather than the noise burst.
*/
std::vector<ReportPage> buildReportPages (int traceKind, bool bandBursts = false);

/** The page at `index`, or an empty page (chart 0) outside the list. */
ReportPage pageAt (const std::vector<ReportPage>& pages, int index);

/** The "Read:" caption of a page; its description for chart numbers outside 0..33. */
juce::String getPageReadText (const ReportPage& page, int traceKind);

/** What a page's chart draws, where its "Read:" line names what it draws. */
struct PageDrawing
{
    bool current = true; // the current trace's chart (hidden or pending: the saved trace alone, or nothing)
    bool saved = false; // the saved trace's dashed curves
    bool attackResponse = true, releaseResponse = true; // the attack-and-release charts' response curves
    bool crossingMarks = true; // and a 63% or 90% mark on them
};

/** The "Read:" caption of a page as its chart is drawn: it names no colour or mark the chart does not draw. */
juce::String getPageReadText (const ReportPage& page, int traceKind, const PageDrawing& drawing);

/** The legend of a multi-series chart; empty for every other chart. */
std::vector<LegendEntry> getPageLegendEntries (int chartNumber);
