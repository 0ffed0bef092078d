// Construction, snapshot intake, page navigation and layout of the report dashboard.
#include "dashboard/TraceReportDashboard.h"

#include "dashboard/ChartDispatchTable.h"
#include "dashboard/ChartRanges.h"
#include "dashboard/DashboardLayout.h"
#include "dashboard/DashboardNavigation.h"
#include "dashboard/DashboardTexts.h"
#include "dashboard/LinkedRoleView.h"
#include "dashboard/PageTrendText.h"
#include "dashboard/ReportSections.h"
#include "drawing/ChartDrawing.h"
#include "drawing/InterfacePalette.h"
#include "drawing/StyledFont.h"
#include "drawing/ToolbarButtonLookAndFeel.h"

namespace
{
const juce::Colour dashboardBackground { 6, 12, 17 };
const juce::Colour controlFill { 17, 34, 44 };
const juce::Colour savedDataFill { 17, 34, 43 };

// Every styled button gets the shared toolbar look and feel. The destructor clears it again on all
// six buttons.
void styleButton (juce::TextButton& button, juce::Colour onColour)
{
    button.setColour (juce::TextButton::buttonColourId, controlFill);
    button.setColour (juce::TextButton::textColourOffId, textPrimary);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.setLookAndFeel (&toolbarButtonLookAndFeel());
}
} // namespace

TraceReportDashboard::TraceReportDashboard (BrivolanAudioProcessor& processorToUse, DiagnosticLibraryStore& libraryToUse)
    : processor (processorToUse), library (libraryToUse)
{
    // The processor is stored but not used in this part of the class.
    juce::ignoreUnused (processor);

    // Dialogs open inside the dashboard. Notices go through noticePresenter, which forwards them
    // to the same dialog host.
    openDialogs.showInside (*this);
    noticePresenter = [this] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
    { openDialogs.showMessageBox (icon, title, text); };

    for (auto* button : { &previousPageButton, &nextPageButton, &summaryButton })
    {
        styleButton (*button, accentCyan);
        addAndMakeVisible (*button);
    }

    previousPageButton.setTooltip ("Previous report image.");
    nextPageButton.setTooltip ("Next report image.");
    summaryButton.setTooltip ("Jump to chapter summary.");
    savedDataBox.setTooltip ("Choose saved measurement data for this chart.");
    currentToggle.setTooltip ("Show or hide the current measurement on this chart.");
    savedToggle.setTooltip ("Show or hide the selected saved data on this chart.");
    overlayMenuButton.setTooltip ("Save, rename, or delete saved measurement data.");

    savedDataBox.setColour (juce::ComboBox::backgroundColourId, savedDataFill);
    savedDataBox.setColour (juce::ComboBox::textColourId, textPrimary);
    savedDataBox.setColour (juce::ComboBox::outlineColourId, panelOutline);
    savedDataBox.setColour (juce::ComboBox::arrowColourId, accentAmber);
    savedDataBox.setTextWhenNothingSelected ("Saved Data");
    savedDataBox.setTextWhenNoChoicesAvailable ("No Saved Data");
    addAndMakeVisible (savedDataBox);

    libraryNoticeLabel.setFont (makeStyledFont (11.5f, "Medium"));
    libraryNoticeLabel.setColour (juce::Label::textColourId, accentAmber);
    libraryNoticeLabel.setJustificationType (juce::Justification::centredRight);
    libraryNoticeLabel.setMinimumHorizontalScale (1.0f); // cut with an ellipsis, never squeezed
    addChildComponent (libraryNoticeLabel);

    currentToggle.setClickingTogglesState (true);
    currentToggle.setToggleState (true, juce::dontSendNotification);
    savedToggle.setClickingTogglesState (true);

    for (auto* button : { &currentToggle, &savedToggle, &overlayMenuButton })
    {
        styleButton (*button, accentAmber.brighter (0.12f));
        button->setColour (juce::TextButton::textColourOnId, textPrimary);
        addAndMakeVisible (*button);
    }

    currentToggle.setColour (juce::TextButton::buttonOnColourId, accentCyan);
    savedToggle.setColour (juce::TextButton::buttonOnColourId, accentViolet);

    previousPageButton.onClick = [this]
    { showPage (buildReportPages().empty() ? pageIndex : juce::jmax (0, pageIndex - 1)); };

    nextPageButton.onClick = [this]
    {
        const auto count = (int) buildReportPages().size();
        // Stops at the last page. With 5 pages, index 4 stays at 4; with no pages, nothing moves.
        showPage (count > 0 ? juce::jmin (pageIndex + 1, count - 1) : pageIndex);
    };

    summaryButton.onClick = [this]
    { showPage (0); };

    savedDataBox.onChange = [this]
    {
        // Set while the list is being rebuilt, so the box's own change events do not overwrite the
        // selection.
        if (updatingSavedList)
            return;

        // Item ids are list index + 1. Id 0 (nothing selected) gives -1, which fails the range
        // test and clears the key.
        const auto index = savedDataBox.getSelectedId() - 1;
        selectedSavedKey = juce::isPositiveAndBelow (index, savedTraceKeys.size()) ? savedTraceKeys[index] : juce::String();

        // Choosing an entry turns the saved overlay on. Clearing the choice does not turn it off.
        if (selectedSavedKey.isNotEmpty())
            showSaved = true;

        updateOverlayControls();
        repaint();
    };

    currentToggle.onClick = [this]
    {
        showCurrent = currentToggle.getToggleState();
        updateOverlayControls();
        repaint();
    };

    savedToggle.onClick = [this]
    {
        showSaved = savedToggle.getToggleState();
        updateOverlayControls();
        repaint();
    };

    overlayMenuButton.onClick = [this]
    { showTraceOverlayMenu(); };
}

