#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ChartZoom.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/ReportPageCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrivolanAudioProcessor;
struct LibraryStateEntry;

/**
    The report pane of the editor: the report of the current full trace as pages, one at a
    time, with its chart, zoom and pan, and the controls of the saved traces. It has no timer:
    the editor's tick writes the target's names and hands it each new snapshot. Message thread only.
*/
class TraceReportDashboard : public juce::Component
{
public:
    explicit TraceReportDashboard (BrivolanAudioProcessor& processorToUse);
    ~TraceReportDashboard() override;

    /** Written by the editor's tick before each updateFromSnapshot. */
    juce::String targetName, targetMaker;

    /** Written by the editor's "Details" toggle. */
    bool showExplanationCards = false;

    /** Takes the editor's copy of the processor's snapshot; repaints only when something shown changed. */
    void updateFromSnapshot (TraceReportSnapshot&& copy);

    const TraceReportSnapshot& getSnapshot() const noexcept { return snapshot; }

    /** Keeps the page index inside the page list and enables the page buttons that can be used. */
    void updatePageNavigation();

    /** The pages of the snapshot's trace kind, and the one shown. */
    std::vector<ReportPage> buildReportPages() const;
    ReportPage getCurrentPage() const;
    int getPageIndex() const noexcept { return pageIndex; }

    /** The page panel's second line: position, subtitle and the trace's progress. */
    juce::String getPageStatusLine() const;

    /** The text of a page's caption pill and its explanation box: its "Read:" caption, then its trend sentence. */
    juce::String getPageCaptionText (const ReportPage& page) const;

    bool isShowingCurrent() const noexcept { return showCurrent; }
    const ChartInteraction& getChartInteraction() const noexcept { return interaction; }
    const std::vector<SummaryTile>& getSummaryTiles() const noexcept { return summaryTiles; }

    /** Saves the current trace into the library under `name`; false when there is nothing to save. */
    bool saveCurrentTrace (const juce::String& name);
    void refreshSavedTraceList();
    void updateOverlayControls();

    /** The saved trace chosen for the overlay, or nullptr. */
    const LibraryStateEntry* findSelectedLibraryEntry() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void showPage (int index);
    void resetZoom();
    juce::String getPageReadText (const ReportPage& page) const;
    juce::String buildPageTrendText (const ReportPage& page) const;

    // Header, page panel and cards
    void paintDashboardHeader (juce::Graphics&, juce::Rectangle<float> area);
    void paintReportPagePanel (juce::Graphics&, juce::Rectangle<float> area);
    void paintPageCaptionPill (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text);
    void paintChapterSummaryChart (juce::Graphics&, juce::Rectangle<float> area);
    void paintChapterPendingPage (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page);
    void paintExplanationCards (juce::Graphics&, juce::Rectangle<float> area);
    void paintMetricProvenance (juce::Graphics&, juce::Rectangle<float> area);

    // Chart dispatch and frame
    void paintReportPageChart (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page);
    void paintDispatchedChart (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page);
    void paintChartFrame (juce::Graphics&, const ReportPage& page);
    void paintZoomChip (juce::Graphics&);

    // Saved traces drawn on the charts
    juce::var parseSavedTraceReport (const LibraryStateEntry& entry) const;
    bool paintSavedReportChart (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page, const juce::var& report);
    void paintSavedOverlay (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page);
    void paintOverlayLegend (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page);
    void showTraceOverlayMenu();

    BrivolanAudioProcessor& processor;
    TraceReportSnapshot snapshot;

    juce::TextButton previousPageButton { "<" }, nextPageButton { ">" }, summaryButton { "Summary" };
    juce::ComboBox savedDataBox;
    juce::TextButton currentToggle { "Current" }, savedToggle { "Saved" }, overlayMenuButton { "..." };

    std::vector<SummaryTile> summaryTiles;
    juce::StringArray savedTraceKeys; // item id i + 1 of savedDataBox belongs to key i
    juce::String selectedSavedKey;
    int pageIndex = 0;
    bool showCurrent = true;
    bool showSaved = false;
    bool updatingSavedList = false;
    bool hasSnapshot = false;

    ChartInteraction interaction; // the zoom, the registered chart view and the zoom drag
    bool zoomChartKnown = false;
    int zoomChartNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TraceReportDashboard)
};
