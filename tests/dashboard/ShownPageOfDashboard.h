/*
 * Builds the ShownPage that meaning checks read from a dashboard's current page: it splits the
 * caption, picks the report behind the sentence and behind the chart, and keeps pointers to the
 * context, image and chart view, so those and the dashboard must outlive the page.
 */
#pragma once

#include "PageMeaning.h"

#include "dashboard/LinkedRoleView.h"
#include "dashboard/TraceReportDashboard.h"

namespace dashboard_test
{
/** The page a dashboard shows as the meaning checks read it: its texts, the reports its sentence and its chart read, and what it drew. */
inline ShownPage shownPageOf (const TraceReportDashboard& dashboard, const TextRecordingContext& context, const juce::Image& image)
{
    ShownPage page;
    const auto current = dashboard.getCurrentPage();
    const auto caption = dashboard.getPageCaptionText (current);
    const auto* entry = dashboard.findSelectedLibraryEntry();
    // With no selected library entry, the saved report is an empty var.
    const auto saved = entry != nullptr ? dashboard.getSavedReport (*entry) : juce::var();
    const auto live = isPageLive (dashboard.getSnapshot(), current.chartNumber);

    page.chartNumber = current.chartNumber;
    // A caption "A\nB\nC" gives the read line "A"; the sentence below gets "B\nC".
    page.readLine = caption.upToFirstOccurrenceOf ("\n", false, false);
    page.subtitle = current.subtitle;
    page.sentence = caption.fromFirstOccurrenceOf ("\n", false, false);
    page.sentenceReport = page.sentence.startsWith ("Saved ") ? saved : dashboard.getSnapshot().reportJson;
    // The current report is drawn only on a live page showing the current trace; otherwise the
    // saved report if it is showing, else nothing.
    page.drawnReport = live && dashboard.isShowingCurrent() ? dashboard.getSnapshot().reportJson : dashboard.isShowingSaved() ? saved
                                                                                                                              : juce::var();
    page.context = &context;
    page.image = &image;
    page.view = &dashboard.getChartInteraction().view;
    page.pairReadings = showsPairReadings (dashboard.getSnapshot());
    page.chartLive = live;
    return page;
}
} // namespace dashboard_test