TraceReportDashboard::~TraceReportDashboard()
{
    for (auto* button : { &previousPageButton, &nextPageButton, &summaryButton, &currentToggle, &savedToggle, &overlayMenuButton })
        button->setLookAndFeel (nullptr);
}

//==============================================================================
void TraceReportDashboard::setTarget (const juce::String& name, const juce::String& maker)
{
    // An unchanged target costs nothing. A changed one repaints only the header area.
    if (name == targetName && maker == targetMaker)
        return;

    targetName = name;
    targetMaker = maker;
    repaint (dashboardPaintAreas ((float) getWidth(), (float) getHeight(), showExplanationCards).header.getSmallestIntegerContainer());
}

void TraceReportDashboard::setHeardOutputNote (const juce::String& note)
{
    if (note == heardOutputNoteText)
        return;

    heardOutputNoteText = note;
    repaint();
}

void TraceReportDashboard::updateFromSnapshot (TraceReportSnapshot&& copy)
{
    // Marks come from the incoming copy before it is moved. "first" is read before hasSnapshot is
    // set, and the comparison is against the marks last shown.
    const auto marks = snapshotMarks (copy);
    const auto first = ! hasSnapshot;
    hasSnapshot = true;
    const auto change = compareSnapshotMarks (shownMarks, marks, first);
    shownMarks = marks;

    // Must be read before snapshot is replaced, or the role change could not be detected.
    const auto linkedBefore = linkedRoleHeader (snapshot);
    snapshot = std::move (copy);

    // The recorder never has a report: the readings the pair takes stand in for it. They change
    // with every snapshot, so a recorder's window, and a linked role's header, repaint each time.
    const auto linked = linkedRoleHeader (snapshot);
    const auto linkedChanged = linked.role != linkedBefore.role || linked.state != linkedBefore.state;

    // Runs after the move, so the stored snapshot carries the pair readings as its report.
    if (showsPairReadings (snapshot))
        snapshot.reportJson = pairReadingsReport (snapshot);

    // A new trace kind returns to the summary page and drops the saved selection and overlay. A
    // new report of the same kind only resets zoom.
    if (change.kindChanged)
    {
        pageIndex = 0;
        resetZoom();
        selectedSavedKey.clear();
        showSaved = false;
    }
    else if (change.reportChanged)
    {
        resetZoom();
    }

    // The page count may have shrunk with the new snapshot, so the index is pulled back into
    // range.
    pageIndex = clampPageIndex (pageIndex, (int) buildReportPages().size());

    if (showsPairReadings (snapshot) || linkedChanged)
        repaint();

    // The library's list changes when its file has been read: the first read, others' saves.
    if (! change.needsRefresh && library.getRevision() == shownLibraryRevision)
        return;

    // The list is refreshed first, so the overlay controls and navigation that follow see the
    // current entries.
    refreshSavedTraceList();
    updateOverlayControls();
    updatePageNavigation();
    repaint();
}

