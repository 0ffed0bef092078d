// The processor's side of the live analysis.
#include "processor/BrivolanAudioProcessor.h"

void BrivolanAudioProcessor::ingestAnalysisBlock (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& measured)
{
    if (juce::jmin (reference.getNumSamples(), measured.getNumSamples()) < 1)
        return;

    ++publishRequestCount;
    refreshAndPublish (false);
}
