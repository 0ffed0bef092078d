#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrivolanAudioProcessor;

/** The editor's pane that lists and edits plug-in A's parameters. */
class HostedParameterPanel : public juce::Component
{
public:
    explicit HostedParameterPanel (BrivolanAudioProcessor& processorToUse);

    /** The saved-data box's heading and body; whoever changes them lays the panel out again and repaints it. */
    juce::String savedDataTitle, savedDataText;

private:
    BrivolanAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedParameterPanel)
};
