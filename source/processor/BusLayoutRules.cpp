/*
 * Accepts a layout only when main input and output match as mono or stereo, and any second input
 * is disabled or matches them.
 */
#include "processor/BusLayoutRules.h"

bool isSupportedBusLayout (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainIn != mainOut)
        return false;

    if (mainIn != juce::AudioChannelSet::mono() && mainIn != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.inputBuses.size() >= 2)
    {
        // Bus index 1 is the second input; with one input bus nothing more is checked.
        const auto reference = layouts.getChannelSet (true, 1);
        return reference.isDisabled() || reference == mainIn;
    }

    return true;
}
