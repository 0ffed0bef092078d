#pragma once

#include "processor/BrivolanAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TraceReportDashboard;

/** The plug-in window: controls bound to the parameters, refreshed by a 12 Hz tick. */
class BrivolanAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    explicit BrivolanAudioProcessorEditor (BrivolanAudioProcessor& processorToEdit);
    ~BrivolanAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int defaultWidth = 900, defaultHeight = 580;
    static constexpr int minWidth = 860, minHeight = 560;
    static constexpr int maxWidth = 1600, maxHeight = 1000;
    static constexpr int tickHz = 12;

    /** One refresh of the window, as the timer runs it. */
    void tick();

    const TraceReportSnapshot& getLastSnapshot() const noexcept { return snapshot; }
    int getNumAttachments() const noexcept;

private:
    void timerCallback() override;
    void buildParameterControls();

    struct ParameterControl;

    BrivolanAudioProcessor& processor;
    TraceReportSnapshot snapshot;

    std::vector<std::unique_ptr<ParameterControl>> controls;
    juce::ComboBox presetBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrivolanAudioProcessorEditor)
};
