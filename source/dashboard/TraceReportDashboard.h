#pragma once

#include "analysis/TraceReportSnapshot.h"
#include "dashboard/ChartPainters.h"
#include "dashboard/ChartPlotting.h"
#include "dashboard/ChartZoom.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/DashboardNavigation.h"
#include "dashboard/ReportPageCatalogue.h"
#include "drawing/ChartAxes.h"
#include "drawing/OpenDialogs.h"
#include "library/DiagnosticLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrivolanAudioProcessor;

/**
    The report pane of the editor: the report of the current full trace as pages, one at a
    time, with its chart, zoom and pan, and the controls of the saved traces. It has no timer:
    the editor's tick writes the target's names and hands it each new snapshot. Saved traces live
    in a library store (the process's own unless a test hands another). Message thread only.
*/
class TraceReportDashboard : public juce::Component,
                             public juce::TooltipClient
{
public:
    explicit TraceReportDashboard (BrivolanAudioProcessor& processorToUse, DiagnosticLibraryStore& libraryToUse = diagnosticLibrary());
    ~TraceReportDashboard() override;

    /** The target's names the header shows (setTarget writes them). */
    juce::String targetName, targetMaker;

    /** Takes plug-in A's names (B's while only B is loaded); the header shows a change at once. */
    void setTarget (const juce::String& name, const juce::String& maker);

    /** What the last trace's end did with the host's output (heardOutputNote), shown at the status line's end. */
    void setHeardOutputNote (const juce::String& note);

    /** The column of explanation cards, set by the editor's "Details" toggle; the page panel and its toggles make room for it. */
    void setShowExplanationCards (bool show);
    bool isShowingExplanationCards() const noexcept { return showExplanationCards; }

    /** Takes the editor's copy of the processor's snapshot; repaints only when something shown changed. */
    void updateFromSnapshot (TraceReportSnapshot&& copy);

    const TraceReportSnapshot& getSnapshot() const noexcept { return snapshot; }

    /** Keeps the page index inside the page list and enables the page buttons that can be used. */
    void updatePageNavigation();

    /** The pages of the snapshot's trace kind, and the one shown. */
    std::vector<ReportPage> buildReportPages() const;
    ReportPage getCurrentPage() const;
    int getPageIndex() const noexcept { return pageIndex; }

    /** The page panel's second line: position, subtitle and the trace's progress, then what the last trace did with the host's output. */
    juce::String getPageStatusLine() const;

    /** The text of a page's caption pill and its explanation box: its "Read:" caption, then its trend sentence. */
    juce::String getPageCaptionText (const ReportPage& page) const;

    bool isShowingCurrent() const noexcept { return showCurrent; }
    const ChartInteraction& getChartInteraction() const noexcept { return interaction; }
    const std::vector<SummaryTile>& getSummaryTiles() const noexcept { return summaryTiles; }

    //==============================================================================
    // Saved traces

    /** The current trace is complete and its report belongs to the dashboard's trace type. */
    bool isTraceSaveable() const;

    /**
        Saves the current trace into the library under `name` and selects it. False when there
        is nothing to save, and when the library file could not be written: the trace is then
        kept in the list and a notice says so.
    */
    bool saveCurrentTrace (const juce::String& name);

    /** "Trace Not Ready", or the dialog that names the measurement and saves it. */
    void promptSaveCurrentTrace();

    /** The dialog that renames the selected saved trace; nothing when it is gone. */
    void renameSelectedTrace();

    /** Deletes the selected saved trace and switches the saved overlay off. */
    void deleteSelectedTrace();

    /** Fills the saved-data list with the saved traces of the trace type, newest first. */
    void refreshSavedTraceList();
    void updateOverlayControls();

    /** The saved trace drawn on the charts ("Saved" on and one chosen), or nullptr; valid until the library next changes. */
    const LibraryStateEntry* findSelectedLibraryEntry() const;

    /** The entry's report object, parsed once while the same entry stays selected; void when it has none. */
    const juce::var& getSavedReport (const LibraryStateEntry& entry) const;

    /** What the overlay menu's items do: 1 save, 2 rename, 3 delete; nothing once the dashboard is gone or for a dismissed menu. */
    static void applyOverlayMenuResult (juce::Component::SafePointer<TraceReportDashboard> dashboard, int result);

    const juce::String& getSelectedSavedKey() const noexcept { return selectedSavedKey; }
    bool isShowingSaved() const noexcept { return showSaved; }
    const juce::StringArray& getSavedTraceKeys() const noexcept { return savedTraceKeys; }

    /** Shows a notice or a failure; an asynchronous message box unless a test replaced it. */
    using NoticePresenter = std::function<void (juce::MessageBoxIconType, const juce::String& title, const juce::String& text)>;
    void setNoticePresenterForTesting (NoticePresenter presenter) { noticePresenter = std::move (presenter); }

    /** The dialogs and message boxes open inside `window` (the editor holding the dashboard) rather than inside the dashboard. */
    void showDialogsInside (juce::Component& window) { openDialogs.showInside (window); }

    void paint (juce::Graphics&) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The whole text of the chart key's saved-trace name while the pointer is over it and it is drawn shortened; else none. */
    juce::String getTooltip() override;

    /** Shows page `index` of the trace kind's pages (kept inside the list), zoom reset. */
    void showPage (int index);

    /** What the charts compare: the chosen saved trace's key (empty: none) and the Saved and Current toggles. */
    struct Comparison
    {
        juce::String savedKey;
        bool showSaved = false, showCurrent = true;
    };

    Comparison getComparison() const { return { selectedSavedKey, showSaved, showCurrent }; }

    /** Chooses the comparison again (a window opened anew); a saved trace the library no longer holds for this trace type is not chosen. */
    void restoreComparison (const Comparison& comparison);

private:
    /** "  |  " and the heard-output note while one is shown; empty otherwise. */
    juce::String statusLineNote() const;
    /** The status line as drawn in `width`: with a note that does not fit, the page's subtitle is shortened first. */
    juce::String fittedPageStatusLine (const ReportPage& page, const juce::Font& font, float width) const;

    void resetZoom();
    juce::String getPageReadText (const ReportPage& page) const;
    /** The page's sentence; `asDrawn` reads the trace the chart draws (the saved one while "Current" is off), else the current one. */
    juce::String buildPageTrendText (const ReportPage& page, bool asDrawn = true) const;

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
    /** The live chart of the page, laying out `saved` over it; the chart's series for the legend. */
    std::vector<LegendEntry> paintDispatchedChart (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page, std::vector<SavedCurve>& saved);
    void paintChartFrame (juce::Graphics&, const ReportPage& page, bool withLabels);
    /** The "Current hidden" badge in a corner of the plot where no saved curve runs; false (nothing drawn) when there is none. */
    bool paintCurrentHiddenBadge (juce::Graphics&, const std::vector<SavedCurve>& saved);
    void paintZoomChip (juce::Graphics&);

    // Saved traces: the menu, the naming dialog and the curves on the charts
    void showTraceOverlayMenu();
    using NameAction = std::function<void (TraceReportDashboard&, const juce::String& name)>;
    void showNameDialog (const juce::String& title, const juce::String& message, const juce::String& name, const juce::String& acceptButton, NameAction onAccept);
    void renameSelectedTraceTo (const juce::String& name);
    DiagnosticLibraryStore::WriteDone noticeWhenNotWritten (const juce::String& whatIsKept);
    void updateLibraryNotice();
    void showNotice (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);

    /** The page's chart drawn from the saved report alone, its saved curves laid out in `saved`; true (a message stands in for a chart it cannot draw). */
    bool paintSavedReportChart (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page, const juce::var& report, std::vector<SavedCurve>& saved);
    void paintSavedChartMessage (juce::Graphics&, juce::Rectangle<float> area, const ReportPage& page, const juce::String& detail);
    /** The page's chart draws the selected saved trace: its own chart, or its curves over the live one. */
    bool isSavedTraceDrawn (const ReportPage& page) const;
    /** The selected saved trace's curves of the page in the units of its live chart; none without a saved trace. */
    std::vector<SavedCurve> savedCurvesOverLiveChart (const ReportPage& page) const;
    /** Strokes the saved curves the chart laid out and did not draw itself (all of them `overAFrame`); the key of what shows (not shown when nothing does). */
    SavedTraceKey paintSavedCurves (juce::Graphics&, const ReportPage& page, const std::vector<SavedCurve>& curves, bool overAFrame);

    BrivolanAudioProcessor& processor;
    DiagnosticLibraryStore& library;
    TraceReportSnapshot snapshot;
    NoticePresenter noticePresenter;
    OpenDialogs openDialogs; // the naming dialogs and message boxes go with the dashboard

    juce::TextButton previousPageButton { "<" }, nextPageButton { ">" }, summaryButton { "Summary" };
    juce::ComboBox savedDataBox;
    juce::TextButton currentToggle { "Current" }, savedToggle { "Saved" }, overlayMenuButton { "..." };
    juce::Label libraryNoticeLabel; // what the user is told about the library file
    juce::int64 shownLibraryRevision = -1; // the library's list as the saved-data list was last filled from it

    std::vector<SummaryTile> summaryTiles;
    juce::StringArray savedTraceKeys; // item id i + 1 of savedDataBox belongs to key i
    juce::String selectedSavedKey;
    int pageIndex = 0;
    juce::String heardOutputNoteText;
    bool showExplanationCards = false;
    bool showCurrent = true;
    bool showSaved = false;
    bool updatingSavedList = false;
    bool hasSnapshot = false;
    SnapshotMarks shownMarks; // of the processor's snapshot as it came, before the recorder's readings stand in for its report

    // The selected saved trace's report, parsed once per entry and text.
    mutable juce::String savedReportKey, savedReportText;
    mutable juce::var savedReport;

    ChartInteraction interaction; // the zoom, the registered chart view and the zoom drag
    ShortenedLegendText shortenedLegendText; // of the page last painted, for the hover
    juce::Point<float> hoverPosition { -1.0f, -1.0f };
    bool zoomChartKnown = false;
    int zoomChartNumber = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TraceReportDashboard)
};
