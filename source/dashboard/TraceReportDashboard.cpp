#include "dashboard/TraceReportDashboard.h"

TraceReportDashboard::TraceReportDashboard (BrivolanAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    juce::ignoreUnused (processor);
}
