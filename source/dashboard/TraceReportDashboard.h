#pragma once

#include "analysis/TraceReportSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BrivolanAudioProcessor;

/** The report pane of the editor; the editor's tick hands it the target's names and each new snapshot. */
class TraceReportDashboard : public juce::Component
{
public:
    explicit TraceReportDashboard (BrivolanAudioProcessor& processorToUse);

    /** Written by the editor's tick before each updateFromSnapshot. */
    juce::String targetName, targetMaker;

    /** Written by the editor's "Details" toggle. */
    bool showExplanationCards = false;

    /** Takes the editor's copy of the processor's snapshot. */
    void updateFromSnapshot (TraceReportSnapshot&& copy);

    const TraceReportSnapshot& getSnapshot() const noexcept { return snapshot; }

    /** Saves the current trace into the library under `name`; false when there is nothing to save. */
    bool saveCurrentTrace (const juce::String& name);
    void refreshSavedTraceList();
    void updateOverlayControls();

private:
    BrivolanAudioProcessor& processor;
    TraceReportSnapshot snapshot;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TraceReportDashboard)
};
