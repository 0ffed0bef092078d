#include "processor/BrivolanAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrivolanAudioProcessor();
}
