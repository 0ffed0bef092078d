#include "dashboard/TraceReportDashboard.h"

TraceReportDashboard::TraceReportDashboard (BrivolanAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    juce::ignoreUnused (processor);
}

void TraceReportDashboard::updateFromSnapshot (TraceReportSnapshot&& copy)
{
    snapshot = std::move (copy);
}

// The saved traces and their overlay come with the library.
bool TraceReportDashboard::saveCurrentTrace (const juce::String&) { return false; }
void TraceReportDashboard::refreshSavedTraceList() {}
void TraceReportDashboard::updateOverlayControls() {}