void TraceReportDashboard::updatePageNavigation()
{
    const auto count = (int) buildReportPages().size();
    pageIndex = clampPageIndex (pageIndex, count);
    const auto states = pageButtonStates (pageIndex, count);

    // All three buttons stay visible; only their enabled states follow the page position.
    for (auto* button : { &previousPageButton, &nextPageButton, &summaryButton })
        button->setVisible (true);

    previousPageButton.setEnabled (states.previous);
    nextPageButton.setEnabled (states.next);
    summaryButton.setEnabled (states.summary);
}

std::vector<ReportPage> TraceReportDashboard::buildReportPages() const
{
    // The page list depends on the trace focus and on whether band pumping bars are drawn.
    return ::buildReportPages (snapshot.traceFocus, drawsBandPumpingBars (snapshot));
}

ReportPage TraceReportDashboard::getCurrentPage() const
{
    const auto pages = buildReportPages();
    return pageAt (pages, clampPageIndex (pageIndex, (int) pages.size()));
}

juce::String TraceReportDashboard::getPageStatusLine() const
{
    return pageStatusLine (pageIndex, (int) buildReportPages().size(), getCurrentPage().subtitle, snapshot) + statusLineNote();
}

juce::String TraceReportDashboard::statusLineNote() const
{
    // Not while a trace runs: the host hears silence then, whatever Output Mode says.
    if (heardOutputNoteText.isEmpty() || snapshot.traceRunning)
        return {};

    return "  |  " + heardOutputNoteText;
}

juce::String TraceReportDashboard::getPageReadText (const ReportPage& page) const
{
    PageDrawing drawing;
    // The summary page (chart 0) always counts as showing the current measurement. Other pages
    // need live data and the current toggle on.
    drawing.current = page.chartNumber == 0 || (isPageLive (snapshot, page.chartNumber) && showCurrent);
    drawing.saved = isSavedTraceDrawn (page);

    // The attack-and-release charts draw the response curves they can, else the burst's gain reduction.
    if (const auto* chart = findChartDispatchEntry (page.chartNumber); chart != nullptr && chart->painter == paintAttackReleaseChart)
    {
        // Under the saved trace alone, the responses are those the saved trace draws.
        const auto* saved = drawing.current || ! drawing.saved ? nullptr : findSelectedLibraryEntry();
        const auto section = saved != nullptr ? findMeasuredBehavior (getSavedReport (*saved), snapshot.traceFocus, chart->section) : findMeasuredBehavior (snapshot, chart->section);
        drawing.attackResponse = hasDrawableResponse (section, chart->attackOption, false);
        drawing.releaseResponse = hasDrawableResponse (section, false, chart->releaseOption);
        drawing.crossingMarks = marksResponseCrossings (section, chart->attackOption, chart->releaseOption);
    }

    return ::getPageReadText (page, snapshot.traceFocus, drawing);
}

