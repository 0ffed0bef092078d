#include "editor/HostedParameterPanel.h"

HostedParameterPanel::HostedParameterPanel (BrivolanAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    juce::ignoreUnused (processor);
}
