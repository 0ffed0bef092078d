#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrivolanAudioProcessor;

/** The report pane of the editor. */
class TraceReportDashboard : public juce::Component
{
public:
    explicit TraceReportDashboard (BrivolanAudioProcessor& processorToUse);

private:
    BrivolanAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TraceReportDashboard)
};
