/*
 * Makes the host's processor and starts its curve stage's worker before handing it over.
 */
#include "processor/BrivolanAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new BrivolanAudioProcessor();
    processor->getCurveStage().startWorker();
    return processor;
}