juce::String TraceReportDashboard::buildPageTrendText (const ReportPage& page, bool asDrawn) const
{
    // A linked role runs no trace: a chart its pair does not draw has no trend to wait for.
    if (targetName.isEmpty() && linkedRoleHeader (snapshot).role.isNotEmpty() && page.chartNumber != 0 && ! isPageLive (snapshot, page.chartNumber)
        && findSelectedLibraryEntry() == nullptr)
        return "Trend: a linked pair does not draw this chart.";

    PageTrendContext context;
    context.traceKind = snapshot.traceFocus;
    context.pairReadings = showsPairReadings (snapshot);
    context.latencyReading = latencyReadingText (snapshot);
    context.traceComplete = snapshot.traceComplete;
    context.traceProgress = snapshot.traceProgress;
    context.report = snapshot.reportJson;
    // Passing asDrawn as false treats the current measurement as shown, whatever the toggle says.
    context.currentShown = showCurrent || ! asDrawn;

    // The saved report reaches the trend text only when the current measurement is not shown.
    if (const auto* entry = findSelectedLibraryEntry(); entry != nullptr && ! context.currentShown)
    {
        context.savedReport = getSavedReport (*entry);
        context.savedLabel = entry->label;
        context.savedDrawn = isSavedTraceDrawn (page);
    }

    const auto sentence = ::buildPageTrendText (context, page);
    // The pair sentences are wrapped around the trend only when the current measurement is shown.
    return context.currentShown ? pairLevelCurveSentence (snapshot, page.chartNumber, pairResponseSentence (snapshot, page.chartNumber, sentence)) : sentence;
}

juce::String TraceReportDashboard::getPageCaptionText (const ReportPage& page) const
{
    return getPageReadText (page) + "\n" + buildPageTrendText (page);
}

void TraceReportDashboard::showPage (int index)
{
    // The index is not clamped here; updatePageNavigation clamps it before the repaint.
    pageIndex = index;
    resetZoom();
    updatePageNavigation();
    repaint();
}

void TraceReportDashboard::resetZoom()
{
    interaction.resetZoom();
}

//==============================================================================
void TraceReportDashboard::setShowExplanationCards (bool show)
{
    if (showExplanationCards == show)
        return;

    showExplanationCards = show;
    // The control layout depends on whether the cards are shown, so the bounds are recomputed.
    resized();
    repaint();
}

void TraceReportDashboard::resized()
{
    const auto layout = dashboardControlsLayout (getWidth(), getHeight(), showExplanationCards);
    previousPageButton.setBounds (layout.previousPage);
    summaryButton.setBounds (layout.summary);
    nextPageButton.setBounds (layout.nextPage);
    savedDataBox.setBounds (layout.savedData);
    overlayMenuButton.setBounds (layout.overlayMenu);
    libraryNoticeLabel.setBounds (layout.libraryNotice);
    currentToggle.setBounds (layout.currentToggle);
    savedToggle.setBounds (layout.savedToggle);
    updatePageNavigation();
}

void TraceReportDashboard::paint (juce::Graphics& g)
{
    g.fillAll (dashboardBackground);
    // Cleared on every paint, so the tooltip only describes a legend that the latest paint
    // shortened.
    shortenedLegendText = {};

    const auto areas = dashboardPaintAreas ((float) getWidth(), (float) getHeight(), showExplanationCards);
    paintDashboardHeader (g, areas.header);
    paintReportPagePanel (g, areas.pagePanel);

    if (showExplanationCards)
        paintExplanationCards (g, areas.cards);
}

//==============================================================================
void TraceReportDashboard::mouseMove (const juce::MouseEvent& event)
{
    hoverPosition = event.position;
}

void TraceReportDashboard::mouseExit (const juce::MouseEvent&)
{
    // A point off the component, so no tooltip box should contain it after the mouse leaves.
    hoverPosition = { -1.0f, -1.0f };
}

juce::String TraceReportDashboard::getTooltip()
{
    // A tooltip appears only while the pointer is over the shortened legend's box.
    return shortenedLegendText.box.contains (hoverPosition) ? shortenedLegendText.text : juce::String();
}
