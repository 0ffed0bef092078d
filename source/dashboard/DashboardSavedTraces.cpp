// The saved traces of the dashboard: the saved-data controls and the saved curves on the charts.
#include "dashboard/TraceReportDashboard.h"

#include "library/LibraryStateEntry.h"

void TraceReportDashboard::updateOverlayControls()
{
    const auto hasKey = selectedSavedKey.isNotEmpty();

    currentToggle.setButtonText ("Current");
    savedToggle.setButtonText ("Saved");
    currentToggle.setToggleState (showCurrent, juce::dontSendNotification);
    savedToggle.setEnabled (hasKey);
    savedToggle.setAlpha (hasKey ? 1.0f : 0.48f);
    savedToggle.setToggleState (showSaved && hasKey, juce::dontSendNotification);
    overlayMenuButton.setEnabled (true);
    savedDataBox.setEnabled (! savedTraceKeys.isEmpty());
    savedDataBox.setAlpha (savedTraceKeys.isEmpty() ? 0.55f : 1.0f);
}

// Saving, the saved-data list and the overlay come with the library's saved traces; until
// then nothing is saved, the list stays empty and no saved trace is ever selected.

bool TraceReportDashboard::saveCurrentTrace (const juce::String&)
{
    return false;
}

void TraceReportDashboard::refreshSavedTraceList() {}

const LibraryStateEntry* TraceReportDashboard::findSelectedLibraryEntry() const
{
    return nullptr;
}

juce::var TraceReportDashboard::parseSavedTraceReport (const LibraryStateEntry& entry) const
{
    return juce::JSON::parse (entry.traceReport);
}

bool TraceReportDashboard::paintSavedReportChart (juce::Graphics&, juce::Rectangle<float>, const ReportPage&, const juce::var&)
{
    return false;
}

void TraceReportDashboard::paintSavedOverlay (juce::Graphics&, juce::Rectangle<float>, const ReportPage&) {}

void TraceReportDashboard::paintOverlayLegend (juce::Graphics&, juce::Rectangle<float>, const ReportPage&) {}

void TraceReportDashboard::showTraceOverlayMenu() {}
